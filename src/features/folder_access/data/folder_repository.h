#pragma once

#include "features/folder_access/data/folder_request.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class ApiClient;
class Clock;

// The one client of the back end's folder-access endpoints. Every failure
// passes to the caller; replies to writes are not read.
class FolderRepository {
public:
    FolderRepository(ApiClient& api, const Clock& clock);

    QCoro::Task<FolderRequestsBundle> listRequests();
    QCoro::Task<QList<FolderRequest>> listGranted();
    // {"folder_path", "permission", "area", "justification", "requester_name"}, in that order.
    QCoro::Task<void> createRequest(QString area, QString folderPath, QString justification,
                                    FolderPermission permission, QString requesterName);
    // {"approved", "comment"}, in that order.
    QCoro::Task<void> decide(QString id, bool approved, QString comment);
    // Without a body.
    QCoro::Task<void> revoke(QString id);

private:
    ApiClient& m_api;
    const Clock& m_clock;
};
