/*
 * Polls the announcements while at least one watcher is registered and a user is signed in, and
 * publishes each result as a whole new state. watch(), unwatch() and followUser() start and stop
 * the timer; load() does the reading. m_session grows with each change of user, and coroutines
 * compare it after their awaits so that an answer for the previous user is dropped.
 */
#include "features/avisos/announcement_list.h"

#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "core/http/api_client.h"
#include "core/http/path.h"
#include "platform/clock.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

int AnnouncementList::unreadCount() const {
    const State s = state();
    // One instant serves the whole count.
    const QDateTime at = now();
    int count = 0;
    for (const TessuroAnnouncement& a : s.avisos)
        if (!a.visualizado && a.elegivel(at)) ++count;
    return count;
}

AdvancedAnnouncementsNotifier::AdvancedAnnouncementsNotifier(ApiClient& api, AuthController& auth, Clock& clock,
                                                             Settings settings, QObject* parent)
    : AnnouncementList(parent), m_api(api), m_auth(auth), m_clock(clock), m_settings(settings),
      m_timer(new QTimer(this)) {
    m_timer->setInterval(m_settings.period);
    connect(m_timer, &QTimer::timeout, this, [this] { detached(load(), QStringLiteral("announcement reload")); });
    m_userEmail = m_auth.state().user ? m_auth.state().user->email : QString();
    connect(&m_auth, &AuthController::stateChanged, this, [this] { followUser(); });
}

QDateTime AdvancedAnnouncementsNotifier::now() const { return m_clock.now(); }

bool AdvancedAnnouncementsNotifier::polling() const { return m_timer->isActive(); }

void AdvancedAnnouncementsNotifier::watch() {
    if (++m_watchers == 1) startPolling();
}

void AdvancedAnnouncementsNotifier::unwatch() {
    // An unwatch() without its watch() is ignored; otherwise the next watch() would bring the
    // count to 0, not 1, and start nothing.
    if (m_watchers == 0) return;
    if (--m_watchers == 0) stopPolling();
}

void AdvancedAnnouncementsNotifier::followUser() {
    const QString now = m_auth.state().user ? m_auth.state().user->email : QString();
    if (now == m_userEmail) return;
    m_userEmail = now;
    ++m_session;
    stopPolling();
    // Someone else: nothing of the last person's list stays on screen.
    if (!now.isEmpty() && now != m_loadedFor) {
        // Signing out alone keeps the list, and so does the same user's return: with m_loadedFor
        // "a", only a sign-in as someone other than "a" clears it.
        m_loadedFor.clear();
        if (m_state.status != Status::Loading) publish({});
    }
    if (m_watchers > 0) startPolling();
}

void AdvancedAnnouncementsNotifier::startPolling() {
    // An active timer means polling has begun, so a second call starts no extra load. The first
    // load runs at once rather than a period later.
    if (m_userEmail.isEmpty() || m_watchers == 0 || m_timer->isActive()) return;
    m_timer->start();
    detached(load(), QStringLiteral("announcement load"));
}

void AdvancedAnnouncementsNotifier::stopPolling() { m_timer->stop(); }

void AdvancedAnnouncementsNotifier::publish(State state) {
    m_state = std::move(state);
    Q_EMIT changed();
}

QCoro::Task<void> AdvancedAnnouncementsNotifier::load() {
    if (m_userEmail.isEmpty()) co_return;
    QPointer<AdvancedAnnouncementsNotifier> self(this);
    const quint64 session = m_session;
    const QString email = m_userEmail;
    std::optional<QList<TessuroAnnouncement>> list;
    bool failed = false;
    try {
        const ApiResponse response = co_await m_api.get(QStringLiteral("/api/announcements"));
        // Tested before m_clock is read: the object may have gone during the request.
        if (!self) co_return;
        QList<TessuroAnnouncement> read;
        const QDateTime at = m_clock.now();
        for (const Json& item : lenient::array(response.data, "announcements"))
            if (item.is_object()) read << TessuroAnnouncement::fromJson(item, at);
        list = std::move(read);
    } catch (const ApiError&) {
        failed = true;
    }
    if (!self || session != m_session) co_return;  // the session it was asked for has ended
    if (list) {
        m_loadedFor = email;
        publish({Status::Ready, std::move(*list)});
    } else if (failed && m_state.status != Status::Ready) {
        // Only without a Ready list: a failed reload leaves the one on screen until the next try.
        publish({Status::Failed, {}});
    }
}

QCoro::Task<void> AdvancedAnnouncementsNotifier::marcarTodosVisualizados() {
    const QDateTime at = m_clock.now();
    QStringList ids;
    for (const TessuroAnnouncement& a : std::as_const(m_state.avisos))
        if (!a.visualizado && a.elegivel(at)) ids << a.id;
    if (ids.isEmpty()) co_return;
    // Ids are copied because a reload may replace m_state during the posts below. With three ids,
    // one publish marks all three, then three posts follow in turn.
    const QSet<QString> marked(ids.cbegin(), ids.cend());
    State next = m_state;
    for (TessuroAnnouncement& a : next.avisos)
        if (marked.contains(a.id)) a.visualizado = true;
    publish(std::move(next));

    QPointer<AdvancedAnnouncementsNotifier> self(this);
    const quint64 session = m_session;
    for (const QString& id : std::as_const(ids)) {
        try {
            co_await m_api.post(QStringLiteral("/api/announcements/") + pathSegment(id) +
                                QStringLiteral("/visualizado"));
        } catch (const ApiError&) {
            // The next reload brings the server's view.
        }
        // The rest must not be marked in the name of a new user.
        if (!self || session != m_session) co_return;
    }
}
