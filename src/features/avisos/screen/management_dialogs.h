#pragma once

#include "core/async/late_answer_guard.h"
#include "features/avisos/views/announcement_dialog_frame.h"
#include "features/avisos/data/tessuro_announcement.h"
#include "features/avisos/state/management_rules.h"
#include "widgets/modal_overlay.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QTime>

class AnnouncementRepository;
class PlainLabel;
class QCalendarWidget;
class QPushButton;
class QTimeEdit;
class QVBoxLayout;
class SmallSpinner;

namespace avisos_admin {

// Who acknowledged an urgent announcement, when, and whether an earlier
// text: asked of the server as it opens. A press beside it or Escape closes it.
class CienciasDialog final : public AnnouncementDialogFrame {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 620;
    static constexpr int kMaxHeight = 640;

    CienciasDialog(QWidget* parent, AnnouncementRepository& repository, TessuroAnnouncement aviso);

    SmallSpinner* spinner() const { return m_spinner; }
    PlainLabel* failure() const { return m_failure; }
    PlainLabel* emptyText() const { return m_empty; }
    PlainLabel* countLine() const { return m_count; }
    // One widget per record, in the server's order.
    QList<QWidget*> records() const { return m_records; }
    bool loading() const { return m_loading; }

protected:
    void placeCard(const QRect& area) override;
    QList<QWidget*> focusStops() const override;

private:
    QCoro::Task<void> load(AnnouncementRepository& repository);
    void showRecords(const QList<AnnouncementCiencia>& ciencias);

    TessuroAnnouncement m_aviso;
    AnnouncementDialogHeader* m_header;
    QWidget* m_body;
    QVBoxLayout* m_list;
    SmallSpinner* m_spinner;
    PlainLabel* m_failure;
    PlainLabel* m_empty;
    PlainLabel* m_count;
    QList<QWidget*> m_records;
    bool m_loading = true;
    LateAnswerGuard m_answers;
};

// Opens the register over `context`'s window and completes when it closes.
QCoro::Task<void> showAnnouncementCiencias(QWidget* context, AnnouncementRepository& repository,
                                           TessuroAnnouncement aviso);

// What the confirmation shows.
struct Confirmacao {
    AnnouncementMode modo = AnnouncementMode::popup;
    QString empresa;
    QString alcance;  // the reach summary
    QDate expires;
};

// "Interromper com pop-up?": the mode, company, reach and validity, and two
// ways out. Closes with `closed(true)` only through its publish button.
class ConfirmationDialog final : public AnnouncementDialogFrame {
    Q_OBJECT
public:
    ConfirmationDialog(QWidget* parent, const Confirmacao& what);
    QPushButton* backButton() const { return m_back; }
    QPushButton* publishButton() const { return m_publish; }
    QList<PlainLabel*> values() const { return m_values; }

protected:
    QList<QWidget*> focusStops() const override;
    bool closedByUser() const override { return m_confirmed; }

private:
    QPushButton* m_back;
    QPushButton* m_publish;
    QList<PlainLabel*> m_values;
    bool m_confirmed = false;
};

// A calendar that offers only the days from `first` to `last`; closes with
// the chosen day, or an invalid one when cancelled or dismissed.
class DayPicker final : public ModalOverlay {
    Q_OBJECT
public:
    DayPicker(QWidget* parent, const DayRange& range, const QString& help = {});
    ~DayPicker() override;
    QCalendarWidget* calendar() const { return m_calendar; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void finished(QDate day);

protected:
    void placeCard(const QRect& area) override;
    QList<QWidget*> focusStops() const override;
    void announceClosed() override { Q_EMIT finished(m_result); }

private:
    QCalendarWidget* m_calendar;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QDate m_result;
};

// A time of day in hours and minutes; closes with it, or an invalid time.
class TimePicker final : public ModalOverlay {
    Q_OBJECT
public:
    TimePicker(QWidget* parent, const QTime& initial);
    ~TimePicker() override;
    QTimeEdit* editor() const { return m_editor; }
    QPushButton* okButton() const { return m_ok; }

Q_SIGNALS:
    void finished(QTime time);

protected:
    void placeCard(const QRect& area) override;
    QList<QWidget*> focusStops() const override;
    void announceClosed() override { Q_EMIT finished(m_result); }

private:
    QTimeEdit* m_editor;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QTime m_result;
};

}  // namespace avisos_admin
