#include "dev_server.h"
#include "routes.h"

#include <QtEndian>

#include <array>

// The document assistant's conversations under "/quendra": history, the
// conversation list, decomposition, questions answered with sources, deletion
// and the export of an answer as a small real .docx.

namespace {

QString localPart(const QString& email) {
    const qsizetype at = email.indexOf(u'@');
    return at < 0 ? email : email.left(at);
}

DevResponse sessionMissing() { return DevResponse::detail(401, QStringLiteral("Sessão inválida ou expirada.")); }

QString sessionEmail(DevServer& server, const DevRequest& r) {
    return server.seed().assistants.quendra.emailForCookie(r.header("Cookie"));
}

DevResponse refusal(int status, const char* erro, const QString& mensagem) {
    Json detail = Json::object();
    detail["erro"] = erro;
    detail["mensagem"] = json::fromQString(mensagem);
    Json body = Json::object();
    body["detail"] = detail;
    return DevResponse::json(body, status);
}

// Answers of the indexed base, chosen by a word of the question.
struct Resposta {
    const char* keyword;
    const char* text;
    bool found;
};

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
    second["filename"] = "N/A";
    second["url"] = "intranet/sgq/FR-031";
    second["snippet"] = "Formulário de registro de calibração.";
    sources.push_back(second);
    return sources;
}

// --- a stored zip: just enough for a .docx that Word opens -------------------

quint32 crc32(const QByteArray& data) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void put16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void put32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>>& files) {
    QByteArray out;
    QByteArray central;
    for (const auto& [name, data] : files) {
        const quint32 offset = quint32(out.size());
        const quint32 crc = crc32(data);
        put32(out, 0x04034b50);
        put16(out, 20);  // version needed
        put16(out, 0);   // flags
        put16(out, 0);   // stored
        put16(out, 0);   // time
        put16(out, 0x21);  // date: 1980-01-01
        put32(out, crc);
        put32(out, quint32(data.size()));
        put32(out, quint32(data.size()));
        put16(out, quint16(name.size()));
        put16(out, 0);
        out += name;
        out += data;

        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, quint32(data.size()));
        put32(central, quint32(data.size()));
        put16(central, quint16(name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central += name;
    }
    const quint32 centralOffset = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(files.size()));
    put16(out, quint16(files.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

QByteArray escapedXml(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

QByteArray docxOf(const QString& pergunta, const QString& resposta) {
    const QByteArray types =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Types xmlns="http:)" "//" R"(schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/word/document.xml" )"
        R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
        R"(</Types>)";
    const QByteArray rels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http:)" "//" R"(schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http:)" "//"
        R"(schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
        R"(</Relationships>)";
    const QByteArray document =
        QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                   R"(<w:document xmlns:w="http:)" "//"
                   R"(schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)") +
        "<w:p><w:r><w:t>" + escapedXml(pergunta) + "</w:t></w:r></w:p>" + "<w:p><w:r><w:t>" +
        escapedXml(resposta) + "</w:t></w:r></w:p>" + "</w:body></w:document>";
    return storedZip({{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {"word/document.xml", document}});
}

Json chatSummary(const DevAssistantChat& chat) {
    Json out = Json::object();
    out["id"] = json::fromQString(chat.id);
    out["title"] = json::fromQString(chat.title);
    out["agent_id"] = "outro";  // the client tags its entries itself
    return out;
}

}  // namespace

void registerQuendraChatRoutes(DevServer& server) {
    server.route("GET", QStringLiteral("/quendra/api/history/{user}/{chat}"), [&server](DevRequest& r) {
        const QString email = sessionEmail(server, r);
        if (email.isEmpty()) return sessionMissing();
        const QString user = r.params.value(QStringLiteral("user"));
        if (user != localPart(email)) return DevResponse::detail(403, QStringLiteral("Usuário divergente da sessão."));
        Json history = Json::array();
        if (const DevAssistantChat* chat =
                server.seed().assistants.quendra.findChat(user, r.params.value(QStringLiteral("chat")))) {
            for (const DevAssistantMessage& m : chat->history) {
                Json entry = Json::object();
                entry["role"] = json::fromQString(m.role);
                // Answers are kept as the back end stores them: an object with the text.
                if (m.role == QLatin1String("bot")) {
                    Json content = Json::object();
                    content["output"] = nullptr;
                    content["text"] = json::fromQString(m.content);
                    entry["content"] = content;
                } else {
                    entry["content"] = json::fromQString(m.content);
                }
                history.push_back(entry);
            }
        }
        Json out = Json::object();
        out["history"] = history;
        return DevResponse::json(out);
    });

    server.route("GET", QStringLiteral("/quendra/api/chats/{user}"), [&server](DevRequest& r) {
        const QString email = sessionEmail(server, r);
        if (email.isEmpty()) return sessionMissing();
        const QString user = r.params.value(QStringLiteral("user"));
        if (user != localPart(email)) return DevResponse::detail(403, QStringLiteral("Usuário divergente da sessão."));
        Json chats = Json::array();
        const QList<DevAssistantChat> list = server.seed().assistants.quendra.chats.value(user);
        for (auto it = list.crbegin(); it != list.crend(); ++it) chats.push_back(chatSummary(*it));
        Json out = Json::object();
        out["chats"] = chats;
        return DevResponse::json(out);
    });

    server.route("POST", QStringLiteral("/quendra/api/decompose"), [&server](DevRequest& r) {
        if (sessionEmail(server, r).isEmpty()) return sessionMissing();
        const QString message = lenient::text(r.json().value_or(Json::object()), "message");
        // Questions that join several asks are split at " e ".
        Json subqueries = Json::array();
        const QStringList parts = message.split(QStringLiteral(" e "), Qt::SkipEmptyParts);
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
        if ((message.trimmed().isEmpty() && !image) || chatId.isEmpty())
            return DevResponse::detail(422, QStringLiteral("Mensagem ou conversa ausente."));

        const Resposta& answer = answerFor(message);
        const QString text = image && message.trimmed().isEmpty()
                                 ? QStringLiteral("A imagem mostra um painel de controle com dois alarmes ativos.")
                                 : QString::fromUtf8(answer.text);
        DevAssistantBackend& quendra = server.seed().assistants.quendra;
        const QString user = localPart(email);
        DevAssistantChat* chat = quendra.findChat(user, chatId);
        if (!chat) {
            quendra.chats[user].append(DevAssistantChat{chatId, message.trimmed().left(40), {}});
            chat = &quendra.chats[user].last();
        }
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

    server.route("DELETE", QStringLiteral("/quendra/api/chat/{user}/{chat}"), [&server](DevRequest& r) {
        const QString email = sessionEmail(server, r);
        if (email.isEmpty()) return sessionMissing();
        const QString user = r.params.value(QStringLiteral("user"));
        if (user != localPart(email)) return DevResponse::detail(403, QStringLiteral("Usuário divergente da sessão."));
        QList<DevAssistantChat>& list = server.seed().assistants.quendra.chats[user];
        const QString chatId = r.params.value(QStringLiteral("chat"));
        if (list.removeIf([&](const DevAssistantChat& c) { return c.id == chatId; }) == 0)
            return DevResponse::detail(404, QStringLiteral("Conversa não encontrada."));
        Json out = Json::object();
        out["ok"] = true;
        return DevResponse::json(out);
    });

    server.route("POST", QStringLiteral("/quendra/api/exportar"), [&server](DevRequest& r) {
        const QString email = sessionEmail(server, r);
        if (email.isEmpty()) return sessionMissing();
        const Json body = r.json().value_or(Json::object());
        const QString pergunta = lenient::text(body, "pergunta");
        const DevAssistantChat* chat =
            server.seed().assistants.quendra.findChat(localPart(email), lenient::text(body, "chat_id"));
        // The answer that followed the question in that conversation.
        std::optional<QString> resposta;
        if (chat) {
            for (qsizetype i = 0; i + 1 < chat->history.size(); ++i)
                if (chat->history[i].role == QLatin1String("user") && chat->history[i].content == pergunta &&
                    chat->history[i + 1].role == QLatin1String("bot"))
                    resposta = chat->history[i + 1].content;
        }
        if (!resposta)
            return refusal(404, "mensagem_nao_encontrada", QStringLiteral("Mensagem não encontrada."));
        if (!answerFor(pergunta).found)
            return refusal(422, "nao_exportavel", QStringLiteral("A mensagem não é exportável."));

        DevResponse out;
        out.body = docxOf(pergunta, *resposta);
        out.contentType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
        out.headers.append(qMakePair(QByteArray("Content-Disposition"),
                                     QByteArray("attachment; filename=\"resposta.docx\"; "
                                                "filename*=UTF-8''Resposta%20%E2%80%94%20calibra%C3%A7%C3%A3o.docx")));
        return out;
    });
}
