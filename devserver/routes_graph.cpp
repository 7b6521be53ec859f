/*
 * Answers two GET routes from the server's seed and keeps no state of its own. A handler resolves
 * the bearer token to an e-mail, checks the query, merges the seed into one member list and
 * renders the selected fields as JSON. The list is rebuilt for each request, so a change to the
 * seed shows in the next reply. Accepted tokens are those held in the seed, where the identity
 * routes store the ones they issue.
 */
#include "dev_server.h"
#include "routes.h"

#include <QSet>

// Microsoft Graph v1.0 stand-in: /me and /users with $select, $filter,
// $expand=manager, $count and $top paging through absolute nextLinks.

QList<DevDirectoryMember> DevDirectorySeed::standardMembers() {
    // An unset mail, department or enabled flag differs from a blank or false one: unset is
    // rendered as JSON null, while x-sofia's blank department goes out as it stands. An empty
    // manager id means no manager.
    auto member = [](const char* id, const char* name, std::optional<QString> mail, const char* upn,
                     std::optional<QString> department, std::optional<bool> enabled, const char* manager) {
        return DevDirectoryMember{QString::fromUtf8(id), QString::fromUtf8(name), std::move(mail),
                                  QString::fromUtf8(upn), std::move(department), enabled,
                                  QString::fromUtf8(manager)};
    };
    const QString pd = QStringLiteral("Pesquisa & Desenvolvimento");
    return {
        member("x-helena", "Helena Castro", QStringLiteral("helena.castro@grupodornell.com.br"),
               "helena.castro@grupodornell.com.br", pd, true, ""),
        // Same department, another company's mail domain.
        member("x-lucas", "Lucas Prado", QStringLiteral("lucas.prado@dornellagro.com.br"),
               "lucas.prado@dornellagro.com.br", pd, true, "x-helena"),
        // No usable address: the area is the department alone.
        member("x-lab", "Laboratório Compartilhado", std::nullopt, "laboratorio@", pd, true, "x-helena"),
        // Disabled, and manager of a seed user.
        member("x-marcos", "Marcos Lima", QStringLiteral("marcos.lima@grupodornell.com.br"),
               "marcos.lima@grupodornell.com.br", QStringLiteral("Recursos Humanos"), false, ""),
        // accountEnabled never set: not listed, so its reports get no approver.
        member("x-otavio", "Otávio Nunes", QStringLiteral("otavio.nunes@grupodornell.com.br"),
               "otavio.nunes@grupodornell.com.br", QStringLiteral("Financeiro"), std::nullopt, ""),
        // Blank department, mixed-case address, manager of the legal team.
        member("x-sofia", "Sofia Ramos", QStringLiteral("Sofia.Ramos@GrupoDornell.com.br"),
               "sofia.ramos@grupodornell.com.br", QStringLiteral("   "), true, ""),
        member("x-renata", "Renata Duarte", QStringLiteral("renata.duarte@grupodornell.com.br"),
               "renata.duarte@grupodornell.com.br", QStringLiteral("Jurídico"), true, "x-sofia"),
        member("x-paulo", "Paulo Gomes", std::nullopt, "paulo.gomes@grupodornell.com.br",
               QStringLiteral("  Jurídico "), true, "x-sofia"),
        member("x-bruno", "Bruno Teixeira", QStringLiteral("bruno.teixeira@grupodornell.com.br"),
               "bruno.teixeira@grupodornell.com.br", QStringLiteral("Tecnologia da Informação"), true,
               "u-thiago.albuquerque"),
        member("x-vitor", "Vitor Campos", QStringLiteral("vitor.campos@grupodornell.com.br"),
               "vitor.campos@grupodornell.com.br", QStringLiteral("Comercial"), false, "x-helena"),
    };
}

namespace {

// Graph's own error shape.
DevResponse graphError(int status, const char* code, const QString& message) {
    Json error = Json::object();
    error["code"] = code;
    error["message"] = json::fromQString(message);
    Json body = Json::object();
    body["error"] = std::move(error);
    return DevResponse::json(body, status);
}

// Seed users come first, then the extra members, and paging offsets count in this order. For seed
// users accountEnabled is not assigned, so the struct's default decides whether they pass the
// filter.
QList<DevDirectoryMember> directory(const DevSeed& seed) {
    QList<DevDirectoryMember> out;
    for (const DevUser& u : seed.users) {
        DevDirectoryMember m;
        // The id is the lower-cased part before the @, so Ana.Reis gives u-ana.reis. Members name
        // seed users in this form, as x-bruno does for his manager, and changing it would break
        // those links.
        m.id = QStringLiteral("u-") + u.email.section(u'@', 0, 0).toLower();
        m.displayName = u.name;
        m.mail = u.email;
        m.userPrincipalName = u.email;
        if (!u.department.isEmpty()) m.department = u.department;
        // Keys of userManagers have to be lower case for this lookup to hit. A missing entry gives
        // an empty id, which means no manager.
        m.managerId = seed.directory.userManagers.value(u.email.toLower());
        out << m;
    }
    out += seed.directory.members;
    return out;
}

const DevDirectoryMember* findById(const QList<DevDirectoryMember>& members, const QString& id) {
    for (const DevDirectoryMember& m : members)
        if (m.id == id) return &m;
    return nullptr;
}

// Query items by their decoded key, whether or not the client encoded "$".
std::optional<QString> param(const DevRequest& r, const QString& key) {
    // The first match wins. A key with an empty value yields an empty string, not nullopt, and
    // callers tell the two apart: an empty $select picks no fields, an absent one picks the
    // defaults.
    for (const auto& [k, v] : r.query.queryItems(QUrl::FullyDecoded))
        if (k == key) return v;
    return std::nullopt;
}

QStringList selectList(const std::optional<QString>& select) {
    if (!select) {
        return {QStringLiteral("id"), QStringLiteral("displayName"), QStringLiteral("mail"),
                QStringLiteral("userPrincipalName")};
    }
    QStringList fields;
    for (const QString& f : select->split(u',', Qt::SkipEmptyParts)) fields << f.trimmed();
    return fields;
}

Json optionalText(const std::optional<QString>& value) {
    return value ? Json(json::fromQString(*value)) : Json();
}

Json render(const DevDirectoryMember& m, const QStringList& fields) {
    Json out = Json::object();
    // An unknown field is not an error: it is echoed with null, so $select=id,jobTitle yields the
    // id and a null jobTitle. Names match by exact case.
    for (const QString& f : fields) {
        const std::string key = json::fromQString(f);
        if (f == QLatin1String("id")) out[key] = json::fromQString(m.id);
        else if (f == QLatin1String("displayName")) out[key] = json::fromQString(m.displayName);
        else if (f == QLatin1String("mail")) out[key] = optionalText(m.mail);
        else if (f == QLatin1String("userPrincipalName")) out[key] = json::fromQString(m.userPrincipalName);
        else if (f == QLatin1String("department")) out[key] = optionalText(m.department);
        else if (f == QLatin1String("accountEnabled"))
            out[key] = m.accountEnabled ? Json(*m.accountEnabled) : Json();
        else out[key] = nullptr;
    }
    return out;
}

// The directory member whose Microsoft access token the request carries.
std::optional<QString> tokenEmail(DevServer& server, const DevRequest& r) {
    const QByteArray auth = r.header("Authorization");
    // The prefix is seven bytes long, hence mid(7) below. A header without it and an unknown token
    // both end as nullopt, which the handlers answer with 401.
    if (!auth.startsWith("Bearer ")) return std::nullopt;
    const QString token = QString::fromUtf8(auth.mid(7)).trimmed();
    const auto it = server.seed().msAccessTokens.constFind(token);
    if (token.isEmpty() || it == server.seed().msAccessTokens.constEnd()) return std::nullopt;
    return *it;
}

DevResponse unauthorized() {
    return graphError(401, "InvalidAuthenticationToken", QStringLiteral("Access token validation failure."));
}

QString listenerBase(DevServer& server, const DevRequest& r) {
    return (r.tls ? server.tlsBaseUrl() : server.baseUrl()).toString();
}

DevResponse me(DevServer& server, DevRequest& r) {
    const std::optional<QString> email = tokenEmail(server, r);
    if (!email) return unauthorized();
    const QList<DevDirectoryMember> members = directory(server.seed());
    for (const DevDirectoryMember& m : members) {
        // Either address may match, ignoring case, and mail is tested first because it can be
        // unset. A known token without a member falls through to the 404.
        if (m.userPrincipalName.compare(*email, Qt::CaseInsensitive) == 0 ||
            (m.mail && m.mail->compare(*email, Qt::CaseInsensitive) == 0)) {
            Json body = render(m, selectList(param(r, QStringLiteral("$select"))));
            body["@odata.context"] = json::fromQString(listenerBase(server, r) + QStringLiteral("/v1.0/$metadata#users/$entity"));
            return DevResponse::json(body);
        }
    }
    return graphError(404, "Request_ResourceNotFound", QStringLiteral("Resource does not exist."));
}

DevResponse users(DevServer& server, DevRequest& r) {
    if (!tokenEmail(server, r)) return unauthorized();
    const bool count = param(r, QStringLiteral("$count")).value_or(QString()) == QLatin1String("true");
    if (count && r.header("ConsistencyLevel").compare("eventual", Qt::CaseInsensitive) != 0) {
        return graphError(400, "Request_BadRequest",
                          QStringLiteral("$count is not supported without the ConsistencyLevel header."));
    }

    const std::optional<QString> filter = param(r, QStringLiteral("$filter"));
    // One filter is understood. Other text, even an empty $filter, gets a 400, since ignoring it
    // would hand back an unfiltered list.
    if (filter && filter->trimmed() != QLatin1String("accountEnabled eq true"))
        return graphError(400, "Request_UnsupportedQuery", QStringLiteral("Unsupported filter."));

    // Unset means no expansion was asked for; an empty list would still add a manager object,
    // holding just its type.
    std::optional<QStringList> managerFields;
    if (const std::optional<QString> expand = param(r, QStringLiteral("$expand"))) {
        static const QString prefix = QStringLiteral("manager($select=");
        if (*expand == QLatin1String("manager")) {
            managerFields = selectList(std::nullopt);
        } else if (expand->startsWith(prefix) && expand->endsWith(u')')) {
            // The inner list is what remains without the 16-character prefix and the closing
            // bracket: manager($select=id,mail) has 24 characters, so 24 - 16 - 1 = 7 are taken,
            // giving id,mail.
            managerFields = selectList(expand->mid(prefix.size(), expand->size() - prefix.size() - 1));
        } else {
            return graphError(400, "BadRequest", QStringLiteral("Unsupported expand."));
        }
    }

    bool ok = true;
    const int top = param(r, QStringLiteral("$top")).value_or(QStringLiteral("100")).toInt(&ok);
    if (!ok || top < 1 || top > 999)
        return graphError(400, "Request_BadRequest", QStringLiteral("Invalid $top."));
    int offset = 0;
    // The token is a plain offset into the filtered list. An offset past the end is accepted and
    // gives an empty page.
    if (const std::optional<QString> skip = param(r, QStringLiteral("$skiptoken"))) {
        offset = skip->toInt(&ok);
        if (!ok || offset < 0) return graphError(400, "Request_BadRequest", QStringLiteral("Invalid skiptoken."));
    }
    // A cap of zero or less means none. With $top=100 and a cap of 2 the page holds at most 2
    // items, so a client has to follow nextLink.
    const int cap = server.seed().directory.maxPageSize;
    const int pageSize = cap > 0 ? std::min(top, cap) : top;

    const QList<DevDirectoryMember> all = directory(server.seed());
    QList<const DevDirectoryMember*> listed;
    // Comparing the optional with true drops both disabled members and those with no flag, such as
    // x-otavio. The pointers stay valid because the full list is const and outlives this one.
    for (const DevDirectoryMember& m : all)
        if (!filter || m.accountEnabled == true) listed << &m;

    const QStringList fields = selectList(param(r, QStringLiteral("$select")));
    Json value = Json::array();
    for (qsizetype i = offset; i < listed.size() && i < offset + pageSize; ++i) {
        const DevDirectoryMember& m = *listed[i];
        Json item = render(m, fields);
        if (managerFields && !m.managerId.isEmpty()) {
            // Managers are looked up in the whole list, not the filtered one, so a disabled
            // manager is still expanded for an enabled report. Without a match the item has no
            // manager key at all.
            if (const DevDirectoryMember* manager = findById(all, m.managerId)) {
                Json expanded = Json::object();
                expanded["@odata.type"] = "#microsoft.graph.user";
                expanded.update(render(*manager, *managerFields));
                item["manager"] = std::move(expanded);
            }
        }
        value.push_back(std::move(item));
    }

    const QString base = listenerBase(server, r);
    Json body = Json::object();
    body["@odata.context"] = json::fromQString(base + QStringLiteral("/v1.0/$metadata#users"));
    if (count) body["@odata.count"] = listed.size();
    body["value"] = std::move(value);
    // With 5 listed and pages of 2, offsets 0 and 2 get a link and offset 4 does not, because 4 +
    // 2 is not below 5. A missing link tells the client to stop.
    if (offset + pageSize < listed.size()) {
        // The request's own query, as the client wrote it, with the next skip token.
        QByteArrayList items;
        for (const QByteArray& item : r.rawQuery.split('&')) {
            // Keys are decoded for the comparison so that %24skiptoken is dropped as well. Left
            // in, the old token would come first, param would return it, and the client would get
            // the same page again.
            if (!item.isEmpty() && QUrl::fromPercentEncoding(item.split('=').first()) != QLatin1String("$skiptoken"))
                items << item;
        }
        items << "$skiptoken=" + QByteArray::number(offset + pageSize);
        body["@odata.nextLink"] =
            json::fromQString(base + QStringLiteral("/v1.0/users?") + QString::fromUtf8(items.join('&')));
    }
    return DevResponse::json(body);
}

}  // namespace

void registerGraphRoutes(DevServer& server) {
    server.route("GET", QStringLiteral("/v1.0/me"), [&server](DevRequest& r) { return me(server, r); });
    server.route("GET", QStringLiteral("/v1.0/users"), [&server](DevRequest& r) { return users(server, r); });
}
