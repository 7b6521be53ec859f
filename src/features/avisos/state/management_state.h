#pragma once

#include "core/async/late_answer_guard.h"
#include "core/async/wake.h"
#include "core/http/request_stop.h"
#include "features/avisos/data/tessuro_announcement.h"
#include "features/avisos/state/management_rules.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QTime>

#include <functional>
#include <memory>
#include <optional>

class AdvancedAnnouncementsNotifier;
class AnnouncementHistoryProvider;
class AnnouncementRepository;
class Clock;

namespace avisos_admin {

// The compose form as it stands.
struct AnnouncementForm {
    QString title;
    QString message;
    QString targetCompany = QStringLiteral("Todas");
    AnnouncementRecurrence recurrence = AnnouncementRecurrence::none;
    QList<AttachmentEntry> attachments;
    bool saving = false;
    AnnouncementMode modo = AnnouncementMode::mural;
    std::optional<QString> editingId;
    bool isScheduled = false;
    std::optional<QDate> scheduledDate;
    std::optional<QTime> scheduledTime;
    QDate expiresDate;
    std::optional<int> alcance;
    bool contandoAlcance = false;
    bool alcanceFalhou = false;

    // Title and message both hold more than blanks.
    bool podePublicar() const { return !title.trimmed().isEmpty() && !message.trimmed().isEmpty(); }
    bool scheduleInUse() const { return avisos_admin::scheduleInUse(isScheduled, recurrence); }
    bool operator==(const AnnouncementForm&) const = default;
};

struct ManagementDeps {
    AnnouncementRepository* repository = nullptr;
    AdvancedAnnouncementsNotifier* announcements = nullptr;
    AnnouncementHistoryProvider* history = nullptr;
    const Clock* clock = nullptr;
    // The e-mail signed in now; a wait that ends for someone else changes nothing.
    std::function<QString()> signedInEmail;
    // The sign-in's generation (AuthController::sessionGeneration): a
    // publish sends nothing more once it has moved.
    std::function<quint64()> sessionGeneration;
};

// The management page's form and everything it does: the reach counts, the
// publish with its uploads and its replacement of a republished record,
// loading one from the history and deleting one. Holds one form value and
// reports each change; what a publish reports goes out as `notice`. A
// publish once started goes on when the page closes, for as long as its
// author's session lasts; only the form and the notice wait for the page.
class AnnouncementManagementPageState final : public QObject {
    Q_OBJECT
public:
    // Shows the confirmation for the form as it stands; true when confirmed.
    using Confirm = std::function<QCoro::Task<bool>()>;

    AnnouncementManagementPageState(ManagementDeps deps, QString autor, QObject* parent = nullptr);
    ~AnnouncementManagementPageState() override;

    const AnnouncementForm& form() const { return m_form; }
    const QString& autor() const { return m_autor; }
    QDateTime now() const;

    QDate vigenciaPadrao() const;
    std::optional<QDateTime> buildScheduledDateTime() const;
    QDateTime buildExpiresAt() const;
    QString resumoAlcance() const { return avisos_admin::resumoAlcance(m_form.contandoAlcance, m_form.alcance); }
    // Why the form cannot go out although it holds a title and a message; empty when it can.
    QString publishBlock() const;
    bool canPress() const { return !m_form.saving && m_form.podePublicar() && publishBlock().isEmpty(); }

    void setTitle(const QString& title);
    void setMessage(const QString& message);
    void setTargetCompany(const QString& target);
    void setRecurrence(AnnouncementRecurrence recurrence);
    void selecionarModo(AnnouncementMode mode);
    void setScheduled(bool on);
    void clearScheduleFields();
    void setScheduledDate(const QDate& day);
    void setScheduledTime(const QTime& time);
    void setExpiresDate(const QDate& day);
    void restoreVigenciaPadrao();
    void addAttachments(const QList<AttachmentEntry>& entries);
    void removeAttachment(const AttachmentEntry& entry);

    // Starts a count for the current target; an older one still on its way is stopped.
    void recarregarAlcance();
    // Publishes; `confirm` is asked first for a pop-up.
    QCoro::Task<void> saveAnnouncement(Confirm confirm);
    bool isAwaitingConfirmation() const { return m_confirming; }

    // The history column's search, kept for the column built again with a new theme.
    const HistorySearch& historySearch() const { return m_historySearch; }
    void setHistorySearch(const HistorySearch& search) { m_historySearch = search; }

    void onEditar(const TessuroAnnouncement& aviso);
    QCoro::Task<void> onExcluir(TessuroAnnouncement aviso);

    static inline const QString kPublished = QStringLiteral("Comunicado publicado com sucesso!");
    static inline const QString kEarlierKept = QStringLiteral(" O aviso anterior continua publicado.");
    static inline const QString kEarlierLost =
        QStringLiteral(" O aviso anterior foi removido e não pôde ser recolocado.");

Q_SIGNALS:
    void changed();
    void notice(const QString& text, bool success);

private:
    QCoro::Task<void> buscarAlcance();
    void clearAlcance();
    void update(const std::function<void(AnnouncementForm&)>& change);
    bool samePerson() const;
    // The record the form stands for now, under no id yet.
    TessuroAnnouncement recordOfForm(const QDateTime& now) const;
    void resetAfterPublish();
    void settleAlcance();

    ManagementDeps m_deps;
    QString m_autor;
    AnnouncementForm m_form;
    std::optional<RequestStop> m_alcanceStop;
    // Rung when a count ends (or is dropped for the mural) and at the close:
    // what a press waiting for the count awaits.
    std::shared_ptr<Wake> m_alcanceWake = std::make_shared<Wake>();
    bool m_closing = false;
    bool m_confirming = false;
    std::optional<TessuroAnnouncement> m_loaded;  // the record behind editingId, as loaded
    HistorySearch m_historySearch;
    LateAnswerGuard m_reachAnswers;  // dropped by every new count and when the count is cleared
    LateAnswerGuard m_answers;
};

}  // namespace avisos_admin
