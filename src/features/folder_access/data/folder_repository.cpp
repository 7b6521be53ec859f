/*
 * Carries the folder-access calls over the shared HTTP client as coroutines. The two reads hand
 * the answer to a worker that parses it, and the writes post a JSON body built from their
 * arguments, or none for a revocation. No state is kept between calls and nothing is caught here,
 * so an exception from the client or the parser reaches whoever awaits.
 */
#include "features/folder_access/data/folder_repository.h"

#include "core/http/api_client.h"
#include "core/http/path.h"
#include "core/http/read_on_worker.h"
#include "platform/clock.h"

namespace {

const QString kRequests = QStringLiteral("/api/folder-access/requests");

// Both calls on a single request, decide and revoke, get their address here, so the id goes
// through pathSegment in one place.
QString ofId(const QString& id) { return kRequests + u'/' + pathSegment(id); }

}  // namespace

FolderRepository::FolderRepository(ApiClient& api, const Clock& clock) : m_api(api), m_clock(clock) {}

// A thousand requests with their logs take frames to read and to free: both
// happen on a worker, which owns the answer; the clock is read here.
QCoro::Task<FolderRequestsBundle> FolderRepository::listRequests() {
    ApiResponse response = co_await m_api.get(kRequests);
    // `now` is copied into the closure, so the worker never touches the clock; it becomes the
    // creation time of a request without a readable one.
    auto read = [now = m_clock.now()](const ApiResponse& answer) {
        return folder_access::bundleFromJson(answer.data, now);
    };
    FolderRequestsBundle bundle = co_await readOnWorker(std::move(response), std::move(read));
    co_return bundle;
}

QCoro::Task<QList<FolderRequest>> FolderRepository::listGranted() {
    ApiResponse response = co_await m_api.get(QStringLiteral("/api/folder-access/granted"));
    auto read = [now = m_clock.now()](const ApiResponse& answer) {
        return folder_access::grantedFromJson(answer.data, now);
    };
    QList<FolderRequest> granted = co_await readOnWorker(std::move(response), std::move(read));
    co_return granted;
}

QCoro::Task<void> FolderRepository::createRequest(QString area, QString folderPath, QString justification,
                                                  FolderPermission permission, QString requesterName) {
    Json body = Json::object();
    body["folder_path"] = json::fromQString(folderPath);
    // The wire text, "escrita", and not the label "Escrita" that the screen shows.
    body["permission"] = json::fromQString(FolderPermissionX::apiText(permission));
    body["area"] = json::fromQString(area);
    body["justification"] = json::fromQString(justification);
    body["requester_name"] = json::fromQString(requesterName);
    co_await m_api.post(kRequests, std::move(body));
}

QCoro::Task<void> FolderRepository::decide(QString id, bool approved, QString comment) {
    const QString path = ofId(id) + QStringLiteral("/decision");
    Json body = Json::object();
    body["approved"] = approved;
    body["comment"] = json::fromQString(comment);
    co_await m_api.post(path, std::move(body));
}

QCoro::Task<void> FolderRepository::revoke(QString id) {
    const QString path = ofId(id) + QStringLiteral("/revoke");
    co_await m_api.post(path);
}
