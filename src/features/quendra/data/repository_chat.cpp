/*
 * Carries out the chat calls: reading, listing and deleting conversations, splitting a question
 * into sub-queries, asking it and exporting its answer. Apart from decompor, each call awaits
 * enviar, lets tratou401 handle a 401 before judging other statuses, and then returns its result
 * or throws FalhaQuendra. decompor turns every failure into an empty list, and its result has the
 * form perguntar takes as subconsultas. Histories and answers are requested as bytes and must pass
 * through decodeChosenMembers before their members are read.
 */
#include "features/quendra/data/repository.h"

#include "core/http/chosen_answer.h"
#include "core/http/path.h"
#include "features/assistant_session/assistant_client_setup.h"
#include "features/quendra/data/reading.h"

namespace {

const QString kSessionExpired = QStringLiteral("sessao_expirada");

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// A message's content as text: an object gives its "output", "text" or
// "response", the first that is present.
QString contentText(const Json& content) {
    if (content.is_null()) return {};
    if (content.is_string()) return json::toQString(content.get_ref<const std::string&>());
    if (content.is_object()) {
        // The order of the keys ranks them: {"text": "a", "output": "b"} gives "b". An object with
        // none of the three gives an empty text.
        for (const char* key : {"output", "text", "response"})
            if (lenient::has(content, key)) return lenient::textForm(content, key);
        return {};
    }
    return lenient::textFormOf(content);
}

// The prefix must bring its own closing slash, because the user key is joined straight to it.
QString userPath(const char* prefix, const QString& email) {
    return QString::fromLatin1(prefix) + pathSegment(assistantUserKey(email));
}

}  // namespace

QCoro::Task<QList<ChatMessage>> QuendraRepository::historico(QString email, QString chatId) {
    ApiRequestOptions options;
    options.asBytes = true;
    Response response =
        co_await enviar("GET", userPath("/api/history/", email) + u'/' + pathSegment(chatId), {}, std::move(options));
    // This has to run before "history" is read from the data. A further member read in the loop
    // below must also be let through by keptInHistory.
    decodeChosenMembers(response, quendra_reading::keptInHistory);
    if (co_await tratou401(response))
        throw FalhaQuendra(kSessionExpired, QStringLiteral("Sessão do Quendra expirada."), 401);
    if (response.status != 200)
        throw FalhaQuendra(QStringLiteral("historico_indisponivel"),
                           QStringLiteral("Não foi possível carregar esta conversa."), response.status);
    QList<ChatMessage> out;
    const Json& history = quendra_reading::list(response.data, "history");
    out.reserve(qsizetype(history.size()));
    // No time is read from the entries, so every message of the history carries the moment of this
    // reading.
    const QDateTime now = QDateTime::currentDateTime();
    for (const Json& entry : history) {
        if (!entry.is_object()) continue;
        // Read in place: copying each entry to rewrite its content cost a deep copy per message.
        const Json& role = lenient::member(entry, "role");
        // Anything but the exact text "bot", a missing or non-text role included, makes the
        // message the user's.
        const bool bot = role.is_string() && role.get_ref<const std::string&>() == "bot";
        out << ChatMessage(bot ? ChatRole::agent : ChatRole::user, contentText(lenient::member(entry, "content")), now);
    }
    co_return out;
}

QCoro::Task<QList<ChatSummary>> QuendraRepository::listarConversas(QString email) {
    const Response response = co_await enviar("GET", userPath("/api/chats/", email));
    if (co_await tratou401(response))
        throw FalhaQuendra(kSessionExpired, QStringLiteral("Sessão do Quendra expirada."), 401);
    // Not the list: an empty one would make the conversations look gone.
    if (response.status != 200)
        throw FalhaQuendra(QStringLiteral("conversas_indisponiveis"),
                           QStringLiteral("Não foi possível carregar a lista de conversas."), response.status);
    QList<ChatSummary> out;
    for (const Json& entry : quendra_reading::list(response.data, "chats")) {
        if (!entry.is_object()) continue;
        // The response is const, so the tag goes on a copy. An "agent_id" sent by the server is
        // overwritten.
        Json tagged = entry;
        tagged["agent_id"] = "quendra";
        out << ChatSummary::fromJson(tagged);
    }
    co_return out;
}

QCoro::Task<QStringList> QuendraRepository::decompor(QString pergunta) {
    QStringList out;
    // Code points, so a question of emoji is not counted twice.
    if (pergunta.trimmed().toUcs4().size() < 40) co_return out;
    Json body = Json::object();
    // Trimming serves only the length test; the question is sent as typed. Twenty emoji outside
    // the basic plane take 40 UTF-16 units but count as 20 code points, so they never get this
    // far.
    body["message"] = json::fromQString(pergunta);
    ApiRequestOptions options;
    // Replaces the client's long wait for an answer on this request alone: 30 s instead of 500 s
    // with the settings of fromEnvironment.
    options.receiveTimeout = m_settings.decomposeTimeout;
    // The wait and the reading both sit inside the try, so a transport failure, a cancellation or
    // a throw halfway through the list ends in the same empty result.
    try {
        const Response response =
            co_await enviar("POST", QStringLiteral("/api/decompose"), std::move(body), std::move(options));
        // A 401 is not passed to tratou401 here, so it yields no sub-queries and this call leaves
        // the session as it was.
        if (response.status == 200 && response.data.is_object()) {
            const Json& subqueries = lenient::member(response.data, "subqueries");
            if (subqueries.is_array())
                for (const Json& s : subqueries) out << lenient::textFormOf(s);
        }
    } catch (...) {
        // The question goes without sub-queries; this step never reports.
        out.clear();
    }
    co_return out;
}

QCoro::Task<RespostaQuendra> QuendraRepository::perguntar(RequestStop stop, QString chatId,
                                                          std::optional<QString> imagem, QString pergunta,
                                                          QStringList subconsultas) {
    Json body = Json::object();
    body["message"] = json::fromQString(pergunta);
    body["chat_id"] = json::fromQString(chatId);
    if (imagem) body["image"] = json::fromQString(*imagem);
    // Without sub-queries the member is left out of the body, not sent as an empty list.
    if (!subconsultas.isEmpty()) {
        Json list = Json::array();
        for (const QString& s : subconsultas) list.push_back(json::fromQString(s));
        body["subqueries"] = std::move(list);
    }
    ApiRequestOptions options;
    options.stop = std::move(stop);
    options.asBytes = true;
    Response response = co_await enviar("POST", QStringLiteral("/api/chat"), std::move(body), std::move(options));
    // Both detalhe and RespostaQuendra::fromJson read the decoded data, so this comes before them,
    // and a new member either one needs must be let through by keptInAnswer.
    decodeChosenMembers(response, quendra_reading::keptInAnswer);
    if (co_await tratou401(response))
        throw FalhaQuendra(kSessionExpired,
                           QStringLiteral("Sessão do Quendra expirada — envie a mensagem de novo para reautenticar."),
                           401);
    if (response.status != 200) {
        // A 503 without a readable detail becomes the code "erro_503" with the text "O Quendra
        // respondeu 503."
        const QString status = QString::number(response.status);
        throw FalhaQuendra(QStringLiteral("erro_") + status,
                           detalhe(response).value_or(QStringLiteral("O Quendra respondeu ") + status + u'.'),
                           response.status);
    }
    co_return RespostaQuendra::fromJson(response.data);
}

QCoro::Task<void> QuendraRepository::apagarConversa(QString email, QString chatId) {
    const Response response =
        co_await enviar("DELETE", userPath("/api/chat/", email) + u'/' + pathSegment(chatId));
    if (co_await tratou401(response))
        throw FalhaQuendra(kSessionExpired, QStringLiteral("Sessão do Quendra expirada."), 401);
    if (!isSuccess(response.status) && response.status != 404)
        throw FalhaQuendra(QStringLiteral("erro_") + QString::number(response.status),
                           QStringLiteral("Não foi possível apagar a conversa agora."), response.status);
}

FalhaQuendra QuendraRepository::falhaDaExportacao(const ApiResponse& response) {
    // The export is requested as bytes, so the error codes are searched for in the raw body
    // instead of a decoded member. They are plain ASCII, which reads the same as Latin-1.
    const QString text = QString::fromLatin1(response.body);
    if (text.contains(QLatin1String("nao_exportavel")))
        return FalhaQuendra(QStringLiteral("nao_exportavel"),
                            QStringLiteral("Esta mensagem é um aviso de falha da busca, não uma resposta."),
                            response.status);
    if (text.contains(QLatin1String("mensagem_nao_encontrada")))
        return FalhaQuendra(QStringLiteral("mensagem_nao_encontrada"),
                            QStringLiteral("Esta resposta não está mais disponível para exportação. "
                                           "A retenção é de 90 dias."),
                            response.status);
    // Tested after the codes: a 404 that names "mensagem_nao_encontrada" is about the message, and
    // only a 404 naming neither code is taken as a missing route.
    if (response.status == 404)
        return FalhaQuendra(QStringLiteral("rota_ausente"),
                            QStringLiteral("A exportação não está disponível neste servidor. Avise a TI: a versão "
                                           "publicada é anterior a esta função."),
                            404);
    return FalhaQuendra(QStringLiteral("erro_") + QString::number(response.status),
                        QStringLiteral("Não foi possível gerar o documento agora."), response.status);
}

QCoro::Task<QString> QuendraRepository::exportarResposta(QString chatId, QString pergunta, DownloadsTarget target) {
    Json body = Json::object();
    body["chat_id"] = json::fromQString(chatId);
    body["pergunta"] = json::fromQString(pergunta);
    ApiRequestOptions options;
    // The document is needed as raw bytes, and falhaDaExportacao searches the same body when the
    // export is refused.
    options.asBytes = true;
    const Response response =
        co_await enviar("POST", QStringLiteral("/api/exportar"), std::move(body), std::move(options));
    if (co_await tratou401(response))
        throw FalhaQuendra(kSessionExpired, QStringLiteral("Sessão do Quendra expirada."), 401);
    if (response.status != 200) throw falhaDaExportacao(response);
    // A 200 alone does not prove a document came. The empty and format checks run before saving,
    // so a reply failing either leaves no file behind.
    if (response.body.isEmpty())
        throw FalhaQuendra(QStringLiteral("vazio"), QStringLiteral("O servidor devolveu um documento vazio."), 200);
    if (!quendra_files::isDocx(response.body))
        throw FalhaQuendra(QStringLiteral("nao_docx"), quendra_files::kNotADocument, 200);
    // The server's file name is used when nomeDoAnexo finds one in the header; otherwise the file
    // is called "resposta.docx".
    const QString nome = quendra_files::nomeDoAnexo(QString::fromUtf8(response.header("content-disposition")))
                             .value_or(QStringLiteral("resposta.docx"));
    co_return quendra_files::salvarEmDownloads(target, nome, response.body);
}
