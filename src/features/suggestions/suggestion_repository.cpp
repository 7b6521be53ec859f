/*
 * Each method awaits one HTTP request on the injected ApiClient. The reads turn the JSON answer
 * into app types, and getApproversConfig and listAreas throw an AppError when the answer is not an
 * object. The writes build a JSON body, or send just the path for a delete, and drop the answer's
 * content. Failures of the request itself are not caught here, so they reach whoever awaits the
 * task.
 */
#include "features/suggestions/suggestion_repository.h"

#include "core/http/api_client.h"
#include "core/http/path.h"
#include "platform/app_error.h"
#include "platform/clock.h"

namespace {
const QString kBase = QStringLiteral("/api/suggestions");
const QString kApprovers = QStringLiteral("/api/config/approvers");
const QString kAreasInesperadas = QStringLiteral("A lista de áreas veio em um formato inesperado.");

QString ofId(const QString& id) { return kBase + u'/' + pathSegment(id); }
}  // namespace

SuggestionRepository::SuggestionRepository(ApiClient& api, const Clock& clock) : m_api(api), m_clock(clock) {}

QCoro::Task<QList<Suggestion>> SuggestionRepository::list() {
    const ApiResponse response = co_await m_api.get(kBase);
    QList<Suggestion> out = suggestions::fromListAnswer(response.data, m_clock.now());
    co_return out;
}

QCoro::Task<QStringList> SuggestionRepository::listAreas() {
    const ApiResponse response = co_await m_api.get(kBase + QStringLiteral("/areas"));
    if (!response.data.is_object()) throw AppError(kAreasInesperadas);
    const Json& list = lenient::member(response.data, "areas");
    QStringList out;
    // A null list counts as no areas and gives an empty result; any other value that is not an
    // array is an error.
    if (list.is_null()) co_return out;
    if (!list.is_array()) throw AppError(kAreasInesperadas);
    for (const Json& item : list) out << lenient::textFormOf(item);
    co_return out;
}

// The arguments are taken by value, so the coroutine owns them while it is suspended and the
// caller's own may go away.
QCoro::Task<void> SuggestionRepository::send(QString message, SuggestionCategory category, Json spec,
                                             QString targetArea) {
    Json body = Json::object();
    body["message"] = json::fromQString(message);
    body["category"] = json::fromQString(suggestion_category::apiText(category));
    body["spec"] = std::move(spec);
    body["target_company"] = json::fromQString(targetArea);
    co_await m_api.post(kBase, std::move(body));
}

// Puts just the fields that are set into the body. A field left out is absent, not null, and a
// message changed to an empty text is still sent.
QCoro::Task<void> SuggestionRepository::update(QString id, SuggestionChanges changes) {
    Json body = Json::object();
    if (changes.message) body["message"] = json::fromQString(*changes.message);
    if (changes.estimate) body["estimate"] = *changes.estimate;
    if (changes.status) body["status"] = json::fromQString(SuggestionStatusX::apiText(*changes.status));
    co_await m_api.put(ofId(id), std::move(body));
}

QCoro::Task<void> SuggestionRepository::approve(QString id, bool approved, QString comment, QString stage) {
    Json body = Json::object();
    body["stage"] = json::fromQString(stage);
    // These two words are the values sent on the wire, so they are not to be translated with the
    // interface.
    body["decision"] = approved ? "aprovado" : "recusado";
    body["comment"] = json::fromQString(comment);
    co_await m_api.post(ofId(id) + QStringLiteral("/approve"), std::move(body));
}

QCoro::Task<void> SuggestionRepository::deleteSuggestion(QString id) {
    co_await m_api.del(ofId(id));
}

QCoro::Task<ApproversConfig> SuggestionRepository::getApproversConfig() {
    const ApiResponse response = co_await m_api.get(kApprovers);
    if (!response.data.is_object()) throw AppError(suggestions::kConfigInesperada);
    ApproversConfig config = ApproversConfig::fromJson(response.data);
    co_return config;
}

QCoro::Task<void> SuggestionRepository::setApproversConfig(ApproversConfig config) {
    co_await m_api.put(kApprovers, config.toJson());
}
