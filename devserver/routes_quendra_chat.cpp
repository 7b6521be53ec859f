/*
 * Answers questions from a small fixed table and keeps each exchange in the user's conversation.
 * The handlers find the user through the session cookie, and the conversations are kept under the
 * local part of the e-mail. The chat route stores question and answer next to each other; the
 * export finds that pair again by the exact text of the question and asks answerFor once more
 * whether it may be exported. Decomposition stands apart and stores nothing.
 */
#include "assistant_routes.h"
#include "dev_server.h"
#include "docx_sample.h"
#include "routes.h"

// The document assistant's conversations under "/quendra": history, the
// conversation list, decomposition, questions answered with sources, deletion
// and the export of an answer as a small real .docx.

namespace {

using assistant_routes::localPart;
using assistant_routes::sessionMissing;
using assistant_routes::refusal;

QString sessionEmail(DevServer& server, const DevRequest& r) {
    return server.seed().assistants.quendra.emailForCookie(r.header("Cookie"));
}

// Answers of the indexed base, chosen by a word of the question.
struct Resposta {
    const char* keyword;
    const char* text;
    bool found;
};

// The first entry whose keyword occurs in the question wins, so one that mentions both
// "calibração" and "recebimento" gets the calibration answer. The question is put in lower case
// and the keyword read as Latin-1, so keywords must be plain lower-case letters without accents.
// The last entry is the fallback and has to stay last.
const Resposta& answerFor(const QString& question) {
    static const Resposta answers[] = {
        {"calibra", "A calibração dos instrumentos segue o POP-MAN-012: a cada 6 meses, com registro no formulário "
                    "FR-031 e etiqueta de status no equipamento.", true},
        {"recebimento", "No recebimento de matéria-prima, confira o laudo do fornecedor, a integridade da embalagem "
                        "e a temperatura, e registre a inspeção no FR-007.", true},
        {"", "Não encontrei trechos na base indexada do seu departamento sobre esse assunto.", false},
    };
    const QString lower = question.toLower();
    for (const Resposta& a : answers)
        if (lower.contains(QString::fromLatin1(a.keyword))) return a;
    return answers[std::size(answers) - 1];
}

Json sourcesFor(const Resposta& answer) {
    Json sources = Json::array();
    if (!answer.found) return sources;
    Json first = Json::object();
    first["filename"] = "POP-MAN-012 Calibração.pdf";
    first["page"] = 4;
    first["section"] = "Frequência";
    first["score"] = 0.91;
    first["preview"] = "Os instrumentos críticos são calibrados semestralmente…";
    first["modified_at"] = "2024-03-18";
    sources.push_back(first);
    Json second = Json::object();
    // This source has a url and a snippet where the first has page, section, score and preview, so
    // the client meets both shapes.
    second["filename"] = "N/A";
    second["url"] = "intranet/sgq/FR-031";
    second["snippet"] = "Formulário de registro de calibração.";
    sources.push_back(second);
    return sources;
}

// Answers are kept as the back end stores them: an object with the text.
Json encodeMessage(const DevAssistantMessage& m) {
    Json entry = Json::object();
    entry["role"] = json::fromQString(m.role);
    // Only the assistant's messages become objects; a user's stays a plain string, so a reader
    // must check the type of "content".
    if (m.role == QLatin1String("bot")) {
        Json content = Json::object();
        content["output"] = nullptr;
        content["text"] = json::fromQString(m.content);
        entry["content"] = content;
    } else {
        entry["content"] = json::fromQString(m.content);
    }
    return entry;
}

}  // namespace

void registerQuendraChatRoutes(DevServer& server) {
    // The client tags the listed conversations itself.
    assistant_routes::registerConversationRoutes(
        server, {QStringLiteral("/quendra"), &DevAssistantsSeed::quendra, "outro", encodeMessage});

    server.route("POST", QStringLiteral("/quendra/api/decompose"), [&server](DevRequest& r) {
        if (sessionEmail(server, r).isEmpty()) return sessionMissing();
        const QString message = lenient::text(r.json().value_or(Json::object()), "message");
        // Questions that join several asks are split at " e ".
        Json subqueries = Json::array();
        const QStringList parts = message.split(QStringLiteral(" e "), Qt::SkipEmptyParts);
        // A question that does not split answers with an empty list, not with itself: "calibração
        // e recebimento" gives two parts, "calibração" alone gives none.
        if (parts.size() > 1)
            for (const QString& part : parts) subqueries.push_back(json::fromQString(part.trimmed()));
        Json out = Json::object();
        out["subqueries"] = subqueries;
        return DevResponse::json(out);
    });

    server.route("POST", QStringLiteral("/quendra/api/chat"), [&server](DevRequest& r) {
        const QString email = sessionEmail(server, r);
        if (email.isEmpty()) return refusal(401, "sessao_invalida", QStringLiteral("Sessão inválida ou expirada."));
        const Json body = r.json().value_or(Json::object());
        const QString message = lenient::text(body, "message");
        const QString chatId = lenient::text(body, "chat_id");
        const bool image = lenient::has(body, "image");
        // An image may stand in for the text, but the conversation id is needed in either case.
        if ((message.trimmed().isEmpty() && !image) || chatId.isEmpty())
            return DevResponse::detail(422, QStringLiteral("Mensagem ou conversa ausente."));

        const Resposta& answer = answerFor(message);
        // The image counts only when there is no text with it. The answer looked up for such a
        // message is the fallback, so the reply about the image has no sources and is not
        // exportable.
        const QString text = image && message.trimmed().isEmpty()
                                 ? QStringLiteral("A imagem mostra um painel de controle com dois alarmes ativos.")
                                 : QString::fromUtf8(answer.text);
        DevAssistantBackend& quendra = server.seed().assistants.quendra;
        const QString user = localPart(email);
        DevAssistantChat* chat = quendra.findChat(user, chatId);
        if (!chat) {
            // The first message opens the conversation, and its first 40 characters become the
            // title. An image without text leaves the title empty.
            quendra.chats[user].append(DevAssistantChat{chatId, message.trimmed().left(40), {}});
            // Taken after the append, because the pointer must lead to the stored element and not
            // to the temporary one.
            chat = &quendra.chats[user].last();
        }
        // The two entries must stay together and in this order: the export looks for a bot message
        // directly after the question.
        chat->history.append({QStringLiteral("user"), message});
        chat->history.append({QStringLiteral("bot"), text});

        Json out = Json::object();
        out["response"] = json::fromQString(text);
        out["sources"] = sourcesFor(answer);
        out["rag_found"] = answer.found;
        // A search that found nothing is a warning, not an answer to export.
        out["exportavel"] = answer.found;
        return DevResponse::json(out);
    });

    server.route("POST", QStringLiteral("/quendra/api/exportar"), [&server](DevRequest& r) {
        const QString email = sessionEmail(server, r);
        if (email.isEmpty()) return sessionMissing();
        const Json body = r.json().value_or(Json::object());
        const QString pergunta = lenient::text(body, "pergunta");
        // Null for a conversation this user does not have, which ends in the same 404 as a
        // question never asked.
        const DevAssistantChat* chat =
            server.seed().assistants.quendra.findChat(localPart(email), lenient::text(body, "chat_id"));
        // The answer that followed the question in that conversation.
        std::optional<QString> resposta;
        if (chat) {
            // The bound leaves room for the message after i, so an empty history is never read.
            // The loop runs on after a match, so a question asked twice yields its latest answer.
            for (qsizetype i = 0; i + 1 < chat->history.size(); ++i)
                if (chat->history[i].role == QLatin1String("user") && chat->history[i].content == pergunta &&
                    chat->history[i + 1].role == QLatin1String("bot"))
                    resposta = chat->history[i + 1].content;
        }
        if (!resposta)
            return refusal(404, "mensagem_nao_encontrada", QStringLiteral("Mensagem não encontrada."));
        // The history does not keep whether an answer was found, so the table is asked again with
        // the same question. This agrees with the "exportavel" flag the chat route sent.
        if (!answerFor(pergunta).found)
            return refusal(422, "nao_exportavel", QStringLiteral("A mensagem não é exportável."));

        DevResponse out;
        out.body = sampleDocx({pergunta, *resposta});
        out.contentType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
        // Two names are sent: a plain one for clients that do not read the extended form, and a
        // percent-encoded UTF-8 one that can carry accents.
        out.headers.append(qMakePair(QByteArray("Content-Disposition"),
                                     QByteArray("attachment; filename=\"resposta.docx\"; "
                                                "filename*=UTF-8''Resposta%20%E2%80%94%20calibra%C3%A7%C3%A3o.docx")));
        return out;
    });
}
