/*
 * Runs the Microsoft sign-in as an OAuth 2.0 authorization code flow with PKCE, and the silent
 * renewal with a refresh token. getTokens makes a verifier and a state, sends the user to the
 * authorize address through the browser prompt, and passes the returned code with the same
 * verifier to exchangeCode. exchangeCode and renovar both post a form through postToToken and read
 * a successful reply with lerTokens. Nothing is kept between calls: settings travel by value, and
 * storing the refresh token is left to the caller. Failures come back as empty results, except
 * that getTokens lets a browser that cannot be opened throw.
 */
#include "core/auth/oauth2_webview.h"

#include "core/config/build_settings.h"
#include "core/config/env.h"
#include "core/auth/web_auth_loader.h"
#include "core/auth/web_auth_prompt.h"
#include "core/http/path.h"
#include "core/http/tls_trust.h"
#include "core/json.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <exception>

namespace {

// PKCE requires this form: the URL-safe alphabet without "=" padding. 32 bytes give 43 characters
// and 16 bytes give 22.
QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The buffer may start uninitialized because generate overwrites every byte. The system generator
// draws on the operating system's secure source, which the verifier and state need to be
// unguessable.
QString randomBase64Url(int byteCount) {
    QByteArray bytes(byteCount, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return base64Url(bytes);
}

// Trims and lower-cases each entry and drops blank ones: "A ; ;b" gives "a" and "b".
QStringList splitHosts(const QString& hosts) {
    QStringList out;
    for (const QString& part : hosts.split(u';')) {
        const QString host = part.trimmed().toLower();
        if (!host.isEmpty()) out << host;
    }
    return out;
}

// One POST to the token endpoint on a client of its own (no hooks, no
// session token, nothing kept after the call). Throws ApiError on transport
// failure or time-out, AppError on an unusable tenant.
QCoro::Task<ApiResponse> postToToken(MsSignInSettings settings, ApiTimeouts timeouts,
                                     QueryParams fields) {
    ApiClientSettings clientSettings;
    clientSettings.timeouts = timeouts;
    clientSettings.extraCaCertificates = settings.extraCaCertificates;
    HttpClient client(clientSettings);
    ApiRequestOptions options;
    options.headers = {{"Origin", settings.redirectUri.toUtf8()}};
    // Awaited here rather than returning the inner task, since the client is local to this
    // coroutine and has to live until the answer is in.
    co_return co_await client.send("POST", settings.tokenEndpoint(), ApiBody::form(fields),
                                   options);
}

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// An OAuth error reply: the identity platform refused the grant itself.
bool isOAuthRefusal(const ApiResponse& response) {
    // Status and body must both match. A 400 with an HTML page from a proxy, or a 503, is no
    // refusal; this matters because MsalService deletes the stored refresh token on a refusal.
    if (response.status != 400 && response.status != 401) return false;
    const std::optional<Json> body = json::parse(response.body);
    return body && body->is_object() && lenient::member(*body, "error").is_string();
}

}  // namespace

// Timeouts are not set here, so they keep the defaults of MsSignInSettings. MsalService calls this
// as a default constructor argument and keeps the result, so later changes of the environment do
// not reach an existing service.
MsSignInSettings MsSignInSettings::fromEnvironment() {
    MsSignInSettings s;
    s.identityBase = QStringLiteral("https://") + QString::fromUtf8(BuildSettings::identityHost);
    s.tenant = Env::aadTenantId();
    s.clientId = Env::aadClientId();
    s.redirectUri = Env::aadRedirectUriWindows();
    s.graphScopeResource = QString::fromUtf8(BuildSettings::graphScopeResource);
    s.signInHosts = splitHosts(QString::fromUtf8(BuildSettings::signInHosts));
    s.extraCaCertificates = CaCertificates::extraTrusted();
    return s;
}

namespace {
// An absent tenant leaves its segment empty (the configuration's to fix);
// any other goes as one segment.
QString tenantSegment(const QString& tenant) { return tenant.isEmpty() ? QString() : pathSegment(tenant); }
}  // namespace

QUrl MsSignInSettings::authorizeEndpoint(const QueryParams& query) const {
    return HttpClient::resolve(
        identityBase, u'/' + tenantSegment(tenant) + QStringLiteral("/oauth2/v2.0/authorize"), query);
}

QUrl MsSignInSettings::tokenEndpoint() const {
    return HttpClient::resolve(identityBase,
                               u'/' + tenantSegment(tenant) + QStringLiteral("/oauth2/v2.0/token"));
}

// 32 bytes encode to 43 characters, the shortest verifier PKCE allows, so a smaller byte count
// would break the exchange.
QString OAuth2WebviewWindows::generateVerifier() { return randomBase64Url(32); }

QString OAuth2WebviewWindows::generateState() { return randomBase64Url(16); }

// The hash covers the verifier's encoded text, not the random bytes behind it. The token endpoint
// repeats this calculation on the code_verifier it receives, so any difference makes the exchange
// fail.
QString OAuth2WebviewWindows::challenge(const QString& verifier) {
    return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

// The scopes are separated by spaces, including the one that ends the first literal.
// offline_access is what asks for a refresh token, without which renovar has nothing to send, and
// openid asks for the id token. Authorize, exchange and renewal all use this same string.
QString OAuth2WebviewWindows::scope(const MsSignInSettings& settings) {
    return settings.graphScopeResource + QStringLiteral("/User.Read ") +
           settings.graphScopeResource + QStringLiteral("/User.Read.All offline_access openid profile");
}

// Only the challenge goes into the address; the verifier stays in the process until the exchange.
// The prompt value select_account asks for the account picker even when the browser already has a
// signed-in session.
QUrl OAuth2WebviewWindows::authorizeUrl(const MsSignInSettings& settings,
                                        const QString& challenge, const QString& state) {
    const QueryParams query{
        {QStringLiteral("client_id"), settings.clientId},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("redirect_uri"), settings.redirectUri},
        {QStringLiteral("scope"), scope(settings)},
        {QStringLiteral("code_challenge"), challenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("state"), state},
        {QStringLiteral("prompt"), QStringLiteral("select_account")},
    };
    return settings.authorizeEndpoint(query);
}

QCoro::Task<std::optional<MsTokens>> OAuth2WebviewWindows::getTokens(QWidget* context,
                                                                     MsSignInSettings settings) {
    // Outside the try: a browser that cannot be opened is not a cancel, the
    // user has to read why.
    WebAuthPrompt& prompt = WebAuthPromptLoader::prompt();
    try {
        // Verifier and state are new for each attempt, which ties a returned code to this one
        // sign-in.
        const QString verifier = generateVerifier();
        const QString state = generateState();
        // One value for the authorize request, the browser and the exchange.
        const QString redirectUri = settings.redirectUri;

        WebAuthRequest request;
        request.authorizeUrl = authorizeUrl(settings, challenge(verifier), state);
        request.redirectUri = redirectUri;
        // The same state that went into the authorize address, given to the prompt so that it can
        // be compared with the one in the redirect.
        request.expectedState = state;
        request.signInHosts = settings.signInHosts;
        request.extraCaCertificates = settings.extraCaCertificates;
        const std::optional<QString> code = co_await prompt.askForCode(context, std::move(request));
        if (!code) co_return std::nullopt;
        std::optional<MsTokens> tokens = co_await exchangeCode(*code, verifier, redirectUri, settings);
        co_return tokens;
    } catch (const std::exception&) {
        // A failure in the prompt or while building the request looks to the caller like a
        // cancelled sign-in.
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<MsTokens>> OAuth2WebviewWindows::exchangeCode(
    QString code, QString verifier, QString redirectUri, MsSignInSettings settings) {
    try {
        // Changes only this call's copy of the settings. postToToken takes its Origin header from
        // there, so header and redirect_uri field carry the same value, which must also be the one
        // used in the authorize request.
        settings.redirectUri = redirectUri;
        const QueryParams fields{
            {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
            {QStringLiteral("code"), code},
            {QStringLiteral("client_id"), settings.clientId},
            {QStringLiteral("redirect_uri"), redirectUri},
            {QStringLiteral("code_verifier"), verifier},
            {QStringLiteral("scope"), scope(settings)},
        };
        const ApiResponse response =
            co_await postToToken(settings, settings.exchangeTimeouts, fields);
        if (!isSuccess(response.status)) co_return std::nullopt;
        co_return lerTokens(response.body);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<MsRenewal> OAuth2WebviewWindows::renovar(QString refreshToken,
                                                     MsSignInSettings settings) {
    // The default outcome stands for everything that is neither renewed nor refused, such as a
    // time-out, a 503 or a successful status with an unreadable body.
    MsRenewal result;
    try {
        const QueryParams fields{
            {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
            {QStringLiteral("refresh_token"), refreshToken},
            {QStringLiteral("client_id"), settings.clientId},
            {QStringLiteral("scope"), scope(settings)},
        };
        const ApiResponse response =
            co_await postToToken(settings, settings.refreshTimeouts, fields);
        if (isSuccess(response.status)) {
            result.tokens = lerTokens(response.body);
            // Renewed is set only together with tokens, so that outcome implies that tokens are
            // present.
            if (result.tokens) result.outcome = MsRenewal::Outcome::Renewed;
        } else if (isOAuthRefusal(response)) {
            result.outcome = MsRenewal::Outcome::Rejected;
        }
    } catch (const std::exception&) {
        result = MsRenewal{};
    }
    co_return result;
}

// Gives a complete token set or nothing. An access token with "refresh_token": null is accepted
// without a refresh token, while the same reply with "id_token": 5 is rejected as a whole.
std::optional<MsTokens> OAuth2WebviewWindows::lerTokens(const QByteArray& body) {
    const std::optional<Json> parsed = json::parse(body);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const Json& access = lenient::member(*parsed, "access_token");
    // Keeps the rule of MsTokens that accessToken is never empty.
    if (!access.is_string() || access.get_ref<const std::string&>().empty()) return std::nullopt;

    MsTokens tokens;
    tokens.accessToken = json::toQString(access.get_ref<const std::string&>());
    // Absent (or null) gives nothing; present but not text spoils the reply.
    auto optionalText = [&](std::string_view key, std::optional<QString>& out) {
        const Json& v = lenient::member(*parsed, key);
        if (v.is_null()) return true;
        if (!v.is_string()) return false;
        out = json::toQString(v.get_ref<const std::string&>());
        return true;
    };
    if (!optionalText("id_token", tokens.idToken)) return std::nullopt;
    // An empty string passes as present here; MsalService checks for that before it stores the
    // token.
    if (!optionalText("refresh_token", tokens.refreshToken)) return std::nullopt;
    return tokens;
}
