/*
 * Fetches the dashboard's four answers over HTTP and turns each into typed records. Every call is
 * a coroutine that awaits the client and then parses: the summary and the daily series are read in
 * the coroutine itself, while the two lists go through readOnWorker. An exception thrown by a
 * reader ends the coroutine and reaches whoever awaits its task.
 */
#include "features/dashboard/dashboard_repository.h"

#include "core/async/on_worker.h"
#include "core/http/api_client.h"

namespace {

// Thousands of users, each with a year of days, or a long tool log: read,
// and the answer freed, on a worker rather than the window's thread.
template <typename Read>
auto readOnWorker(ApiResponse response, Read read) -> QCoro::Task<std::invoke_result_t<Read&, const Json&>> {
    auto work = [response = std::move(response), read]() mutable {
        // Moving the answer into a local makes it die as the work returns, so a large Json tree is
        // freed there and not later with the closure. This move out of the capture is also why the
        // lambda is mutable.
        const ApiResponse answer = std::move(response);
        return read(answer.data);
    };
    auto records = co_await onWorker(std::move(work));
    co_return records;
}

}  // namespace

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
    QList<DashboardUser> users = co_await readOnWorker(std::move(response), &dashboard::usersFromJson);
    co_return users;
}

QCoro::Task<QList<ToolLogEntry>> DashboardRepository::toolsLog() {
    ApiRequestOptions options;
    options.query = {{QStringLiteral("offset"), QStringLiteral("0")},
                     {QStringLiteral("limit"), QString::number(kToolsLogLimit)}};
    ApiResponse response = co_await m_api.get(QStringLiteral("/api/dashboard/tools-log"), options);
    QList<ToolLogEntry> log = co_await readOnWorker(std::move(response), &dashboard::toolsLogFromJson);
    co_return log;
}
