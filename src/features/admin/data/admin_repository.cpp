/*
 * Wraps the administration endpoints in coroutines that send a request through the shared
 * ApiClient, check the shape of the reply and turn it into records or rules. How strict the check
 * is depends on the call: reads that feed an editor throw on a malformed reply, while
 * getAccessRules() swallows every failure. The client is held by reference and must outlive the
 * repository and its running calls.
 */
#include "features/admin/data/admin_repository.h"

#include "core/http/api_client.h"
#include "core/http/path.h"
#include "platform/logging.h"

namespace {

const QString kUnexpectedAnswer = QStringLiteral("O servidor enviou uma resposta em formato inesperado.");

// The list under `key`: absent gives none; present but not a list of objects fails.
const Json& objectList(const Json& body, std::string_view key) {
    // Static because the function returns a reference; a local empty array would be gone by the
    // time the caller loops over it.
    static const Json none = Json::array();
    if (!body.is_object()) throw AppError(kUnexpectedAnswer);
    const Json& list = lenient::member(body, key);
    if (list.is_null()) return none;
    if (!list.is_array()) throw AppError(kUnexpectedAnswer);
    // This refers into `body`, so the caller must keep the reply alive while it uses the list, as
    // searchUsers() does with its local `response`.
    return list;
}

QString userPath(const QString& email, const char* tail) {
    // The e-mail goes through pathSegment() because it is a single segment of the path, with
    // `tail` naming the resource below it.
    return QStringLiteral("/api/dashboard/users/") + pathSegment(email) + QLatin1Char('/') + QLatin1String(tail);
}

}  // namespace

AdminRepository::AdminRepository(ApiClient& api) : m_api(api) {}

QCoro::Task<QList<UserRecord>> AdminRepository::searchUsers(QString query, std::optional<RequestStop> stop) {
    ApiRequestOptions options;
    options.stop = std::move(stop);
    const ApiResponse response = co_await m_api.get(QStringLiteral("/api/dashboard/users"), std::move(options));
    // The query is not sent: the whole list is fetched and filtered here. Both sides are lowered,
    // so "ANA" finds "Mariana", and an empty needle is contained in every string.
    const QString needle = query.toLower();
    QList<UserRecord> users;
    for (const Json& item : objectList(response.data, "users")) {
        // One entry that is not an object fails the whole search, whereas listAdministrators()
        // skips such entries.
        if (!item.is_object()) throw AppError(kUnexpectedAnswer);
        UserRecord user = UserRecord::fromJson(item);
        if (user.email.toLower().contains(needle) || user.name.toLower().contains(needle))
            users.append(std::move(user));
    }
    co_return users;
}

QCoro::Task<bool> AdminRepository::setAdmin(QString email, bool isAdmin) {
    Json body = Json::object();
    body["is_admin"] = isAdmin;
    const ApiResponse response = co_await m_api.put(userPath(email, "admin"), body);
    // The reported value wins over the requested one, so callers should take the result, not their
    // own argument, as the new state.
    if (response.data.is_object() && response.data.contains("is_admin"))
        co_return lenient::isTrue(response.data, "is_admin");
    // An accepted change without a report (empty body, 204, {"ok": true}) made what was asked.
    co_return isAdmin;
}

QCoro::Task<void> AdminRepository::setPermissions(QString email, QStringList keys) {
    Json list = Json::array();
    // An empty `keys` still sends "permissions" as an empty array rather than leaving the field
    // out.
    for (const QString& key : keys) list.push_back(json::fromQString(key));
    Json body = Json::object();
    body["permissions"] = std::move(list);
    co_await m_api.put(userPath(email, "permissions"), body);
}

QCoro::Task<QList<AdminRecord>> AdminRepository::listAdministrators() {
    const ApiResponse response = co_await m_api.get(QStringLiteral("/api/admin/administrators"));
    QList<AdminRecord> admins;
    // A reply that is not an object, or has no "admins", reads as an empty list; only an "admins"
    // of another kind throws.
    if (!response.data.is_object()) co_return admins;
    const Json& list = lenient::member(response.data, "admins");
    if (list.is_null()) co_return admins;
    if (!list.is_array()) throw AppError(kUnexpectedAnswer);
    for (const Json& item : list)
        if (item.is_object()) admins.append(AdminRecord::fromJson(item));
    co_return admins;
}

QCoro::Task<AccessRules> AdminRepository::readAccessRules() {
    const ApiResponse response = co_await m_api.get(QStringLiteral("/api/config/access-rules"));
    if (!response.data.is_object()) throw AppError(kUnexpectedAnswer);
    // A "rules" of another kind (null included) is no table: read as none, a
    // save would delete every stored rule. Without "rules" the reply is the table.
    if (response.data.contains("rules") && !lenient::member(response.data, "rules").is_object()) throw AppError(kUnexpectedAnswer);
    // The whole reply is passed on, with or without the "rules" wrapper, so fromJson() has to
    // accept both forms.
    co_return AccessRules::fromJson(response.data);
}

QCoro::Task<AccessRules> AdminRepository::getAccessRules() {
    try {
        AccessRules rules = co_await readAccessRules();
        co_return rules;
    } catch (const std::exception& e) {
        // Logged at debug level only, as the caller gets no other sign that the empty table stands
        // for a failed read.
        qCDebug(lcHttp).noquote() << "department rules unavailable:" << e.what();
    } catch (...) {
    }
    co_return AccessRules::empty();
}

QCoro::Task<void> AdminRepository::setAccessRules(AccessRules rules) {
    co_await m_api.put(QStringLiteral("/api/config/access-rules"), rules.toJson());
}
