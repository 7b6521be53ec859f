/*
 * Answers questions from a fixed list of replies, with sessions and conversations kept in the
 * server's seed. Login exchanges a known access token for a session, whose cookie the other routes
 * here turn back into an e-mail; its localPart is the user name under which chats are stored. A
 * question gets the first reply whose keyword it contains, and both sides are added to the chat's
 * history. A shared helper adds the conversation routes over the same back end.
 */
#include "assistant_routes.h"
#include "dev_server.h"
#include "routes.h"

// The regulatory assistant's back end under "/selka": Microsoft sign-in into a
// "session_token" cookie, sub-query decomposition, canned answers with their
// sources, and each user's conversations in memory.

namespace {

using assistant_routes::localPart;
using assistant_routes::sessionMissing;

struct CannedAnswer {
    const char* keyword;  // matched in the lower-cased question; empty matches all
    const char* text;
    QList<QPair<const char*, int>> sources;  // file, page (0: no page)
};

// The order is part of the logic: a question holding both "rotul" and "registro" gets the
// labelling reply, and the entry with the empty keyword must stay last or it would hide those
// after it. The list is static, so pointers to its entries remain valid.
const QList<CannedAnswer>& cannedAnswers() {
    static const QList<CannedAnswer> answers = {
        {"rotul",
         "A rotulagem nutricional de alimentos embalados segue a RDC nº 429/2020 e a IN nº 75/2020: "
         "a tabela de informação nutricional e a rotulagem nutricional frontal são obrigatórias.",
         {{"RDC_429_2020.pdf", 4}, {"IN_75_2020.pdf", 2}}},
        {"registro",
         "O registro de medicamentos é regido pela RDC nº 753/2022, que pede a documentação técnica de "
         "qualidade, eficácia e segurança do produto antes da comercialização.",
         {{"RDC_753_2022.pdf", 7}, {"Guia_Registro_Medicamentos.pdf", 0}}},
        {"",
         "Encontrei referências sobre o tema na base regulatória. Para uma resposta mais precisa, "
         "informe o produto e a categoria regulatória.",
         {{"Guia_Regulatorio_Dornell.pdf", 1}}},
    };
    return answers;
}

// The session's e-mail, or empty when the request carries no live session.
QString sessionEmail(DevServer& server, const DevRequest& r) {
    return server.seed().assistants.selka.emailForCookie(r.header("Cookie"));
}

// The shared conversation routes receive this as their message encoder, so it fixes the JSON shape
// of a stored message.
Json encodeMessage(const DevAssistantMessage& m) {
    Json entry = Json::object();
    entry["role"] = json::fromQString(m.role);
    entry["content"] = json::fromQString(m.content);
    return entry;
}

}  // namespace

void registerSelkaRoutes(DevServer& server) {
    server.route("POST", QStringLiteral("/selka/api/auth/login"), [&server](DevRequest& r) {
        const Json body = r.json().value_or(Json::object());
        const QString accessToken = lenient::text(body, "accessToken");
        // An unknown token yields an empty e-mail, so the same 401 covers a missing and an unknown
        // token.
        const QString email = server.seed().msAccessTokens.value(accessToken);
        if (accessToken.isEmpty() || email.isEmpty())
            return DevResponse::detail(401, QStringLiteral("Token Microsoft inválido ou expirado."));

        DevAssistantBackend& selka = server.seed().assistants.selka;
        // The counter keeps tokens distinct, "selka-sessao-1" and then "selka-sessao-2", and a new
        // login leaves the user's earlier sessions in place.
        const QString token = QStringLiteral("selka-sessao-%1").arg(++selka.issued);
        selka.sessions.insert(token, email);

        Json out = Json::object();
        out["token"] = json::fromQString(token);
        out["username"] = json::fromQString(localPart(email));
        DevResponse response = DevResponse::json(out);
        // The browser returns this cookie only for paths under /selka, and HttpOnly hides it from
        // scripts, though the body carries the same token.
        response.headers.append({"Set-Cookie", "session_token=" + token.toUtf8() + "; Path=/selka; HttpOnly"});
        return response;
    });

    server.route("POST", QStringLiteral("/selka/api/auth/validate-token"), [&server](DevRequest& r) {
        const QString email = sessionEmail(server, r);
        if (email.isEmpty()) return sessionMissing();
        Json out = Json::object();
        out["valid"] = true;
        out["username"] = json::fromQString(localPart(email));
        return DevResponse::json(out);
    });

    server.route("POST", QStringLiteral("/selka/api/decompose"), [&server](DevRequest& r) {
        if (sessionEmail(server, r).isEmpty()) return sessionMissing();
        const QString message = lenient::text(r.json().value_or(Json::object()), "message");
        // Questions that join several asks are split at " e ".
        Json subqueries = Json::array();
        // Only the exact lower-case " e " splits: "validade e teor" gives two sub-queries, while a
        // question with a single part gives an empty list, not itself.
        const QStringList parts = message.split(QStringLiteral(" e "), Qt::SkipEmptyParts);
        if (parts.size() > 1)
            for (const QString& part : parts) subqueries.push_back(json::fromQString(part.trimmed()));
        Json out = Json::object();
        out["subqueries"] = subqueries;
        return DevResponse::json(out);
    });

    server.route("POST", QStringLiteral("/selka/api/chat"), [&server](DevRequest& r) {
        const QString email = sessionEmail(server, r);
        if (email.isEmpty()) return sessionMissing();
        const Json body = r.json().value_or(Json::object());
        const QString message = lenient::text(body, "message");
        const QString chatId = lenient::text(body, "chat_id");
        const QString user = lenient::text(body, "username");
        if (message.trimmed().isEmpty() || chatId.isEmpty())
            return DevResponse::detail(422, QStringLiteral("Mensagem ou conversa ausente."));
        // The client must send the name that login and validate-token return, because it is also
        // the key under which the chat is stored.
        if (user != localPart(email)) return DevResponse::detail(403, QStringLiteral("Usuário divergente da sessão."));

        const QString question = message.toLower();
        const CannedAnswer* answer = &cannedAnswers().constLast();
        for (const CannedAnswer& candidate : cannedAnswers()) {
            if (question.contains(QString::fromUtf8(candidate.keyword))) {
                answer = &candidate;
                break;
            }
        }

        DevAssistantBackend& selka = server.seed().assistants.selka;
        DevAssistantChat* chat = selka.findChat(user, chatId);
        // The first message opens the chat, and its first 40 characters after trimming are kept
        // with the id. The pointer is taken after the append, so that the history goes into the
        // stored chat and not into a temporary.
        if (!chat) {
            selka.chats[user].append(DevAssistantChat{chatId, message.trimmed().left(40), {}});
            chat = &selka.chats[user].last();
        }
        const QString text = QString::fromUtf8(answer->text);
        chat->history.append({QStringLiteral("user"), message});
        chat->history.append({QStringLiteral("bot"), text});

        Json out = Json::object();
        out["response"] = json::fromQString(text);
        out["sources"] = Json::array();
        for (const auto& [file, page] : answer->sources) {
            Json source = Json::object();
            source["filename"] = file;
            if (page > 0) source["page"] = page;
            out["sources"].push_back(source);
        }
        return DevResponse::json(out);
    });

    // The member pointer names the same back end that login and chat write to, so the shared
    // routes work on those sessions and conversations.
    assistant_routes::registerConversationRoutes(
        server, {QStringLiteral("/selka"), &DevAssistantsSeed::selka, "selka", encodeMessage});
}
