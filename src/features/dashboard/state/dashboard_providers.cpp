/*
 * Keeps the dashboard's fetches and ties them to their watchers and to the signed-in person. Three
 * are built once and live as long as the object, while each daily series is made on first request
 * and kept in a map by its number of days. Whoever watches a daily series must let go through
 * unwatchDaily, because a bare unwatch would leave the entry in the map.
 */
#include "features/dashboard/state/dashboard_providers.h"

#include "core/auth/auth_controller.h"
#include "features/dashboard/data/dashboard_repository.h"

namespace {
QString signedInEmail(const AuthController& auth) {
    return auth.state().user ? auth.state().user->email : QString();
}
}  // namespace

DashboardProviders::DashboardProviders(AuthController& auth, DashboardRepository& repository, QObject* parent)
    : QObject(parent), m_auth(auth), m_repository(repository), m_email(signedInEmail(auth)) {
    DashboardRepository* repo = &m_repository;
    m_summary = std::make_unique<WatchedFetch<DashboardSummary>>([repo] { return repo->summary(); }, kFailure,
                                                                 QStringLiteral("dashboard summary"));
    m_users = std::make_unique<WatchedFetch<QList<DashboardUser>>>([repo] { return repo->users(); }, kFailure,
                                                                   QStringLiteral("dashboard users"));
    m_toolsLog = std::make_unique<WatchedFetch<QList<ToolLogEntry>>>([repo] { return repo->toolsLog(); }, kFailure,
                                                                     QStringLiteral("dashboard tool log"));
    connect(&m_auth, &AuthController::stateChanged, this, [this] { followPerson(); });
}

// The map holds plain pointers without a parent, so the series still in it are deleted here.
DashboardProviders::~DashboardProviders() { qDeleteAll(m_daily); }

WatchedFetch<DashboardDaily>& DashboardProviders::daily(int days) {
    auto it = m_daily.find(days);
    if (it == m_daily.end()) {
        DashboardRepository* repo = &m_repository;
        it = m_daily.insert(days, new WatchedFetch<DashboardDaily>([repo, days] { return repo->daily(days); }, kFailure,
                                                                    QStringLiteral("dashboard daily series")));
    }
    return **it;
}

void DashboardProviders::unwatchDaily(int days) {
    const auto it = m_daily.find(days);
    if (it == m_daily.end()) return;
    WatchedFetch<DashboardDaily>* fetch = *it;
    fetch->unwatch();
    // The entry leaves the map at once, so the next daily(days) builds a new fetch, while
    // deleteLater keeps the old object valid until control returns to the event loop.
    if (fetch->watchers() == 0) {
        m_daily.erase(it);
        fetch->deleteLater();
    }
}

void DashboardProviders::followPerson() {
    const QString now = signedInEmail(m_auth);
    // Other state changes with the same e-mail must not throw away what is held.
    if (now == m_email) return;
    m_email = now;
    // Read again only for an administrator: anyone else's screen is leaving.
    const bool admin = m_auth.state().user && m_auth.state().user->isAdmin;
    m_summary->restart(admin);
    m_users->restart(admin);
    m_toolsLog->restart(admin);
    for (WatchedFetch<DashboardDaily>* fetch : std::as_const(m_daily)) fetch->restart(admin);
}
