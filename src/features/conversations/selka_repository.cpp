/*
 * Signs in to one assistant back end over HTTP and exchanges chat messages, history and
 * conversation lists with it as coroutines. A session is first restored from the stored token, and
 * a login request follows only when that fails. Requests pass through send(), which hands back
 * whatever status came, or through call(), which turns a status outside 2xx into an exception. A
 * question takes two posts, one to split it and one to answer it, and the first may fail without
 * harm. The HTTP client and the session object are shared by these steps, so the state can change
 * at each co_await.
 */
#include "features/conversations/selka_repository.h"

#include "core/config/env.h"
#include "core/http/path.h"
#include "core/http/tls_trust.h"
#include "core/http/url_guard.h"
#include "features/assistant_session/assistant_client_setup.h"
#include "platform/app_error.h"

#include <QSet>

using namespace std::chrono_literals;

namespace {

// Texts of the AppErrors thrown below. kExpired belongs to a 401 on the chat post; kBadReply to a
// 2xx reply whose body is not a JSON object.
const QString kUntrusted = QStringLiteral("Backend do Selka não confiável (fora do domínio corporativo).");
const QString kNoSession = QStringLiteral("O SelkaAR não devolveu a sessão.");
const QString kCancelled = QStringLiteral("Login Microsoft cancelado.");
const QString kExpired =
    QStringLiteral("Sessão do Selka expirada — envie a mensagem novamente para reautenticar.");
const QString kBadReply = QStringLiteral("O SelkaAR devolveu uma resposta inválida.");
const QString kGivenUp = QStringLiteral("Conversa encerrada.");

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// The answer text followed by the consulted files, each listed once.
QString withSources(QString text, const Json& sources) {
    // Duplicates are judged by the finished line, not the file name: "a.pdf" page 3 listed twice
    // gives one "• a.pdf (pág. 3)", while page 4 of the same file adds a second line. Order of
    // first appearance is kept.
    QStringList lines;
    QSet<QString> seen;
    bool anySource = false;
    if (sources.is_array()) {
        for (const Json& source : sources) {
            // Entries that are not objects do not count as sources, so a list holding nothing else
            // leaves the text without a heading.
            if (!source.is_object()) continue;
            anySource = true;
            QString line = QStringLiteral("• ") + lenient::textForm(source, "filename");
            const QString page = lenient::textForm(source, "page");
            if (!page.isEmpty()) line += QStringLiteral(" (pág. ") + page + u')';
            if (seen.contains(line)) continue;
            seen.insert(line);
            lines << line;
        }
    }
    if (!anySource) return text;
    return text + QStringLiteral("\n\n📄 Fontes consultadas:\n") + lines.join(u'\n');
}

}  // namespace

// decomposeTimeout is not set here and keeps its member default of 25000 ms.
SelkaRepository::Settings SelkaRepository::Settings::fromEnvironment() {
    Settings s;
    s.baseUrl = Env::selkaApiBaseUrl();
    s.timeouts = assistantTimeouts(190s);
    s.extraCaCertificates = CaCertificates::extraTrusted();
    return s;
}

// Members are built in declaration order: m_http reads the already moved-in m_settings, and
// m_session is given m_http. Reordering them in the class would use them before they exist.
SelkaRepository::SelkaRepository(SecureStore& store, Settings settings)
    : m_settings(std::move(settings)),
      m_http(assistantHttpSettings(m_settings.timeouts, m_settings.extraCaCertificates)),
      m_session(store, m_http, QString::fromLatin1(kTokenKey)) {}

SelkaRepository::~SelkaRepository() = default;

// Called ahead of the login request and of restoring a stored token, so neither starts when the
// check refuses the base URL.
void SelkaRepository::requireTrustedBackend() const {
    if (!UrlGuard::isTrustedBackend(m_settings.baseUrl)) throw AppError(kUntrusted);
}

// Arguments are taken by value because the coroutine may outlive the caller's temporaries. Callers
// encode variable parts of the path beforehand.
QCoro::Task<ApiResponse> SelkaRepository::send(QByteArray method, QString path, ApiBody body,
                                               ApiRequestOptions options) {
    const QUrl url = HttpClient::resolve(m_settings.baseUrl, path);
    co_return co_await m_http.send(std::move(method), url, std::move(body), std::move(options));
}

QCoro::Task<ApiResponse> SelkaRepository::call(QByteArray method, QString path, ApiBody body,
                                               ApiRequestOptions options) {
    ApiResponse response = co_await send(std::move(method), std::move(path), std::move(body), std::move(options));
    if (!isSuccess(response.status)) throw HttpClient::statusError(std::move(response));
    co_return response;
}

QCoro::Task<void> SelkaRepository::openSession(MsTokens tokens) {
    co_await primeSession(tokens.accessToken);
}

QCoro::Task<void> SelkaRepository::primeSession(QString accessToken) {
    requireTrustedBackend();
    // Taken before the request suspends, so the ticket passed to adopt() with the token dates from
    // before the login went out.
    const AnswerTicket login = m_session.loginTicket();

    Json body = Json::object();
    body["accessToken"] = json::fromQString(accessToken);
    const ApiResponse response = co_await call("POST", QStringLiteral("/api/auth/login"), std::move(body));

    // A body that is not an object ends like a missing token: as an empty string, hence
    // kNoSession.
    const QString token = response.data.is_object() ? lenient::textForm(response.data, "token") : QString();
    if (token.isEmpty()) throw AppError(kNoSession);
    co_await m_session.adopt(token, login);
}

QCoro::Task<bool> SelkaRepository::validateStoredToken() {
    // Uses send() rather than call(), so a refused token yields false instead of an exception; a
    // failure thrown by send() itself still reaches the caller.
    const ApiResponse response = co_await send("POST", QStringLiteral("/api/auth/validate-token"));
    co_return isSuccess(response.status);
}

QCoro::Task<bool> SelkaRepository::tryRestoreSession() {
    if (m_session.isOpen()) co_return true;
    requireTrustedBackend();
    // The lambda captures this, so the repository must outlive the running coroutine.
    co_return co_await m_session.restore([this] { return validateStoredToken(); });
}

QCoro::Task<void> SelkaRepository::ensureSession(AccessTokenSource accessToken) {
    if (co_await tryRestoreSession()) co_return;
    std::optional<QString> token;  // no co_await inside ?: (GCC 12 double-destroys it)
    if (accessToken) token = co_await accessToken();
    // Reached both when no source was given and when the source yielded nothing. An empty string
    // inside the optional still goes on to the login.
    if (!token) throw AppError(kCancelled);
    co_await primeSession(*token);
}

QCoro::Task<Json> SelkaRepository::decompose(QString message) {
    Json body = Json::object();
    body["message"] = json::fromQString(message);
    ApiRequestOptions options;
    options.receiveTimeout = m_settings.decomposeTimeout;
    Json subqueries = Json::array();
    try {
        const ApiResponse response =
            co_await send("POST", QStringLiteral("/api/decompose"), std::move(body), std::move(options));
        const Json& found = lenient::member(response.data, "subqueries");
        // Copied, because the response ends with the try block. Any other status or shape leaves
        // the empty array, which sendMessage omits from its request.
        if (isSuccess(response.status) && found.is_array()) subqueries = found;
    } catch (...) {
        // The chat works without sub-queries; this step never reports.
    }
    co_return subqueries;
}

QCoro::Task<AgentReply> SelkaRepository::sendMessage(QString chatId, QString email, QString message,
                                                     std::function<bool()> stillWanted) {
    const Json subqueries = co_await decompose(message);
    // The splitting may outlast the screen, the exchange or the sign-in.
    if (stillWanted && !stillWanted()) throw AppError(kGivenUp);

    Json body = Json::object();
    body["message"] = json::fromQString(message);
    body["username"] = json::fromQString(assistantUserKey(email));
    body["chat_id"] = json::fromQString(chatId);
    body["email"] = json::fromQString(email);
    if (!subqueries.empty()) body["subqueries"] = subqueries;

    // Read before the post suspends, so that dropRefused() is told which token was current when
    // the question went out, even if another sign-in replaces it meanwhile.
    const std::optional<QString> sent = m_session.token();
    ApiResponse response = co_await send("POST", QStringLiteral("/api/chat"), std::move(body));
    // Must come before the general status check, which would throw first and leave the refused
    // session in place. The question is not posted again here.
    if (response.status == 401) {
        co_await m_session.dropRefused(sent);
        throw AppError(kExpired, 401);
    }
    if (!isSuccess(response.status)) throw HttpClient::statusError(std::move(response));
    if (!response.data.is_object()) throw AppError(kBadReply, response.status);

    // Trimmed before the sources are added, so exactly one blank line separates the answer from
    // their heading.
    const QString text = lenient::textForm(response.data, "response").trimmed();
    co_return AgentReply{withSources(text, lenient::member(response.data, "sources")), {}};
}

QCoro::Task<QList<ChatMessage>> SelkaRepository::getHistory(QString email, QString chatId) {
    // User key and chat id are encoded separately; only the slash between them is meant as a
    // separator.
    const QString path = QStringLiteral("/api/history/") + pathSegment(assistantUserKey(email)) + u'/' + pathSegment(chatId);
    const ApiResponse response = co_await call("GET", path);
    QList<ChatMessage> out;
    for (const Json& entry : lenient::array(response.data, "history")) {
        if (entry.is_object()) out << ChatMessage::fromHistory(entry);
    }
    co_return out;
}

QCoro::Task<QList<ChatSummary>> SelkaRepository::listChats(QString email) {
    const ApiResponse response = co_await call("GET", QStringLiteral("/api/chats/") + pathSegment(assistantUserKey(email)));
    QList<ChatSummary> out;
    for (const Json& entry : lenient::array(response.data, "chats")) {
        ChatSummary summary = ChatSummary::fromJson(entry);
        // Set after parsing, so it replaces any agent id fromJson may have filled in.
        summary.agentId = QStringLiteral("selka");
        out << summary;
    }
    co_return out;
}

QCoro::Task<QList<ChatSummary>> SelkaRepository::listChatsSilent(QString email) {
    QList<ChatSummary> out;
    try {
        // Restoring never asks for an access token, so this call cannot start a sign-in; without a
        // usable session the list stays empty.
        if (co_await tryRestoreSession()) out = co_await listChats(std::move(email));
    } catch (...) {
        out.clear();
    }
    co_return out;
}

QCoro::Task<void> SelkaRepository::deleteChat(QString email, QString chatId) {
    const QString path = QStringLiteral("/api/chat/") + pathSegment(assistantUserKey(email)) + u'/' + pathSegment(chatId);
    // The reply body is ignored; a status outside 2xx still throws, so returning normally means
    // the back end accepted the deletion.
    co_await call("DELETE", path);
}

QCoro::Task<void> SelkaRepository::forgetSession() {
    co_await m_session.forget();
}
