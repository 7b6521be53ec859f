/*
 * Trades a seeded Microsoft access token for a session token and resolves that token on later
 * requests. The sessions map in the seed joins the calls: login inserts into it, sessionEmail
 * reads it and logout removes from it. An empty e-mail from sessionEmail stands for "not signed
 * in", which the other route files test for as well.
 */
#include "dev_server.h"
#include "routes.h"

#include <QUuid>

// The group back end's sign-in and session calls.

QString DevSeed::sessionEmail(const DevRequest& request) const {
    // The prefix is matched by case, and 7 is its length. A missing header, another scheme and an
    // unknown token all give an empty e-mail.
    const QByteArray auth = request.header("Authorization");
    if (!auth.startsWith("Bearer ")) return {};
    return sessions.value(QString::fromUtf8(auth.mid(7)).trimmed());
}

namespace {
Json userJson(const DevSeed& seed, const QString& email) {
    Json user = Json::object();
    user["email"] = json::fromQString(email);
    // Without a user record the e-mail doubles as the display name.
    const DevUser* known = seed.findUser(email);
    user["display_name"] = json::fromQString(known ? known->name : email);
    return user;
}
}  // namespace

void registerAuthRoutes(DevServer& server) {
    server.route("POST", QStringLiteral("/api/auth/login"), [&server](DevRequest& r) {
        const auto body = r.json();
        const QString accessToken = body ? lenient::text(*body, "accessToken") : QString();
        DevSeed& seed = server.seed();
        const QString email = seed.msAccessTokens.value(accessToken);
        // The empty token is refused by itself, whatever the seed's map may hold under an empty
        // key.
        if (accessToken.isEmpty() || email.isEmpty())
            return DevResponse::detail(401, QStringLiteral("Token da Microsoft inválido ou expirado."));
        // Each login gets its own token and leaves earlier sessions of the same user valid.
        const QString token = QStringLiteral("tessuro-dev-") + QUuid::createUuid().toString(QUuid::Id128);
        seed.sessions.insert(token, email);
        Json out = Json::object();
        out["token"] = json::fromQString(token);
        out["user"] = userJson(seed, email);
        return DevResponse::json(out);
    });

    server.route("POST", QStringLiteral("/api/auth/validate-token"), [&server](DevRequest& r) {
        const QString email = server.seed().sessionEmail(r);
        if (email.isEmpty()) return DevResponse::detail(401, QStringLiteral("Sessão inválida."));
        return DevResponse::json(userJson(server.seed(), email));
    });

    server.route("GET", QStringLiteral("/api/auth/me"), [&server](DevRequest& r) {
        const QString email = server.seed().sessionEmail(r);
        if (email.isEmpty()) return DevResponse::detail(401, QStringLiteral("Sessão inválida."));
        Json out = Json::object();
        const DevUser* user = server.seed().findUser(email);
        // A session whose e-mail has no user record still answers 200, with no rights and an empty
        // permission list.
        out["is_admin"] = user && user->isAdmin;
        out["permissions"] = Json::array();
        if (user)
            for (const QString& key : user->permissions) out["permissions"].push_back(json::fromQString(key));
        out["voz_disponivel"] = user && user->vozDisponivel;
        return DevResponse::json(out);
    });

    server.route("POST", QStringLiteral("/api/auth/logout"), [&server](DevRequest& r) {
        const QByteArray auth = r.header("Authorization");
        // Cut and trimmed as in sessionEmail, so the same key is removed that was looked up.
        // Without a session it still answers ok, and repeating it does no harm.
        if (auth.startsWith("Bearer ")) server.seed().sessions.remove(QString::fromUtf8(auth.mid(7)).trimmed());
        return DevResponse::json(Json{{"ok", true}});
    });
}
