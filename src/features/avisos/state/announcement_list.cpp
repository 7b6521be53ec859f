/*
 * Keeps the signed-in person's announcement list loaded while it is watched, and filters it for
 * the mural. Watching and sign-in changes both lead to start(), which runs one load and then the
 * repeating timer. Changes build a whole new state and hand it to publish(), which signals the
 * readers. Coroutines take a ticket before they wait and test it afterwards, so an answer for an
 * ended session does not touch the list.
 */
#include "features/avisos/state/announcement_list.h"

#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "core/http/http_client.h"
#include "features/avisos/data/announcement_repository.h"
#include "platform/clock.h"
#include "platform/logging.h"

#include <QSet>
#include <QTimer>

#include <algorithm>

int AnnouncementList::unreadCount() const {
    const State s = state();
    const QDateTime at = now();
    int count = 0;
    for (const TessuroAnnouncement& a : s.avisos)
        if (!a.visualizado && a.elegivel(at)) ++count;
    return count;
}

AdvancedAnnouncementsNotifier::AdvancedAnnouncementsNotifier(AnnouncementRepository& repository, AuthController& auth,
                                                             Clock& clock, Settings settings, QObject* parent)
    : AnnouncementList(parent), m_repository(repository), m_auth(auth), m_clock(clock), m_settings(settings),
      m_timer(new QTimer(this)) {
    m_timer->setInterval(m_settings.period);
    connect(m_timer, &QTimer::timeout, this, [this] { detached(load(), QStringLiteral("announcement reload")); });
    // The starting email is recorded so that followUser() ignores a later state change with the
    // same person; loading waits for the first watch().
    m_userEmail = m_auth.state().user ? m_auth.state().user->email : QString();
    m_answers.followSession(&m_auth);
    m_session = m_answers.ticket();
    connect(&m_auth, &AuthController::stateChanged, this, [this] { followUser(); });
}

QDateTime AdvancedAnnouncementsNotifier::now() const { return m_clock.now(); }

bool AdvancedAnnouncementsNotifier::polling() const { return m_timer->isActive(); }

void AdvancedAnnouncementsNotifier::watch() {
    if (++m_watchers == 1) start();
}

void AdvancedAnnouncementsNotifier::unwatch() {
    // A surplus call is ignored: a negative count would keep the next watch() from reaching 1 and
    // starting the polling.
    if (m_watchers == 0) return;
    if (--m_watchers == 0) stop();
}

void AdvancedAnnouncementsNotifier::followUser() {
    const QString now = m_auth.state().user ? m_auth.state().user->email : QString();
    if (now == m_userEmail) return;
    m_userEmail = now;
    // Old tickets are dropped before the new one is taken, so the previous person's waiting
    // coroutines stop while m_session holds for the next.
    m_answers.dropPending();
    m_session = m_answers.ticket();
    stop();
    // Someone else: nothing of the last person's list stays on screen.
    if (!now.isEmpty() && now != m_loadedFor) {
        // A sign-out alone leaves the list in m_state, so the same person returning finds it again
        // until the reload; m_loadedFor tells the two cases apart.
        m_loadedFor.clear();
        if (m_state.status != Status::Loading) publish({});
    }
    start();
}

void AdvancedAnnouncementsNotifier::start() {
    // Reached from watch() and followUser() in either order: it acts once both a person and a
    // watcher are present, and m_iniciado blocks a second run.
    if (m_userEmail.isEmpty() || m_watchers == 0 || m_iniciado) return;
    m_iniciado = true;
    detached(startPolling(), QStringLiteral("announcement load"));
}

QCoro::Task<void> AdvancedAnnouncementsNotifier::startPolling() {
    const AnswerTicket ticket = m_session;
    co_await load();
    // Signed out, someone else, or stopped while the first load ran: no timer.
    if (!ticket || !m_iniciado) co_return;
    m_timer->start();
}

void AdvancedAnnouncementsNotifier::stop() {
    m_iniciado = false;
    m_timer->stop();
}

void AdvancedAnnouncementsNotifier::publish(State state) {
    m_state = std::move(state);
    Q_EMIT changed();
}

QCoro::Task<void> AdvancedAnnouncementsNotifier::load() {
    if (m_userEmail.isEmpty() || !m_session) co_return;
    const AnswerTicket ticket = m_session;
    const QString email = m_userEmail;
    std::optional<QList<TessuroAnnouncement>> list;
    bool failed = false;
    try {
        list = co_await m_repository.list();
    } catch (const ApiError&) {
        failed = true;
    } catch (const std::exception& e) {
        // Logged without setting failed, so the state stays as it was.
        qCInfo(lcApp) << "announcement list unreadable:" << e.what();
    }
    if (!ticket) co_return;  // the session it was asked for has ended
    if (list) {
        m_loadedFor = email;
        publish({Status::Ready, std::move(*list)});
    } else if (failed && m_state.status != Status::Ready) {
        // Reached from Loading or an earlier failure; a list already loaded is not replaced by an
        // error.
        publish({Status::Failed, {}});
    }
}

QCoro::Task<void> AdvancedAnnouncementsNotifier::marcarTodosVisualizados() {
    const AnswerTicket ticket = m_session;
    if (!ticket) co_return;  // nothing is recorded for a person who is leaving
    const QDateTime at = m_clock.now();
    // ids gathers what is marked in the list, posted what is also sent: of three due unread
    // entries with one made locally, three are marked and two posted.
    QStringList ids;
    QStringList posted;
    for (const TessuroAnnouncement& a : std::as_const(m_state.avisos)) {
        if (a.visualizado || !a.elegivel(at)) continue;
        ids << a.id;
        if (!a.localId) posted << a.id;  // an id made here means nothing to the server
    }
    if (ids.isEmpty()) co_return;
    const QSet<QString> marked(ids.cbegin(), ids.cend());
    State next = m_state;
    for (TessuroAnnouncement& a : next.avisos)
        if (marked.contains(a.id) && !a.visualizado && a.elegivel(at)) a = a.copyWith({.visualizado = true});
    publish(std::move(next));

    // The list is already published as seen. The posts below use only the coroutine's locals and
    // check the ticket before each one, so a session ending midway stops the rest.
    AnnouncementRepository& repository = m_repository;
    for (const QString& id : std::as_const(posted)) {
        if (!ticket) co_return;
        try {
            co_await repository.marcarVisualizado(id);
        } catch (const ApiError&) {
            // The next reload brings the server's view.
        }
    }
}

QCoro::Task<TessuroAnnouncement> AdvancedAnnouncementsNotifier::createAnnouncement(TessuroAnnouncement announcement) {
    const AnswerTicket ticket = m_answers.ticket();
    // A failure leaves here as an exception before anything is published; if the session ended
    // meanwhile, the record is still returned but the list stays untouched.
    TessuroAnnouncement created = co_await m_repository.create(std::move(announcement));
    if (ticket) {
        // A republished record replaces the entry it had under its id.
        State next{Status::Ready, {created}};
        for (const TessuroAnnouncement& held : m_state.avisos)
            if (held.id != created.id) next.avisos << held;
        publish(std::move(next));
    }
    co_return created;
}

QCoro::Task<void> AdvancedAnnouncementsNotifier::deleteAnnouncement(QString id) {
    const AnswerTicket ticket = m_answers.ticket();
    State next{Status::Ready, m_state.avisos};
    next.avisos.removeIf([&id](const TessuroAnnouncement& a) { return a.id == id; });
    publish(std::move(next));
    bool unreachable = false;
    try {
        co_await m_repository.remove(id);
    } catch (const ApiError&) {
        unreachable = true;
    }
    if (unreachable && ticket) co_await load();
}

// Containment works both ways: target "Norte" reaches "Grupo Norte" and the reverse. A blank
// target or company matches too, since every string contains the empty one.
bool avisos::paraMim(const TessuroAnnouncement& aviso, const QString& empresa) {
    const QString t = aviso.targetCompany.trimmed().toLower();
    const QString e = empresa.trimmed().toLower();
    return t == u"todas" || e.contains(t) || t.contains(e);
}

QList<TessuroAnnouncement> avisos::announcementsForMural(const QList<TessuroAnnouncement>& avisos,
                                                         const QString& empresa, const QDateTime& now) {
    QList<TessuroAnnouncement> out;
    for (const TessuroAnnouncement& a : avisos)
        if (a.elegivel(now) && paraMim(a, empresa)) out << a;
    // Stable, so entries with equal timestamps keep the order they had in the list.
    std::stable_sort(out.begin(), out.end(), [](const TessuroAnnouncement& a, const TessuroAnnouncement& b) {
        return a.timestamp > b.timestamp;
    });
    return out;
}
