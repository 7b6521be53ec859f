/*
 * Speaks to two kinds of server through two clients: the group's back end through the ApiClient it
 * is given, and the assistants' webhooks through an HttpClient of its own. The back-end calls
 * build a path or a JSON body, await the answer and hand its data to a reader such as historyFrom.
 * Both webhook calls end in postToWebhook, which checks the address, sends the body and turns
 * failures into texts for the user. The webhook posts share one stop handle, so forgetSession can
 * cancel those under way, put a new handle in place and drop the cookies.
 */
#include "features/conversations/chat_repository.h"

#include "core/http/api_client.h"
#include "core/http/path.h"
#include "core/http/tls_trust.h"
#include "core/http/url_guard.h"

using namespace std::chrono_literals;

namespace {

ApiClientSettings webhookClientSettings(const ChatRepository::Settings& s) {
    ApiClientSettings out;
    out.timeouts = s.webhookTimeouts;
    out.extraCaCertificates = s.extraCaCertificates;
    out.defaultHeaders = {{"Content-Type", "application/json"}};
    return out;
}

Json text(const QString& value) { return Json(json::fromQString(value)); }

}  // namespace

ChatRepository::Settings ChatRepository::Settings::fromEnvironment() {
    // chatReceiveTimeout is not set here and keeps its 190 s from the struct.
    Settings s;
    s.webhookTimeouts.connect = 20s;
    s.webhookTimeouts.receive = 120s;
    s.extraCaCertificates = CaCertificates::extraTrusted();
    return s;
}

// Members are built in the order they are declared, and m_webhook is built from m_settings, so
// m_settings has to stay declared before it.
ChatRepository::ChatRepository(ApiClient& api, Settings settings)
    : m_api(api), m_settings(std::move(settings)), m_webhook(webhookClientSettings(m_settings)) {}

QString ChatRepository::webhookStatusText(int status) {
    return QStringLiteral("O assistente não conseguiu responder agora (código %1). Tente novamente.").arg(status);
}

// Parameters come by value, as in the other coroutines here: a reference could dangle once the
// call is suspended at co_await.
QCoro::Task<AgentReply> ChatRepository::sendMessage(QString chatId, QString email, QString message, QString system,
                                                    QString userName, std::optional<QString> image) {
    Json body = Json::object();
    body["message"] = text(message);
    body["username"] = text(userName);
    body["chat_id"] = text(chatId);
    body["email"] = text(email);
    body["system"] = text(system);
    // Without an image the key is left out, not sent as null.
    if (image) body["image"] = text(*image);

    ApiRequestOptions options;
    // Holds for this one request; the other calls on m_api pass no options.
    options.receiveTimeout = m_settings.chatReceiveTimeout;
    const ApiResponse response = co_await m_api.post(QStringLiteral("/api/chat"), std::move(body), std::move(options));
    co_return AgentReply::fromResponseData(response.data);
}

QList<ChatMessage> ChatRepository::historyFrom(const Json& reply) {
    QList<ChatMessage> messages;
    const Json& history = lenient::array(reply, "history");
    messages.reserve(qsizetype(history.size()));
    // Read once, so all messages of one answer are given the same time.
    const QDateTime now = QDateTime::currentDateTime();
    for (const Json& item : history)
        if (item.is_object()) messages.append(ChatMessage::fromHistory(item, now));
    return messages;
}

QList<ChatSummary> ChatRepository::chatsFrom(const Json& reply) {
    QList<ChatSummary> chats;
    const Json& list = lenient::array(reply, "chats");
    chats.reserve(qsizetype(list.size()));
    // Nothing is skipped here, unlike in historyFrom: an entry that throws fails the whole list.
    for (const Json& item : list) chats.append(ChatSummary::fromJson(item));
    return chats;
}

// Email and id go through pathSegment one at a time and the slash is added between the results, so
// it remains a separator.
QCoro::Task<QList<ChatMessage>> ChatRepository::getHistory(QString email, QString chatId) {
    const ApiResponse response =
        co_await m_api.get(QStringLiteral("/api/history/") + pathSegment(email) + u'/' + pathSegment(chatId));
    co_return historyFrom(response.data);
}

QCoro::Task<QList<ChatSummary>> ChatRepository::listChats(QString email) {
    const ApiResponse response = co_await m_api.get(QStringLiteral("/api/chats/") + pathSegment(email));
    co_return chatsFrom(response.data);
}

// The answer is not looked at; coming back without an exception is all the caller learns.
QCoro::Task<void> ChatRepository::deleteChat(QString email, QString chatId) {
    co_await m_api.del(QStringLiteral("/api/chat/") + pathSegment(email) + u'/' + pathSegment(chatId));
}

// Tool "ping" with id "7" and output "ok" gives "Ferramenta ping (7) — status: " and the status
// name, then "ok" on the next line. A blank line parts two results, and an empty list gives an
// empty text.
QString ChatRepository::resultsAsText(const QList<AgentToolResult>& results) {
    QStringList parts;
    parts.reserve(results.size());
    for (const AgentToolResult& r : results)
        parts << QStringLiteral("Ferramenta ") + r.tool + QStringLiteral(" (") + r.id + QStringLiteral(") — status: ") +
                     toolExitStatusName(r.status) + u'\n' + r.output;
    return parts.join(QStringLiteral("\n\n"));
}

QCoro::Task<AgentReply> ChatRepository::sendToWebhook(QString chatId, std::optional<QString> graphToken,
                                                      QString message, QString email, WebhookAssistant assistant) {
    Json body = Json::object();
    // Webhooks read the question under different names; every one gets it.
    for (const char* key : {"message", "chatInput", "text", "question", "prompt"}) body[key] = text(message);
    body["user"] = text(email);
    body["sessionId"] = text(chatId);
    body["chat_id"] = text(chatId);
    if (assistant.builtInHr && graphToken) body["graph_token"] = text(*graphToken);
    co_return co_await postToWebhook(assistant.webhookUrl, std::move(body));
}

QCoro::Task<AgentReply> ChatRepository::continueWithToolResults(QString chatId, QList<AgentToolResult> results,
                                                                QString email, WebhookAssistant assistant) {
    Json list = Json::array();
    for (const AgentToolResult& r : results) list.push_back(r.toJson());
    Json body = Json::object();
    body["type"] = "tool_results";
    body["tool_results"] = std::move(list);
    // The results travel twice: structured in "tool_results", and as plain text under one of the
    // names sendToWebhook uses for the question.
    body["chatInput"] = text(resultsAsText(results));
    body["user"] = text(email);
    body["sessionId"] = text(chatId);
    body["chat_id"] = text(chatId);
    co_return co_await postToWebhook(assistant.webhookUrl, std::move(body));
}

QCoro::Task<void> ChatRepository::forgetSession() {
    // The order matters: posts under way were given the old handle and are stopped through it,
    // then later posts get a new one. Keeping the stopped handle would cancel them too.
    m_webhookStop.stop();
    m_webhookStop = RequestStop();
    m_webhook.resetCookies();
    // Nothing is awaited; co_return is what makes this function a coroutine.
    co_return;
}

QCoro::Task<AgentReply> ChatRepository::postToWebhook(QString url, Json body) {
    // Before anything leaves: a webhook outside the corporate domain gets nothing.
    if (!UrlGuard::isTrustedBackend(url)) throw AppError(kUntrustedWebhook);

    // Filled only when the post comes back, so it may be read only after the failure flag has been
    // checked.
    std::optional<ApiResponse> response;
    bool failedWithoutAnswer = false;  // no co_await in a catch: remember and throw after it
    try {
        ApiRequestOptions options;
        options.stop = m_webhookStop;
        ApiResponse got = co_await m_webhook.send("POST", QUrl(url), std::move(body), std::move(options));
        response = std::move(got);
    } catch (const ApiError& e) {
        // A cancelled post keeps its own error, so stopping it at a change of person is not
        // reported as a webhook that gave no answer.
        if (e.kind() == ApiError::Kind::Cancelled) throw;
        failedWithoutAnswer = true;
    }
    if (failedWithoutAnswer) throw AppError(kWebhookNoAnswer);
    // 200 to 299 pass. A 302 or a 500 becomes an AppError that carries the code both in its text
    // and as its status.
    if (response->status < 200 || response->status > 299)
        throw AppError(webhookStatusText(response->status), response->status);
    co_return AgentReply::fromResponseData(response->data);
}
