/*
 * Exchanges a Microsoft access token listed in the seed for a session of the assistant, and lets
 * the client check that session later. Login stores the new token with its e-mail and hands it out
 * both in the body and as a cookie; validation finds the e-mail again from the Cookie header. The
 * conversation routes are registered from here too, so one call sets up the whole prefix.
 */
#include "assistant_routes.h"
#include "dev_server.h"
#include "routes.h"

// The document assistant's back end under "/quendra": Microsoft sign-in (id
// and access token) into a "session_token" cookie, and its validation; the
// conversations are in routes_quendra_chat.cpp.

namespace {

using assistant_routes::refusal;

}  // namespace

void registerQuendraRoutes(DevServer& server) {
    server.route("POST", QStringLiteral("/quendra/api/auth/login"), [&server](DevRequest& r) {
        // An unreadable body counts as an empty object and so ends in the 400 below.
        const Json body = r.json().value_or(Json::object());
        if (lenient::text(body, "idToken").isEmpty())
            return refusal(400, "sem_id_token", QStringLiteral("O idToken da Microsoft é obrigatório."));
        const QString accessToken = lenient::text(body, "accessToken");
        // The access token alone decides who signs in; the idToken only has to be present.
        const QString email = server.seed().msAccessTokens.value(accessToken);
        if (accessToken.isEmpty() || email.isEmpty())
            return refusal(401, "token_invalido", QStringLiteral("Token Microsoft inválido ou expirado."));

        DevAssistantBackend& quendra = server.seed().assistants.quendra;
        // The counter gives each login a token of its own, so a second login does not replace the
        // first session.
        const QString token = QStringLiteral("quendra-sessao-%1").arg(++quendra.issued);
        quendra.sessions.insert(token, email);

        Json out = Json::object();
        out["token"] = json::fromQString(token);
        out["email"] = json::fromQString(email);
        DevResponse response = DevResponse::json(out);
        response.headers.append({"Set-Cookie", "session_token=" + token.toUtf8() + "; Path=/quendra; HttpOnly"});
        return response;
    });

    server.route("POST", QStringLiteral("/quendra/api/auth/validate-token"), [&server](DevRequest& r) {
        const QString email = server.seed().assistants.quendra.emailForCookie(r.header("Cookie"));
        if (email.isEmpty()) return refusal(401, "sessao_invalida", QStringLiteral("Sessão inválida ou expirada."));
        Json out = Json::object();
        out["valid"] = true;
        out["email"] = json::fromQString(email);
        return DevResponse::json(out);
    });

    registerQuendraChatRoutes(server);
}
