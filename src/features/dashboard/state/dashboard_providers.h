#pragma once

#include "core/async/watched_fetch.h"
#include "features/dashboard/data/dashboard_models.h"

#include <QMap>
#include <QObject>

#include <memory>

class AuthController;
class DashboardRepository;

// The dashboard's four data providers. Each is read when a view first
// watches it, shared while watched and dropped when the last view lets go;
// the daily series is one provider per number of days. When the signed-in
// person changes, everything held is dropped and what is on its way with it;
// what is still watched is read again only for an administrator.
class DashboardProviders final : public QObject {
    Q_OBJECT
public:
    DashboardProviders(AuthController& auth, DashboardRepository& repository, QObject* parent = nullptr);
    ~DashboardProviders() override;

    WatchedFetch<DashboardSummary>& summary() { return *m_summary; }
    WatchedFetch<QList<DashboardUser>>& usersList() { return *m_users; }
    WatchedFetch<QList<ToolLogEntry>>& toolsLog() { return *m_toolsLog; }
    // The series of `days` days; watch it to read it.
    WatchedFetch<DashboardDaily>& daily(int days);
    void unwatchDaily(int days);
    // The numbers of days whose series someone watches.
    QList<int> dailyKeys() const { return m_daily.keys(); }

    static inline const QString kFailure = QStringLiteral("Não foi possível carregar os dados do dashboard.");

private:
    void followPerson();

    AuthController& m_auth;
    DashboardRepository& m_repository;
    std::unique_ptr<WatchedFetch<DashboardSummary>> m_summary;
    std::unique_ptr<WatchedFetch<QList<DashboardUser>>> m_users;
    std::unique_ptr<WatchedFetch<QList<ToolLogEntry>>> m_toolsLog;
    QMap<int, WatchedFetch<DashboardDaily>*> m_daily;
    QString m_email;
};

// Watches one provider for the life of the holder.
template <typename T>
class Watching {
public:
    Watching() = default;
    explicit Watching(WatchedFetch<T>& fetch) : m_fetch(&fetch) { fetch.watch(); }
    ~Watching() {
        if (m_fetch) m_fetch->unwatch();
    }
    Watching(const Watching&) = delete;
    Watching& operator=(const Watching&) = delete;
    WatchedFetch<T>* operator->() const { return m_fetch; }
    WatchedFetch<T>* get() const { return m_fetch; }

private:
    QPointer<WatchedFetch<T>> m_fetch;
};
