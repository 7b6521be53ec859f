/*
 * Registers the history, list and delete routes of an assistant back end, working on whichever
 * seed member the caller points at. A request first passes the session check, which yields the
 * user or a ready refusal, and then reads or changes that user's conversations in the server's
 * live seed. The handlers keep copies of the route settings but hold the server by reference, so
 * it must outlive them.
 */
#include "assistant_routes.h"

namespace assistant_routes {

void registerConversationRoutes(DevServer& server, const ConversationRoutes& routes) {
    // Resolved again on each call, so a handler sees seed changes made after registration.
    auto backend = [&server, member = routes.backend]() -> DevAssistantBackend& {
        return server.seed().assistants.*member;
    };
    // The user named in the path, or the refusal when it is not the session's.
    auto sessionUser = [backend](const DevRequest& r, DevResponse& refused) -> std::optional<QString> {
        const QString email = backend().emailForCookie(r.header("Cookie"));
        if (email.isEmpty()) {
            refused = sessionMissing();
            return std::nullopt;
        }
        const QString user = r.params.value(QStringLiteral("user"));
        if (user != localPart(email)) {
            refused = DevResponse::detail(403, QStringLiteral("Usuário divergente da sessão."));
            return std::nullopt;
        }
        return user;
    };

    server.route("GET", routes.prefix + QStringLiteral("/api/history/{user}/{chat}"),
                 [backend, sessionUser, encode = routes.encodeMessage](DevRequest& r) {
                     DevResponse refused;
                     const std::optional<QString> user = sessionUser(r, refused);
                     if (!user) return refused;
                     Json history = Json::array();
                     // An unknown conversation gives an empty history with status 200, unlike the
                     // delete route's 404.
                     if (const DevAssistantChat* chat = backend().findChat(*user, r.params.value(QStringLiteral("chat"))))
                         for (const DevAssistantMessage& m : chat->history) history.push_back(encode(m));
                     Json out = Json::object();
                     out["history"] = history;
                     return DevResponse::json(out);
                 });

    server.route("GET", routes.prefix + QStringLiteral("/api/chats/{user}"),
                 [backend, sessionUser, tag = routes.agentTag](DevRequest& r) {
                     DevResponse refused;
                     const std::optional<QString> user = sessionUser(r, refused);
                     if (!user) return refused;
                     Json chats = Json::array();
                     // value() adds no entry for a user without conversations; the answer is then
                     // an empty list.
                     const QList<DevAssistantChat> list = backend().chats.value(*user);
                     // The last stored conversation comes first: a, b, c is listed as c, b, a.
                     for (auto it = list.crbegin(); it != list.crend(); ++it) {
                         Json summary = Json::object();
                         summary["id"] = json::fromQString(it->id);
                         summary["title"] = json::fromQString(it->title);
                         summary["agent_id"] = tag;
                         chats.push_back(summary);
                     }
                     Json out = Json::object();
                     out["chats"] = chats;
                     return DevResponse::json(out);
                 });

    server.route("DELETE", routes.prefix + QStringLiteral("/api/chat/{user}/{chat}"),
                 [backend, sessionUser](DevRequest& r) {
                     DevResponse refused;
                     const std::optional<QString> user = sessionUser(r, refused);
                     if (!user) return refused;
                     // A reference, so the removal reaches the seed. A user without an entry gets
                     // an empty list here, and so the 404 below.
                     QList<DevAssistantChat>& list = backend().chats[*user];
                     const QString chatId = r.params.value(QStringLiteral("chat"));
                     if (list.removeIf([&](const DevAssistantChat& c) { return c.id == chatId; }) == 0)
                         return DevResponse::detail(404, QStringLiteral("Conversa não encontrada."));
                     Json out = Json::object();
                     out["ok"] = true;
                     return DevResponse::json(out);
                 });
}

}  // namespace assistant_routes
