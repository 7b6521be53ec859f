/*
 * Keeps the form of the announcement page and carries out its work: counting the people reached,
 * publishing, loading an announcement for republishing and deleting. Form edits go through
 * update(), which emits changed() only for a real difference. A change of target or mode starts a
 * new count or clears it, and a press to publish waits for that count before it asks for
 * confirmation. Publishing and deleting may outlast the page, so they copy what they need before
 * waiting and check tickets and the signed-in person before touching the page again.
 */
#include "features/avisos/state/management_state.h"

#include "core/async/detached.h"
#include "core/http/http_client.h"
#include "features/avisos/state/announcement_history.h"
#include "features/avisos/state/announcement_list.h"
#include "features/avisos/data/announcement_repository.h"
#include "platform/clock.h"
#include "platform/logging.h"

#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QPointer>

namespace avisos_admin {

// The default expiry is read from the clock here, so `deps.clock` must already be set when the
// page state is built.
AnnouncementManagementPageState::AnnouncementManagementPageState(ManagementDeps deps, QString autor, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)), m_autor(std::move(autor)) {
    m_form.expiresDate = vigenciaPadrao();
}

AnnouncementManagementPageState::~AnnouncementManagementPageState() {
    // A count of a closed page is of no use to anyone.
    if (m_alcanceStop) m_alcanceStop->stop();
    // A press waiting for it ends.
    m_closing = true;
    // Comes after m_closing is set, because the loop in saveAnnouncement() tests that flag when it
    // wakes.
    Q_EMIT m_alcanceWake->rang();
}

// Wakes a press waiting in saveAnnouncement(). Callers clear contandoAlcance first; otherwise the
// woken loop would find the count still running and go back to waiting.
void AnnouncementManagementPageState::settleAlcance() { Q_EMIT m_alcanceWake->rang(); }

QDateTime AnnouncementManagementPageState::now() const { return m_deps.clock->now(); }

QDate AnnouncementManagementPageState::vigenciaPadrao() const { return avisos_admin::vigenciaPadrao(now()); }

std::optional<QDateTime> AnnouncementManagementPageState::buildScheduledDateTime() const {
    return avisos_admin::buildScheduledDateTime(m_form.scheduleInUse(), m_form.scheduledDate, m_form.scheduledTime,
                                                now());
}

QDateTime AnnouncementManagementPageState::buildExpiresAt() const {
    return avisos_admin::buildExpiresAt(m_form.expiresDate);
}

QString AnnouncementManagementPageState::publishBlock() const {
    return avisos_admin::publishBlock(buildScheduledDateTime(), m_form.expiresDate);
}

// The change is made on a copy and compared with the current form, so setting a value it already
// holds emits nothing. The new form is in place before changed() goes out, so listeners read the
// new values.
void AnnouncementManagementPageState::update(const std::function<void(AnnouncementForm&)>& change) {
    AnnouncementForm next = m_form;
    change(next);
    if (next == m_form) return;
    m_form = std::move(next);
    Q_EMIT changed();
}

// Without a signedInEmail function there is no one to compare with, and the author counts as the
// same person. Letter case in the address is ignored.
bool AnnouncementManagementPageState::samePerson() const {
    return !m_deps.signedInEmail || m_deps.signedInEmail().compare(m_autor, Qt::CaseInsensitive) == 0;
}

void AnnouncementManagementPageState::setTitle(const QString& title) {
    update([&](AnnouncementForm& f) { f.title = title; });
}

void AnnouncementManagementPageState::setMessage(const QString& message) {
    update([&](AnnouncementForm& f) { f.message = message; });
}

// The count depends on the target, so it starts again, even when the same target is chosen twice.
// A mural announcement interrupts nobody and has no count.
void AnnouncementManagementPageState::setTargetCompany(const QString& target) {
    update([&](AnnouncementForm& f) { f.targetCompany = target; });
    if (m_form.modo != AnnouncementMode::mural) recarregarAlcance();
}

void AnnouncementManagementPageState::setRecurrence(AnnouncementRecurrence recurrence) {
    update([&](AnnouncementForm& f) { f.recurrence = recurrence; });
}

void AnnouncementManagementPageState::selecionarModo(AnnouncementMode mode) {
    update([&](AnnouncementForm& f) { f.modo = mode; });
    if (mode == AnnouncementMode::mural) clearAlcance();
    else recarregarAlcance();
}

// Pending answers are dropped before the request is stopped, so a late result cannot fill the
// fields reset below. Waking comes last: a waiting press then sees that no count is running.
void AnnouncementManagementPageState::clearAlcance() {
    m_reachAnswers.dropPending();
    if (m_alcanceStop) std::exchange(m_alcanceStop, std::nullopt)->stop();
    update([](AnnouncementForm& f) {
        f.alcance.reset();
        f.contandoAlcance = false;
        f.alcanceFalhou = false;
    });
    settleAlcance();
}

void AnnouncementManagementPageState::setScheduled(bool on) {
    update([&](AnnouncementForm& f) {
        f.isScheduled = on;
        // Switching off forgets the chosen day and time, so switching on again starts from today
        // and the current time.
        if (!on) {
            f.scheduledDate.reset();
            f.scheduledTime.reset();
        }
    });
}

void AnnouncementManagementPageState::clearScheduleFields() { setScheduled(false); }

void AnnouncementManagementPageState::setScheduledDate(const QDate& day) {
    update([&](AnnouncementForm& f) { f.scheduledDate = day; });
}

void AnnouncementManagementPageState::setScheduledTime(const QTime& time) {
    // Seconds are cut here too, so 09:30:10 and 09:30:45 are the same choice and the second emits
    // no change.
    update([&](AnnouncementForm& f) { f.scheduledTime = QTime(time.hour(), time.minute()); });
}

void AnnouncementManagementPageState::setExpiresDate(const QDate& day) {
    update([&](AnnouncementForm& f) { f.expiresDate = day; });
}

void AnnouncementManagementPageState::restoreVigenciaPadrao() { setExpiresDate(vigenciaPadrao()); }

void AnnouncementManagementPageState::addAttachments(const QList<AttachmentEntry>& entries) {
    if (entries.isEmpty()) return;
    update([&](AnnouncementForm& f) { f.attachments += entries; });
}

void AnnouncementManagementPageState::removeAttachment(const AttachmentEntry& entry) {
    // Takes out the first equal entry only; a file added twice stays once.
    update([&](AnnouncementForm& f) { f.attachments.removeOne(entry); });
}

void AnnouncementManagementPageState::recarregarAlcance() {
    detached(buscarAlcance(), QStringLiteral("announcement reach"));
}

// Starts a count for the current target and writes its result to the form, unless a newer count or
// a reset has replaced it meanwhile. Having no total counts as a failure, whether the repository
// threw or returned nothing.
QCoro::Task<void> AnnouncementManagementPageState::buscarAlcance() {
    m_reachAnswers.dropPending();
    // Taken after dropPending(), which ends the tickets handed out before; in the reverse order
    // this count would discard its own answer.
    const AnswerTicket ticket = m_reachAnswers.ticket();
    // Only the newest count may speak, so an older one need not finish.
    if (m_alcanceStop) m_alcanceStop->stop();
    RequestStop stop;
    // Kept so that a later count, clearAlcance(), a reset or the destructor can stop this request.
    m_alcanceStop = stop;
    // Set before the wait, so a press made now knows it has to wait. The old total goes at once,
    // as it may belong to another target.
    update([](AnnouncementForm& f) {
        f.contandoAlcance = true;
        f.alcance.reset();
        f.alcanceFalhou = false;
    });
    std::optional<int> total;
    bool failed = false;
    try {
        total = co_await m_deps.repository->alcance(m_form.targetCompany, stop);
        failed = !total;
    } catch (const std::exception&) {
        failed = true;
    }
    // An outdated count leaves everything alone: m_alcanceStop and contandoAlcance may by now
    // belong to a newer one.
    if (!ticket) co_return;
    m_alcanceStop.reset();
    update([&](AnnouncementForm& f) {
        f.alcance = total;
        f.alcanceFalhou = failed;
        f.contandoAlcance = false;
    });
    settleAlcance();
}

namespace {
// The file is read whole for its upload: a larger one never is.
void checkSize(const AttachmentEntry& entry) {
    // A file of exactly 33 554 432 bytes passes. QFileInfo gives size 0 for a file that does not
    // exist, so a missing file is not caught here but left to the upload.
    if (QFileInfo(entry.value).size() > kMaxAttachmentBytes)
        throw AppError(QStringLiteral("O arquivo %1 passa de 32 MB.").arg(entry.name()));
}
}  // namespace

// Leaves out the id and the attachment paths: saveAnnouncement() sets the id right after this call
// and the paths once the uploads are done.
TessuroAnnouncement AnnouncementManagementPageState::recordOfForm(const QDateTime& now) const {
    TessuroAnnouncement record;
    record.title = m_form.title.trimmed();
    record.message = m_form.message.trimmed();
    record.targetCompany = m_form.targetCompany;
    record.timestamp = now;
    record.createdBy = m_autor;
    record.scheduledFor = buildScheduledDateTime();
    record.recurrence = m_form.recurrence;
    record.expiresAt = buildExpiresAt();
    record.deliveryMode = m_form.modo;
    return record;
}

// Runs in stages: wait for the count and confirm, copy what is needed, upload the attachments,
// delete the replaced record, create the new one, then report. The replaced record is deleted
// before the new one exists, so a failure after that point has to put it back.
QCoro::Task<void> AnnouncementManagementPageState::saveAnnouncement(Confirm confirm) {
    // m_confirming covers the time before `saving` is set, so a second press during the count or
    // the confirmation does nothing.
    if (m_form.saving || !m_form.podePublicar() || m_confirming || !publishBlock().isEmpty()) co_return;
    const AnswerTicket ticket = m_answers.ticket();
    if (m_form.modo != AnnouncementMode::mural) {
        m_confirming = true;
        // The newest count, also one started while waiting.
        const std::shared_ptr<Wake> wake = m_alcanceWake;
        while (ticket && !m_closing && m_form.contandoAlcance) co_await qCoro(wake.get(), &Wake::rang);
        if (!ticket || m_closing) co_return;
        bool yes = false;
        // The mode is read again because it may have changed to mural during the wait, and mural
        // needs no confirmation. An interrupting mode without a `confirm` function gives no yes,
        // and nothing is published.
        if (m_form.modo != AnnouncementMode::mural && confirm) yes = co_await confirm();
        else yes = m_form.modo == AnnouncementMode::mural;
        // The ticket is tested before m_confirming is touched, since the page may have gone while
        // the dialog was open.
        if (!ticket) co_return;
        m_confirming = false;
        if (!yes || !samePerson()) co_return;
        // The form could be edited while the dialog was open, so whether it can be sent is asked
        // again.
        if (m_form.saving || !canPress()) co_return;
    }
    update([](AnnouncementForm& f) { f.saving = true; });

    // From here the publish finishes whatever becomes of the page, so what it
    // needs is taken before the first wait: the record as confirmed, its
    // attachments and the record it replaces. The container's objects are
    // reached only while the container stands (the notifier tells).
    const QDateTime now = this->now();
    TessuroAnnouncement record = recordOfForm(now);
    // A republished announcement keeps its id; a new one takes the current time in milliseconds
    // since the epoch as text.
    record.id = m_form.editingId.value_or(QString::number(now.toMSecsSinceEpoch()));
    AnnouncementRepository& repository = *m_deps.repository;
    QPointer<AdvancedAnnouncementsNotifier> announcements(m_deps.announcements);
    QPointer<AnnouncementHistoryProvider> history(m_deps.history);
    const QList<AttachmentEntry> entries = m_form.attachments;
    const std::optional<QString> editingId = m_form.editingId;
    // Copied because m_loaded can be replaced by onEditar() during the waits below, and the record
    // to put back is the one this publish deletes.
    const std::optional<TessuroAnnouncement> loaded = m_loaded;
    const std::function<QString()> signedIn = m_deps.signedInEmail;
    const std::function<quint64()> generation = m_deps.sessionGeneration;
    const quint64 session = generation ? generation() : 0;
    const QString autor = m_autor;
    // Each request goes only within the author's own session: after a
    // sign-out, or under someone else's, nothing more is sent.
    const auto goesOn = [&]() -> bool {
        // Uses only the local copies above, not the page's members, so it still works after the
        // page is closed.
        if (!announcements) return false;
        // A changed generation ends the run even when the signed-in address is the same.
        if (generation && generation() != session) return false;
        return !signedIn || signedIn().compare(autor, Qt::CaseInsensitive) == 0;
    };
    bool oldDeleted = false;
    bool stopped = false;
    std::optional<QString> failure;
    try {
        QStringList paths;
        for (const AttachmentEntry& entry : entries) {
            if (entry.kind == AttachmentEntry::Kind::onServer) {
                // Already on the server, so its address is reused without an upload. Paths keep
                // the order of the form's entries.
                paths << entry.value;
                continue;
            }
            if (!goesOn()) break;
            checkSize(entry);
            const QString url = co_await repository.uploadAttachment(entry.value);
            if (!url.isEmpty()) paths << url;
        }
        // Asked again, since the session may have ended during an upload; after the break above
        // this is false as well, and the run ends as stopped.
        if (goesOn() && editingId) {
            co_await repository.remove(*editingId);
            // Set only once the deletion has returned. If remove() throws, the flag stays false
            // and nothing is put back.
            oldDeleted = true;
        }
        if (goesOn()) {
            record.attachmentPaths = paths;
            co_await announcements->createAnnouncement(record);
        } else {
            stopped = true;
        }
    } catch (const std::exception& e) {
        // C++ does not allow co_await inside a catch handler, so the failure is only noted here
        // and the old record is put back further down.
        failure = failureText(e);
    }
    const bool sameSession = goesOn();
    // Done after a failure too, because the replaced record may already be deleted.
    if (sameSession && history) history->invalidate();
    if (stopped) {
        // The author left before it went out: nothing of it is sent for the next one.
        qCWarning(lcApp) << "announcement not published: its author's session ended"
                         << (oldDeleted ? "after the replaced one was deleted" : "");
        // A page still showing the same person can be pressed again.
        if (ticket && announcements && samePerson()) update([](AnnouncementForm& f) { f.saving = false; });
        co_return;
    }
    if (failure) {
        QString suffix;
        if (oldDeleted && loaded) {
            // The old record goes back as it was loaded, under its id.
            bool restored = false;
            if (sameSession) {
                try {
                    co_await announcements->createAnnouncement(*loaded);
                    restored = true;
                } catch (const std::exception& again) {
                    qCWarning(lcApp) << "announcement not put back:" << again.what();
                }
            }
            // The first reload was asked for before the old record was back, so another is needed
            // to show it.
            if (restored && history && goesOn()) history->invalidate();
            suffix = restored ? kEarlierKept : kEarlierLost;
        }
        qCWarning(lcApp) << "announcement not published:" << *failure;
        // With the page gone or someone else signed in, the failure stays in the log and no notice
        // appears.
        if (!ticket || !announcements || !samePerson()) co_return;
        update([](AnnouncementForm& f) { f.saving = false; });
        Q_EMIT notice(publishFailureText(*failure) + suffix, false);
        co_return;
    }
    if (!ticket || !announcements || !samePerson()) co_return;
    // Comes before the notice, so whoever hears of the success finds the form already emptied.
    resetAfterPublish();
    Q_EMIT notice(kPublished, true);
}

// Puts a fresh form in place, keeping only the target company for the next announcement. Dropping
// the editing id and m_loaded matters: otherwise the next publish would replace the one just sent.
void AnnouncementManagementPageState::resetAfterPublish() {
    m_reachAnswers.dropPending();
    if (m_alcanceStop) std::exchange(m_alcanceStop, std::nullopt)->stop();
    m_loaded.reset();
    const QDate byDefault = vigenciaPadrao();
    update([&](AnnouncementForm& f) {
        AnnouncementForm fresh;
        fresh.targetCompany = f.targetCompany;
        fresh.expiresDate = byDefault;
        f = fresh;
    });
    settleAlcance();
}

void AnnouncementManagementPageState::onEditar(const TessuroAnnouncement& aviso) {
    const QDateTime at = now();
    QList<AttachmentEntry> entries;
    // Marked as onServer so that publishing reuses these addresses instead of reading them as
    // local files.
    for (const QString& path : aviso.attachmentPaths) entries << AttachmentEntry{AttachmentEntry::Kind::onServer, path};
    // Kept whole, as saveAnnouncement() puts this record back if its replacement fails after the
    // deletion.
    m_loaded = aviso;
    update([&](AnnouncementForm& f) {
        f.title = aviso.title.trimmed().isEmpty() ? aviso.tituloExibicao() : aviso.title;
        f.message = aviso.message;
        f.targetCompany = aviso.targetCompany;
        f.attachments = entries;
        f.scheduledDate = aviso.scheduledFor ? std::optional<QDate>(aviso.scheduledFor->toLocalTime().date())
                                             : std::nullopt;
        f.isScheduled = aviso.scheduledFor.has_value();
        f.recurrence = aviso.recurrence;
        f.modo = aviso.deliveryMode;
        // A missing or past expiry would make the new announcement expired from the start or
        // endless, so it gets the default day; one still running keeps its local day.
        f.expiresDate = (!aviso.expiresAt || aviso.isExpired(at)) ? avisos_admin::vigenciaPadrao(at)
                                                                  : aviso.expiresAt->toLocalTime().date();
        // Makes the next publish replace this announcement instead of adding another.
        f.editingId = aviso.id;
    });
    if (m_form.modo != AnnouncementMode::mural) recarregarAlcance();
    else clearAlcance();
}

// Takes the announcement by value, because a reference could dangle once the coroutine waits. The
// other things needed after the wait are copied for the same reason: the page may be closed by
// then.
QCoro::Task<void> AnnouncementManagementPageState::onExcluir(TessuroAnnouncement aviso) {
    AdvancedAnnouncementsNotifier& announcements = *m_deps.announcements;
    QPointer<AnnouncementHistoryProvider> history(m_deps.history);
    const std::function<QString()> signedIn = m_deps.signedInEmail;
    const QString autor = m_autor;
    try {
        co_await announcements.deleteAnnouncement(aviso.id);
    } catch (const std::exception& e) {
        // A failed deletion is only logged. The history still reloads below, so the list shows
        // what the server really holds.
        qCWarning(lcApp) << "announcement not deleted:" << e.what();
    }
    // The history belongs to whoever is signed in now: it reloads only for the same person.
    if (history && (!signedIn || signedIn().compare(autor, Qt::CaseInsensitive) == 0)) history->invalidate();
}

}  // namespace avisos_admin
