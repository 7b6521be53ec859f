/*
 * Speaks HTTP to the document assistant's back end and keeps one session in three places that must
 * agree: the token in memory, the client's Cookie header and the copy in the secure store. A
 * session is restored from the store or opened with Microsoft tokens, and ends with a 401 or when
 * it is forgotten. These operations suspend, so two counters tell a resumed coroutine that its
 * work is out of date: m_geracao moves when the session is forgotten, m_serieDoToken whenever the
 * token in memory is set or dropped.
 */
#include "features/quendra/quendra_repository.h"

#include "core/config/env.h"
#include "core/http/tls_trust.h"
#include "core/http/url_guard.h"
#include "platform/secure_store.h"

#include <QNetworkCookieJar>

using namespace std::chrono_literals;

namespace {

// Holds what stays fixed for the client's life; the Cookie header comes and goes with the session,
// so usarToken sets it later.
ApiClientSettings httpSettings(const QuendraRepository::Settings& s) {
    ApiClientSettings out;
    out.timeouts = s.timeouts;
    out.extraCaCertificates = s.extraCaCertificates;
    out.defaultHeaders = {{"Content-Type", "application/json"}};
    return out;
}

}  // namespace

QuendraRepository::Settings QuendraRepository::Settings::fromEnvironment() {
    Settings s;
    s.baseUrl = Env::quendraApiBaseUrl();
    s.timeouts.connect = 15s;
    s.timeouts.receive = 500s;
    // No limit of its own on sending: a large upload may take as long as an answer.
    s.timeouts.send = s.timeouts.receive;
    s.extraCaCertificates = extraTrustedCertificates();
    return s;
}

// m_http reads m_settings, not the parameter that was moved from, so m_settings has to be declared
// before it in the class: members are initialised in declaration order.
QuendraRepository::QuendraRepository(SecureStore& store, Settings settings)
    : m_store(store), m_settings(std::move(settings)), m_http(httpSettings(m_settings)) {}

QuendraRepository::~QuendraRepository() = default;

bool QuendraRepository::configurado() const { return !m_settings.baseUrl.trimmed().isEmpty(); }

QString QuendraRepository::chaveDoUsuario(const QString& email) {
    const qsizetype at = email.indexOf(u'@');
    return at < 0 ? email : email.left(at);
}

// A detail of another shape, such as a list, a number or an object without "mensagem", leaves the
// text empty and gives nothing; abrirSessao then puts its own sentence in its place.
std::optional<QString> QuendraRepository::detalhe(const ApiResponse& response) {
    const Json& detail = lenient::member(response.data, "detail");
    QString text;
    if (detail.is_string()) text = lenient::textFormOf(detail);
    else if (detail.is_object() && lenient::has(detail, "mensagem")) text = lenient::textForm(detail, "mensagem");
    // A blank detail says nothing the user could read.
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text;
}

// abrirSessao and tentarRestaurarSessao call this before a token is sent or read from the store.
void QuendraRepository::exigirDestinoConfiavel() const {
    if (!UrlGuard::isTrustedBackend(m_settings.baseUrl))
        throw FalhaQuendra(QStringLiteral("destino_nao_confiavel"),
                           QStringLiteral("Backend do Quendra fora do domínio corporativo."));
}

// Token, counter and header change with no wait in between, so enviar can record m_token as what
// its request carried. The counter moves even when the same token is set again.
void QuendraRepository::usarToken(const QString& token) {
    m_token = token;
    ++m_serieDoToken;
    m_http.setDefaultHeader("Cookie", "session_token=" + token.toUtf8());
}

// The back end's own cookies of a session go with it; the manager deletes the old jar.
void QuendraRepository::resetCookies() { m_http.network().setCookieJar(new QNetworkCookieJar(&m_http.network())); }

QCoro::Task<QuendraRepository::Resposta> QuendraRepository::enviar(QByteArray method, QString path,
                                                                   ApiBody body, ApiRequestOptions options) {
    const QUrl url = HttpClient::resolve(m_settings.baseUrl, path);
    Resposta resposta;
    // The Cookie header is taken as the request leaves, so this is what it carried.
    resposta.sessaoEnviada = m_token;
    ApiResponse answer = co_await m_http.send(std::move(method), url, std::move(body), std::move(options));
    static_cast<ApiResponse&>(resposta) = std::move(answer);
    co_return resposta;
}

// True means only that the answer was a 401, not that a session was dropped. If a request left
// with token A and B was opened before its 401 came back, A differs from m_token and B stays.
QCoro::Task<bool> QuendraRepository::tratou401(const Resposta& resposta) {
    if (resposta.status != 401) co_return false;
    const std::optional<QString> enviada = resposta.sessaoEnviada;
    if (enviada != m_token) co_return true;  // a session opened after that request stays
    m_sessaoAberta = false;
    m_token.reset();
    const quint64 serie = ++m_serieDoToken;
    m_http.removeDefaultHeader("Cookie");
    resetCookies();
    // The refused request carried no token, so its 401 proves nothing against a stored one.
    if (!enviada) co_return true;
    try {
        const std::optional<QString> guardado = co_await m_store.read(QString::fromLatin1(kTokenKey));
        // Both tests are needed: abrirSessao writes the store before it calls usarToken, so a new
        // token can already be there while the counter has not moved.
        if (serie == m_serieDoToken && guardado == enviada) co_await m_store.remove(QString::fromLatin1(kTokenKey));
    } catch (...) {
    }
    co_return true;
}

// The store is written before memory changes, so a write that throws leaves the client without the
// new token, and the exception reaches the caller.
QCoro::Task<void> QuendraRepository::abrirSessao(MsTokens tokens) {
    exigirDestinoConfiavel();
    if (!tokens.idToken || tokens.idToken->isEmpty())
        throw FalhaQuendra(QStringLiteral("sem_id_token"),
                           QStringLiteral("O login Microsoft não devolveu o idToken, exigido pelo Quendra. "
                                          "Entre novamente no Tessuro."));
    // Taken before the first wait; a different value later means that the session was forgotten
    // while this login was under way.
    const quint64 geracao = m_geracao;

    Json body = Json::object();
    body["idToken"] = json::fromQString(*tokens.idToken);
    body["accessToken"] = json::fromQString(tokens.accessToken);
    const ApiResponse response = co_await enviar("POST", QStringLiteral("/api/auth/login"), std::move(body));

    if (response.status != 200)
        throw FalhaQuendra(QStringLiteral("login_recusado"),
                           detalhe(response).value_or(QStringLiteral("O Quendra recusou o login.")),
                           response.status);
    const QString token = response.data.is_object() ? lenient::textForm(response.data, "token") : QString();
    if (token.isEmpty())
        throw FalhaQuendra(QStringLiteral("sem_sessao"), QStringLiteral("O Quendra não devolveu a sessão."),
                           response.status);
    if (geracao != m_geracao) {
        // Forgotten meanwhile (sign-out): the cookie this answer set goes too.
        resetCookies();
        co_return;
    }

    co_await m_store.write(QString::fromLatin1(kTokenKey), token);
    if (geracao != m_geracao) {
        // The forget ran while the token was being written: take it back out.
        resetCookies();
        try {
            co_await m_store.remove(QString::fromLatin1(kTokenKey));
        } catch (...) {
        }
        co_return;
    }
    // No wait separates the last check from these two lines, so a forget cannot slip in between.
    usarToken(token);
    m_sessaoAberta = true;
}

// No base URL, no stored token, a refusal and a transport failure all give false; a refused
// destination throws, and so does a store that fails to read.
QCoro::Task<bool> QuendraRepository::tentarRestaurarSessao() {
    if (m_sessaoAberta) co_return true;
    if (!configurado()) co_return false;
    exigirDestinoConfiavel();
    const quint64 geracao = m_geracao;

    const std::optional<QString> token = co_await m_store.read(QString::fromLatin1(kTokenKey));
    if (!token || token->isEmpty() || geracao != m_geracao) co_return false;

    usarToken(*token);
    try {
        const ApiResponse response = co_await enviar("POST", QStringLiteral("/api/auth/validate-token"));
        // The forget has already cleared the flag; storing this late answer would open the session
        // again.
        if (geracao != m_geracao) co_return false;
        m_sessaoAberta = response.status == 200;
    } catch (const ApiError&) {
        co_return false;
    }
    co_return m_sessaoAberta;
}

// Asks for tokens only after restoring has failed, so a valid stored session never brings up a
// login. An empty function counts as a cancelled login.
QCoro::Task<void> QuendraRepository::garantirSessao(ObterTokens obterTokens) {
    if (co_await tentarRestaurarSessao()) co_return;
    std::optional<MsTokens> tokens;  // no co_await inside ?: (GCC 12 double-destroys it)
    if (obterTokens) tokens = co_await obterTokens();
    if (!tokens) throw FalhaQuendra(QStringLiteral("login_cancelado"), QStringLiteral("Login Microsoft cancelado."));
    co_await abrirSessao(*tokens);
}

QCoro::Task<void> QuendraRepository::openSession(MsTokens tokens) {
    co_await abrirSessao(std::move(tokens));
}

QCoro::Task<void> QuendraRepository::forgetSession() {
    co_await esquecerSessao();
}

// Memory, header and cookies go before the only wait, so a request started while the store is
// still working leaves without the session. Raising m_geracao makes a login or restore in progress
// drop its result.
QCoro::Task<void> QuendraRepository::esquecerSessao() {
    ++m_geracao;
    m_sessaoAberta = false;
    m_token.reset();
    ++m_serieDoToken;
    m_http.removeDefaultHeader("Cookie");
    resetCookies();
    try {
        co_await m_store.remove(QString::fromLatin1(kTokenKey));
    } catch (...) {
    }
}
