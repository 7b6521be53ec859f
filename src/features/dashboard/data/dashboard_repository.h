#pragma once

#include "features/dashboard/data/dashboard_models.h"

#include <QCoro/QCoroTask>

class ApiClient;

// The usage dashboard's four reads. Failures of the client, and answers of
// the wrong shape, reach the caller as AppErrors.
class DashboardRepository {
public:
    explicit DashboardRepository(ApiClient& api);
    virtual ~DashboardRepository() = default;

    virtual QCoro::Task<DashboardSummary> summary();
    virtual QCoro::Task<DashboardDaily> daily(int days);
    virtual QCoro::Task<QList<DashboardUser>> users();
    // The first page only: 50 entries in the back end's order.
    virtual QCoro::Task<QList<ToolLogEntry>> toolsLog();

    static constexpr int kToolsLogLimit = 50;

private:
    ApiClient& m_api;
};
