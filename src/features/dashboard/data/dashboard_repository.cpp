/*
 * Performs the dashboard's reads, each one request followed by one parse. The small answers are
 * parsed in the coroutine itself, the users and the tool log inside readOnWorker, which is given
 * the whole answer by move. Nothing is kept between calls except the reference to the client, so
 * the client must outlive the repository and its pending tasks.
 */
#include "features/dashboard/data/dashboard_repository.h"

#include "core/http/api_client.h"
#include "core/http/read_on_worker.h"

DashboardRepository::DashboardRepository(ApiClient& api) : m_api(api) {}

QCoro::Task<DashboardSummary> DashboardRepository::summary() {
    const ApiResponse response = co_await m_api.get(QStringLiteral("/api/dashboard/summary"));
    co_return DashboardSummary::fromJson(response.data);
}

QCoro::Task<DashboardDaily> DashboardRepository::daily(int days) {
    ApiRequestOptions options;
    options.query = {{QStringLiteral("days"), QString::number(days)}};
    const ApiResponse response = co_await m_api.get(QStringLiteral("/api/dashboard/daily"), options);
    co_return DashboardDaily::fromJson(response.data);
}

QCoro::Task<QList<DashboardUser>> DashboardRepository::users() {
    ApiResponse response = co_await m_api.get(QStringLiteral("/api/dashboard/users"));
    // The reader returns records with their own strings, not references into the Json, so they
    // stay valid once the answer is gone.
    QList<DashboardUser> users = co_await readOnWorker(
        std::move(response), [](const ApiResponse& answer) { return dashboard::usersFromJson(answer.data); });
    co_return users;
}

QCoro::Task<QList<ToolLogEntry>> DashboardRepository::toolsLog() {
    ApiRequestOptions options;
    options.query = {{QStringLiteral("offset"), QStringLiteral("0")},
                     {QStringLiteral("limit"), QString::number(kToolsLogLimit)}};
    ApiResponse response = co_await m_api.get(QStringLiteral("/api/dashboard/tools-log"), options);
    QList<ToolLogEntry> log = co_await readOnWorker(
        std::move(response), [](const ApiResponse& answer) { return dashboard::toolsLogFromJson(answer.data); });
    co_return log;
}
