#pragma once

#include "design_system/atoms/chat_icons.h"
#include "design_system/molecules/snack_bar.h"
#include "widgets/modal_overlay.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QPixmap>
#include <QString>

#include <functional>
#include <optional>

class ChatButton;
class PlainLabel;
class QCalendarWidget;
class QLabel;
class QVBoxLayout;

// Small building blocks of the people screen.
namespace people_screen {

// Outlines on a 24 by 24 grid that the shared glyph sets lack.
namespace paths {
extern const char* const kPersonOff;
extern const char* const kPregnant;
extern const char* const kUmbrella;
extern const char* const kPlaster;
extern const char* const kSearch;
extern const char* const kCopy;
extern const char* const kPauseCircle;
extern const char* const kBell;
extern const char* const kCalendar;
extern const char* const kReplay;
extern const char* const kForward;
extern const char* const kCloud;
}  // namespace paths

// The label's ink on a filled button: white, or a near-black where white
// would not read (the amber and the cyan of the leave and holiday actions).
QColor labelInkOn(const QColor& fill);

PlainLabel* text(const QString& value, int size, int weight, const QColor& color, QWidget* parent);
// An outline drawn `size` pixels square in `color`.
QLabel* pathIcon(const char* path, int size, const QColor& color, QWidget* parent);
void setPathIcon(QLabel* label, const char* path, int size, const QColor& color);
// A small round icon button with a plain tool tip.
ChatButton* compactIcon(ChatIcons::Glyph glyph, const QColor& ink, const QString& tip, const char* name, QWidget* parent);
ChatButton* filledButton(const QString& label, const QColor& fill, std::optional<ChatIcons::Glyph> icon,
                         const char* name, QWidget* parent);
ChatButton* outlinedButton(const QString& label, const QColor& ink, const char* name, QWidget* parent);
ChatButton* textButton(const QString& label, const QColor& ink, const char* name, QWidget* parent);

// A section's header: the icon, the title in semi-bold and, at its far end,
// a compact refresh button ("Atualizar") running `refresh`.
struct SectionHeader {
    QWidget* widget;
    ChatButton* refresh;
};
SectionHeader sectionHeader(const QPixmap& icon, const QString& title,
                            std::function<void()> refresh, QWidget* parent);

// A framed card of the screen, painted with its own ground and border.
QWidget* framed(QWidget* parent, const QColor& ground, const QColor& border, const char* name);

// A snack on the screen: green and red for results, the theme's colour without one.
void showSnack(SnackBar* bar, const QString& message, SnackLook look = SnackLook::Neutral);

// A dialog of the people screen: a title, a content column the caller
// fills, "Cancelar" and a filled confirm button. Answers true only by the
// confirm button; Escape, a press beside it and "Cancelar" answer false.
class QuestionDialog final : public ModalOverlay {
    Q_OBJECT
public:
    QuestionDialog(const QString& title, const QString& confirmLabel, const QColor& confirmColor, QWidget* parent);
    ~QuestionDialog() override;

    QVBoxLayout* content() const { return m_content; }
    ChatButton* confirmButton() const { return m_confirm; }
    ChatButton* cancelButton() const { return m_cancel; }
    // Extra focus stops, before the two buttons.
    void addStop(QWidget* stop) { m_stops << stop; }
    void setConfirmEnabled(bool enabled);

    // Opens it and waits for the answer, without a nested loop.
    QCoro::Task<bool> ask(QWidget* context);

Q_SIGNALS:
    void answered(bool yes);

protected:
    void placeCard(const QRect& area) override;
    QList<QWidget*> focusStops() const override;
    void announceClosed() override { Q_EMIT answered(m_yes); }

private:
    QVBoxLayout* m_content;
    ChatButton* m_cancel;
    ChatButton* m_confirm;
    QList<QWidget*> m_stops;
    bool m_yes = false;
};

// A calendar over the window: the help text, the days from `first` to
// `last`, "Cancelar" and "OK"; Enter on a day chooses it.
class DatePickerDialog final : public ModalOverlay {
    Q_OBJECT
public:
    DatePickerDialog(const QString& help, QDate first, QDate initial, QDate last, QWidget* parent);
    ~DatePickerDialog() override;

    static QCoro::Task<std::optional<QDate>> pick(QWidget* parent, QString help, QDate first, QDate initial, QDate last);

    QCalendarWidget* calendar() const { return m_calendar; }
    ChatButton* okButton() const { return m_ok; }
    ChatButton* cancelButton() const { return m_cancel; }

Q_SIGNALS:
    // An invalid date when cancelled.
    void picked(QDate day);

protected:
    void placeCard(const QRect& area) override;
    QList<QWidget*> focusStops() const override;
    void announceClosed() override { Q_EMIT picked(m_day); }

private:
    QCalendarWidget* m_calendar;
    QWidget* m_grid = nullptr;
    ChatButton* m_cancel;
    ChatButton* m_ok;
    QDate m_day;
};

}  // namespace people_screen
