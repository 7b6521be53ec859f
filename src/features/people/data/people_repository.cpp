/*
 * Sends the HR and directory requests through the shared ApiClient and turns the answers into
 * plain values. Each call is a coroutine that takes its arguments by value, so they live in its
 * frame while the request is under way. Answers pass through mapOf and listAt, which raise one
 * common AppError when the shape is wrong. Both job listings go through jobsAt, which reads long
 * lists in slices to keep the event loop turning.
 */
#include "features/people/data/people_repository.h"

#include "core/http/api_client.h"
#include "core/http/path.h"
#include "platform/app_error.h"

#include <QCoro/QCoroTimer>

#include <chrono>

namespace {

const QString kUnexpectedAnswer = QStringLiteral("O servidor enviou uma resposta em formato inesperado.");

// Returns its own argument, so the answer must outlive the reference; the callers keep it in a
// named local.
const Json& mapOf(const Json& body) {
    if (!body.is_object()) throw AppError(kUnexpectedAnswer);
    return body;
}

// The list under `key`: missing or null gives none; anything else but a list fails.
const Json& listAt(const Json& map, std::string_view key) {
    // Static, because the function returns a reference that must stay valid after the call.
    static const Json none = Json::array();
    const Json& list = lenient::member(map, key);
    if (list.is_null()) return none;
    if (!list.is_array()) throw AppError(kUnexpectedAnswer);
    return list;
}

// The list under `key`, taken out of `map` so that its items can be freed
// as they are read.
Json takeListAt(Json& map, std::string_view key) {
    const Json& found = listAt(mapOf(map), key);
    // Besides sparing a move, this return keeps the shared `none` of listAt away from the cast
    // below. That object is const, and moving out of it would be undefined behaviour.
    if (found.empty()) return Json::array();
    return std::move(const_cast<Json&>(found));  // a member of `map`, which is ours
}

// Jobs read (and their wire values freed) in one turn of the event loop: a
// history of thousands is read over several turns, each well within a frame.
constexpr int kJobsPerTurn = 250;

// For the id "42" and the tail "retry" this gives "/api/offboarding/jobs/42/retry".
QString jobPath(const QString& id, const char* tail) {
    return QStringLiteral("/api/offboarding/jobs/") + pathSegment(id) + QLatin1Char('/') + QLatin1String(tail);
}

std::string isoDay(const QDate& day) { return day.toString(Qt::ISODate).toStdString(); }

}  // namespace

PeopleRepository::PeopleRepository(ApiClient& api) : m_api(api) {}

QCoro::Task<QList<OffboardingJob>> PeopleRepository::jobsAt(QString path) {
    ApiResponse response = co_await m_api.get(std::move(path));
    // Read once for the whole list, so that jobs without a creation date share one time even when
    // reading takes several turns.
    const QDateTime now = QDateTime::currentDateTime();
    Json list = takeListAt(response.data, "jobs");
    // The list has been moved out by now; this releases the rest of the answer before the long
    // loop.
    response = ApiResponse();
    QList<OffboardingJob> jobs;
    jobs.reserve(qsizetype(list.size()));
    int inTurn = 0;
    for (Json& item : list) {
        // One item of the wrong kind fails the whole listing, and the jobs read so far are
        // dropped.
        if (!item.is_object()) throw AppError(kUnexpectedAnswer);
        jobs << OffboardingJob::fromJson(item, now);
        // Frees the item's values once they are copied into the job, spreading that cost over the
        // turns instead of paying it at the end.
        item = Json();
        if (++inTurn == kJobsPerTurn) {
            inTurn = 0;
            // Even a zero sleep goes through the event loop, so other events are handled here.
            // With 600 jobs it pauses after 250 and after 500. Other code can run meanwhile, which
            // is why the loop works only on locals.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        }
    }
    co_return jobs;
}

QCoro::Task<QList<OffboardingJob>> PeopleRepository::listJobs() {
    auto jobs = co_await jobsAt(QStringLiteral("/api/offboarding/jobs"));
    co_return jobs;
}

QCoro::Task<QList<OffboardingJob>> PeopleRepository::listOnLeave() {
    auto jobs = co_await jobsAt(QStringLiteral("/api/offboarding/on-leave"));
    co_return jobs;
}

QCoro::Task<WorkerStatus> PeopleRepository::workerStatus() {
    const ApiResponse response = co_await m_api.get(QStringLiteral("/api/offboarding/worker-status"));
    co_return WorkerStatus::fromJson(mapOf(response.data));
}

QCoro::Task<BulkResult> PeopleRepository::createBulk(QStringList emails, JobType type, QString reason,
                                                     std::optional<QDate> returnDate,
                                                     std::optional<QDate> startDate, QString forwardTo) {
    Json list = Json::array();
    for (const QString& email : emails) list.push_back(json::fromQString(email));
    Json body = Json::object();
    body["emails"] = std::move(list);
    body["type"] = json::fromQString(JobTypeX::wire(type));
    body["reason"] = json::fromQString(reason);
    // A date that is not given leaves its key out altogether, rather than sending null.
    if (returnDate) body["return_date"] = isoDay(*returnDate);
    if (startDate) body["start_date"] = isoDay(*startDate);
    if (!forwardTo.isEmpty()) body["mail_forward_to"] = json::fromQString(forwardTo);
    const ApiResponse response = co_await m_api.post(QStringLiteral("/api/offboarding/jobs/bulk"), body);
    const Json& map = mapOf(response.data);
    BulkResult result;
    for (const Json& item : listAt(map, "created")) result.created << lenient::textFormOf(item);
    for (const Json& item : listAt(map, "rejected")) {
        // An entry that is no object is passed over here instead of raising a failure, so the
        // caller still learns of the other addresses.
        if (!item.is_object()) continue;
        result.rejected << qMakePair(lenient::textForm(item, "email"), lenient::textForm(item, "reason"));
    }
    co_return result;
}

QCoro::Task<void> PeopleRepository::createJob(QString targetEmail, QString targetName) {
    Json body = Json::object();
    body["target_id"] = "";
    body["target_email"] = json::fromQString(targetEmail);
    body["target_name"] = json::fromQString(targetName);
    // Must match the wire text of JobType::reativacao in the job type table; it is written out
    // here and does not follow a change there.
    body["type"] = "reativacao";
    body["reason"] = "Retorno de afastamento";
    // The answer's content is not used: a failure reaches the caller only as an exception.
    co_await m_api.post(QStringLiteral("/api/offboarding/jobs"), body);
}

QCoro::Task<void> PeopleRepository::postpone(QString id, QDate returnDate) {
    Json body = Json::object();
    body["return_date"] = isoDay(returnDate);
    co_await m_api.post(jobPath(id, "postpone"), body);
}

QCoro::Task<void> PeopleRepository::setAutoReactivation(QString id, bool cancelled) {
    Json body = Json::object();
    body["cancelled"] = cancelled;
    co_await m_api.post(jobPath(id, "auto-reactivation"), body);
}

QCoro::Task<QStringList> PeopleRepository::retryJob(QString id) {
    const ApiResponse response = co_await m_api.post(jobPath(id, "retry"));
    QStringList names;
    // An answer without a job object is accepted and gives no names, so an empty list does not
    // mean that the retry was refused. A "job" of another kind does raise a failure.
    if (!response.data.is_object()) co_return names;
    const Json& job = lenient::member(response.data, "job");
    if (job.is_null()) co_return names;
    if (!job.is_object()) throw AppError(kUnexpectedAnswer);
    for (const Json& item : listAt(job, "only_steps")) names << lenient::textFormOf(item);
    co_return names;
}

QCoro::Task<QList<DirectoryUser>> PeopleRepository::searchUsers(QString query) {
    ApiRequestOptions options;
    options.query = {{QStringLiteral("q"), query}};
    const ApiResponse response = co_await m_api.get(QStringLiteral("/api/directory/users"), std::move(options));
    QList<DirectoryUser> users;
    // The loop walks a reference into `response`, which therefore has to be a named local and not
    // a temporary.
    for (const Json& item : listAt(mapOf(response.data), "users")) {
        if (!item.is_object()) throw AppError(kUnexpectedAnswer);
        users << DirectoryUser::fromJson(item);
    }
    co_return users;
}
