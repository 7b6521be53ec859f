/*
 * Opens, restores and drops the session with the back end, and sends requests through it.
 * garantirSessao tries the session already open or stored first, and only then fetches Microsoft
 * tokens, which abrirSessao trades for a session token. enviar notes the token each request left
 * with, and tratou401 passes it back to the session, so a refusal is tied to the token that was
 * refused. Restoring and signing in both check the destination before they send a token.
 */
#include "features/quendra/data/repository.h"

#include "core/config/env.h"
#include "core/http/tls_trust.h"
#include "core/http/url_guard.h"
#include "features/assistant_session/assistant_client_setup.h"


using namespace std::chrono_literals;

QuendraRepository::Settings QuendraRepository::Settings::fromEnvironment() {
    Settings s;
    s.baseUrl = Env::quendraApiBaseUrl();
    s.timeouts = assistantTimeouts(500s);
    s.decomposeTimeout = 30s;
    s.extraCaCertificates = CaCertificates::extraTrusted();
    return s;
}

// Members are built in their declared order: m_http reads m_settings, which has taken over the
// argument by then, and m_session takes m_http. Reordering them in the class would use members not
// yet built.
QuendraRepository::QuendraRepository(SecureStore& store, Settings settings)
    : m_settings(std::move(settings)),
      m_http(assistantHttpSettings(m_settings.timeouts, m_settings.extraCaCertificates)),
      m_session(store, m_http, QString::fromLatin1(kTokenKey)) {}

QuendraRepository::~QuendraRepository() = default;

bool QuendraRepository::configurado() const { return !m_settings.baseUrl.trimmed().isEmpty(); }

std::optional<QString> QuendraRepository::detalhe(const ApiResponse& response) {
    const Json& detail = lenient::member(response.data, "detail");
    QString text;
    // A "detail" of any other kind, such as a list, leaves the text empty and gives none, so
    // callers fall back on their own wording. The text is trimmed only for the test and returned
    // as it came.
    if (detail.is_string()) text = lenient::textFormOf(detail);
    else if (detail.is_object() && lenient::has(detail, "mensagem")) text = lenient::textForm(detail, "mensagem");
    // A blank detail says nothing the user could read.
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text;
}

void QuendraRepository::exigirDestinoConfiavel() const {
    if (!UrlGuard::isTrustedBackend(m_settings.baseUrl))
        throw FalhaQuendra(QStringLiteral("destino_nao_confiavel"),
                           QStringLiteral("Backend do Quendra fora do domínio corporativo."));
}

QCoro::Task<QuendraRepository::Response> QuendraRepository::enviar(QByteArray method, QString path,
                                                                   ApiBody body, ApiRequestOptions options) {
    const QUrl url = HttpClient::resolve(m_settings.baseUrl, path, options.query);
    Response reply;
    // The Cookie header is taken as the request leaves, so this is what it carried.
    reply.sessionSent = m_session.token();
    ApiResponse answer = co_await m_http.send(std::move(method), url, std::move(body), std::move(options));
    // Only the ApiResponse part is assigned, so the sessionSent recorded before the wait survives.
    static_cast<ApiResponse&>(reply) = std::move(answer);
    co_return reply;
}

QCoro::Task<bool> QuendraRepository::tratou401(const Response& reply) {
    if (reply.status != 401) co_return false;
    co_await m_session.dropRefused(reply.sessionSent);
    co_return true;
}

QCoro::Task<void> QuendraRepository::abrirSessao(MsTokens tokens) {
    exigirDestinoConfiavel();
    if (!tokens.idToken || tokens.idToken->isEmpty())
        throw FalhaQuendra(QStringLiteral("sem_id_token"),
                           QStringLiteral("O login Microsoft não devolveu o idToken, exigido pelo Quendra. "
                                          "Entre novamente no Tessuro."));
    // Taken before the request is sent and handed to adopt with the token, so it marks when this
    // login began, not when its answer came.
    const AnswerTicket login = m_session.loginTicket();

    Json body = Json::object();
    body["idToken"] = json::fromQString(*tokens.idToken);
    body["accessToken"] = json::fromQString(tokens.accessToken);
    const ApiResponse response = co_await enviar("POST", QStringLiteral("/api/auth/login"), std::move(body));

    if (response.status != 200)
        throw FalhaQuendra(QStringLiteral("login_recusado"),
                           detalhe(response).value_or(QStringLiteral("O Quendra recusou o login.")),
                           response.status);
    // A 200 whose body is not an object counts as having no token and fails below as "sem_sessao".
    const QString token = response.data.is_object() ? lenient::textForm(response.data, "token") : QString();
    if (token.isEmpty())
        throw FalhaQuendra(QStringLiteral("sem_sessao"), QStringLiteral("O Quendra não devolveu a sessão."),
                           response.status);
    co_await m_session.adopt(token, login);
}

QCoro::Task<bool> QuendraRepository::validateStoredToken() {
    const ApiResponse response = co_await enviar("POST", QStringLiteral("/api/auth/validate-token"));
    co_return response.status == 200;
}

QCoro::Task<bool> QuendraRepository::tentarRestaurarSessao() {
    // An open session answers true before the settings are looked at. After that, a blank base URL
    // gives a quiet false, while an untrusted one throws.
    if (m_session.isOpen()) co_return true;
    if (!configurado()) co_return false;
    exigirDestinoConfiavel();
    co_return co_await m_session.restore([this] { return validateStoredToken(); });
}

QCoro::Task<void> QuendraRepository::garantirSessao(TokenFetcher fetchTokens) {
    if (co_await tentarRestaurarSessao()) co_return;
    std::optional<MsTokens> tokens;  // no co_await inside ?: (GCC 12 double-destroys it)
    if (fetchTokens) tokens = co_await fetchTokens();
    // A missing fetcher and one that yields nothing end alike, as "login_cancelado".
    if (!tokens) throw FalhaQuendra(QStringLiteral("login_cancelado"), QStringLiteral("Login Microsoft cancelado."));
    co_await abrirSessao(*tokens);
}

QCoro::Task<void> QuendraRepository::openSession(MsTokens tokens) {
    co_await abrirSessao(std::move(tokens));
}

QCoro::Task<void> QuendraRepository::forgetSession() {
    co_await esquecerSessao();
}

QCoro::Task<void> QuendraRepository::esquecerSessao() {
    co_await m_session.forget();
}
