/*
 * Answers the requests about users' rights, administrators and department rules by reading and
 * changing the seed held by the server. Each route is wrapped by guarded, which looks up the
 * caller on every request and refuses with 401 or 403 before the handler runs. The changing
 * handlers check the whole request before they write, so a refused one leaves the seed as it was.
 * Administrator status has two sources, the flag on the user and the configured list, and this
 * code can change only the flag.
 */
#include "dev_server.h"
#include "routes.h"

// The back end's rights administration: users with their right keys,
// administrators and the department rules.

namespace {

struct Caller {
    QString email;
    bool isAdmin = false;
};

// The user of the request's back-end session; nullopt without one.
// Until the sign-in routes keep sessions, any non-empty Bearer token passes as an administrator.
std::optional<Caller> sessionCaller(DevServer& server, const DevRequest& r) {
    const DevSeed& seed = server.seed();
    const QString email = seed.sessionEmail(r);
    if (email.isEmpty()) return std::nullopt;
    // May be null: a session's address need not have a user record, and such a caller can still be
    // an administrator through the configured list.
    const DevUser* user = seed.findUser(email);
    bool isAdmin = user && user->isAdmin;
    // The loop can only raise the flag, so a configured address counts as administrator even when
    // its user record says otherwise.
    for (const QString& configured : seed.admin.configuredAdmins)
        if (configured.compare(email, Qt::CaseInsensitive) == 0) isAdmin = true;
    return Caller{email, isAdmin};
}

DevResponse notSignedIn() { return DevResponse::detail(401, QStringLiteral("Sessão inválida ou expirada.")); }
DevResponse notAdmin() { return DevResponse::detail(403, QStringLiteral("Acesso restrito a administradores.")); }

// Returns a pointer into the seed's own list so that callers can edit the user in place. It is
// valid only while that list is not resized. The given address is trimmed and compared without
// regard to case; null means no match.
DevUser* findUser(DevServer& server, const QString& email) {
    for (DevUser& u : server.seed().users)
        if (u.email.compare(email.trimmed(), Qt::CaseInsensitive) == 0) return &u;
    return nullptr;
}

bool isConfiguredAdmin(const DevSeed& seed, const QString& email) {
    return seed.admin.configuredAdmins.contains(email.trimmed(), Qt::CaseInsensitive);
}

Json stringArray(const QStringList& list) {
    Json out = Json::array();
    for (const QString& s : list) out.push_back(json::fromQString(s));
    return out;
}

DevResponse listUsers(DevServer& server) {
    Json users = Json::array();
    for (const DevUser& u : server.seed().users) {
        Json item = Json::object();
        item["email"] = json::fromQString(u.email);
        item["display_name"] = json::fromQString(u.name);
        item["dept"] = json::fromQString(u.department);
        item["permissions"] = stringArray(u.permissions);
        // Both sources count, so the list agrees with what sessionCaller would decide for that
        // user.
        item["is_admin"] = u.isAdmin || isConfiguredAdmin(server.seed(), u.email);
        // The usage the dashboard shows beside the rights.
        const DevUsage usage = server.seed().dashboard.usage.value(u.email.toLower());
        item["company"] = json::fromQString(usage.company);
        item["last_seen"] = json::fromQString(usage.lastSeen);
        item["message_count"] = usage.messages;
        item["conversation_count"] = usage.conversations;
        item["login_count"] = usage.logins;
        item["systems_used"] = stringArray(usage.systems);
        users.push_back(std::move(item));
    }
    Json body = Json::object();
    body["users"] = std::move(users);
    return DevResponse::json(body);
}

DevResponse setAdmin(DevServer& server, DevRequest& r) {
    const QString email = r.params.value(QStringLiteral("email"));
    const std::optional<Json> body = r.json();
    // Only a real JSON boolean passes; 1 or "true" gets a 422, which keeps a malformed request
    // from being read as a demotion.
    if (!body || !lenient::member(*body, "is_admin").is_boolean())
        return DevResponse::detail(422, QStringLiteral("Campo is_admin obrigatório."));
    const bool promote = lenient::isTrue(*body, "is_admin");
    DevUser* user = findUser(server, email);
    if (!user) return DevResponse::detail(404, QStringLiteral("Usuário não encontrado."));
    // Clearing the flag would have no effect for a configured address, since the list alone makes
    // it an administrator; the request is refused instead of seeming to work. Promoting such a
    // user is allowed.
    if (!promote && isConfiguredAdmin(server.seed(), email))
        return DevResponse::detail(403, QStringLiteral("Administrador definido no servidor não pode ser removido."));
    user->isAdmin = promote;
    Json out = Json::object();
    out["email"] = json::fromQString(user->email);
    out["is_admin"] = promote || isConfiguredAdmin(server.seed(), email);
    return DevResponse::json(out);
}

DevResponse setPermissions(DevServer& server, DevRequest& r) {
    const QString email = r.params.value(QStringLiteral("email"));
    const std::optional<Json> body = r.json();
    // Without a readable body the lookup runs on a null value, finds no array and ends in the same
    // 422 as a missing field.
    const Json& list = body ? lenient::member(*body, "permissions") : lenient::member(Json(), "permissions");
    if (!list.is_array())
        return DevResponse::detail(422, QStringLiteral("Campo permissions obrigatório."));
    // Collected apart from the user, so a list such as ["a", 1] is refused at its second item
    // without storing the first.
    QStringList keys;
    for (const Json& item : list) {
        if (!item.is_string()) return DevResponse::detail(422, QStringLiteral("Permissões devem ser textos."));
        keys << json::toQString(item.get<std::string>());
    }
    DevUser* user = findUser(server, email);
    if (!user) return DevResponse::detail(404, QStringLiteral("Usuário não encontrado."));
    // Replaces the old rights instead of adding to them; an empty list takes them all away. The
    // keys are stored as sent, with no check against known ones.
    user->permissions = keys;
    Json out = Json::object();
    out["email"] = json::fromQString(user->email);
    out["permissions"] = stringArray(keys);
    return DevResponse::json(out);
}

DevResponse listAdministrators(DevServer& server) {
    const DevSeed& seed = server.seed();
    Json admins = Json::array();
    // Configured addresses come first and are marked as not removable, matching the refusal in
    // setAdmin. Without a user record the name is empty and logged_in is false.
    for (const QString& email : seed.admin.configuredAdmins) {
        const DevUser* user = seed.findUser(email);
        Json item = Json::object();
        item["email"] = json::fromQString(email);
        item["display_name"] = json::fromQString(user ? user->name : QString());
        item["source"] = "servidor";
        item["removable"] = false;
        item["logged_in"] = user != nullptr;
        admins.push_back(std::move(item));
    }
    for (const DevUser& u : seed.users) {
        // Skips users already listed by the first loop, so an address with both sources appears
        // once, as "servidor".
        if (!u.isAdmin || isConfiguredAdmin(seed, u.email)) continue;
        Json item = Json::object();
        item["email"] = json::fromQString(u.email);
        item["display_name"] = json::fromQString(u.name);
        item["source"] = "app";
        item["removable"] = true;
        item["logged_in"] = true;
        admins.push_back(std::move(item));
    }
    Json body = Json::object();
    body["admins"] = std::move(admins);
    return DevResponse::json(body);
}

// Shared by the reading route and setAccessRules, so a change is answered in the same form as a
// later read.
Json rulesBody(const DevSeed& seed) {
    Json rules = Json::object();
    for (const auto& [key, departments] : seed.admin.accessRules)
        rules[json::fromQString(key)] = stringArray(departments);
    Json body = Json::object();
    body["rules"] = std::move(rules);
    return body;
}

DevResponse setAccessRules(DevServer& server, DevRequest& r) {
    const std::optional<Json> body = r.json();
    const Json& rules = body ? lenient::member(*body, "rules") : lenient::member(Json(), "rules");
    if (!rules.is_object()) return DevResponse::detail(422, QStringLiteral("Campo rules obrigatório."));
    // Filled completely before the seed is touched; one bad rule among several leaves the earlier
    // rules in force.
    QList<QPair<QString, QStringList>> stored;
    for (auto it = rules.begin(); it != rules.end(); ++it) {
        if (!it.value().is_array())
            return DevResponse::detail(422, QStringLiteral("Cada regra deve ser uma lista de departamentos."));
        QStringList departments;
        for (const Json& d : it.value()) {
            if (!d.is_string()) return DevResponse::detail(422, QStringLiteral("Departamentos devem ser textos."));
            departments << json::toQString(d.get<std::string>());
        }
        stored.append({json::toQString(it.key()), departments});
    }
    // The new set replaces the old one as a whole. A key missing from the request is gone
    // afterwards, and an empty object clears every rule.
    server.seed().admin.accessRules = stored;
    return DevResponse::json(rulesBody(server.seed()));
}

// Wraps a handler: a session for every call, an administrator for changes
// and for the list of users with their rights.
DevServer::Handler guarded(DevServer& server, bool adminOnly, std::function<DevResponse(DevRequest&)> handler) {
    // The lambda keeps a reference to the server, which must outlive its routes, and owns the
    // handler. The session is looked up when a request arrives, not at registration, so a changed
    // administrator flag applies from the next request.
    return [&server, adminOnly, handler = std::move(handler)](DevRequest& r) {
        const std::optional<Caller> caller = sessionCaller(server, r);
        // Comes before the administrator check, which reads the caller and would have nothing to
        // read without a session.
        if (!caller) return notSignedIn();
        if (adminOnly && !caller->isAdmin) return notAdmin();
        return handler(r);
    };
}

}  // namespace

void registerAdminRoutes(DevServer& server) {
    server.route("GET", QStringLiteral("/api/dashboard/users"),
                 guarded(server, true, [&server](DevRequest&) { return listUsers(server); }));
    // The name in braces is the key under which setAdmin and setPermissions read the address from
    // r.params; the two must stay the same.
    server.route("PUT", QStringLiteral("/api/dashboard/users/{email}/admin"),
                 guarded(server, true, [&server](DevRequest& r) { return setAdmin(server, r); }));
    server.route("PUT", QStringLiteral("/api/dashboard/users/{email}/permissions"),
                 guarded(server, true, [&server](DevRequest& r) { return setPermissions(server, r); }));
    server.route("GET", QStringLiteral("/api/admin/administrators"),
                 guarded(server, false, [&server](DevRequest&) { return listAdministrators(server); }));
    server.route("GET", QStringLiteral("/api/config/access-rules"),
                 guarded(server, false, [&server](DevRequest&) { return DevResponse::json(rulesBody(server.seed())); }));
    server.route("PUT", QStringLiteral("/api/config/access-rules"),
                 guarded(server, true, [&server](DevRequest& r) { return setAccessRules(server, r); }));
}
