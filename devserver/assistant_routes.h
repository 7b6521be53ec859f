#pragma once

#include "dev_server.h"

// Pieces the assistants' own back ends (regulatory, document) answer alike.
namespace assistant_routes {

// The user part of an e-mail, which names the user in these back ends' paths.
inline QString localPart(const QString& email) {
    const qsizetype at = email.indexOf(u'@');
    return at < 0 ? email : email.left(at);
}

inline DevResponse sessionMissing() {
    return DevResponse::detail(401, QStringLiteral("Sessão inválida ou expirada."));
}

// {"detail": {"erro": …, "mensagem": …}}, the document back end's refusals.
inline DevResponse refusal(int status, const char* erro, const QString& mensagem) {
    Json detail = Json::object();
    detail["erro"] = erro;
    detail["mensagem"] = json::fromQString(mensagem);
    Json body = Json::object();
    body["detail"] = detail;
    return DevResponse::json(body, status);
}

// What the two back ends encode their own way in the routes they share.
struct ConversationRoutes {
    QString prefix;                               // "/selka", "/quendra"
    DevAssistantBackend DevAssistantsSeed::*backend;
    const char* agentTag;                         // "agent_id" of a conversation in the list
    Json (*encodeMessage)(const DevAssistantMessage&);
};

// GET {prefix}/api/history/{user}/{chat}, GET {prefix}/api/chats/{user} and
// DELETE {prefix}/api/chat/{user}/{chat}, each for the session's own user.
void registerConversationRoutes(DevServer& server, const ConversationRoutes& routes);

}  // namespace assistant_routes
