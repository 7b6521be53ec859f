#pragma once

#include "core/auth/ms_tokens.h"
#include "core/http/http_client.h"
#include "core/http/tls_trust.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QWidget;

// Where and how the Microsoft sign-in talks to the identity platform. The
// defaults come from the configuration and the build settings; tests point
// `identityBase` at the stand-in and shorten the time-outs.
struct MsSignInSettings {
    QString identityBase;        // "https://" + identity host[:port], no trailing "/"
    QString tenant;              // AAD_TENANT_ID; empty gives the empty path segment
    QString clientId;            // AAD_CLIENT_ID
    QString redirectUri;         // AAD_REDIRECT_URI_WINDOWS, whole as configured
    QString graphScopeResource;  // prefix of the Graph scopes
    QStringList signInHosts;     // hosts the sign-in browser may show, lower case
    ApiTimeouts exchangeTimeouts{std::chrono::seconds(20), std::chrono::seconds(30),
                                 std::chrono::seconds(30)};
    ApiTimeouts refreshTimeouts{std::chrono::seconds(15), std::chrono::seconds(30),
                                std::chrono::seconds(25)};
    CaCertificates extraCaCertificates;  // the dev CA; empty in production

    // Read anew on every call (configuration, build settings, trusted CAs).
    static MsSignInSettings fromEnvironment();

    QUrl authorizeEndpoint(const QueryParams& query = {}) const;
    QUrl tokenEndpoint() const;
};

// What a renewal came to. Only a refusal by the identity platform says the
// refresh token is dead; an unreachable, slow or failing endpoint says
// nothing about it.
struct MsRenewal {
    enum class Outcome {
        Renewed,   // tokens holds the new tokens
        Rejected,  // OAuth error reply (400/401 with "error"): the token is no good
        Failed,    // transport failure, time-out, 5xx, or an unusable reply
    };
    Outcome outcome = Outcome::Failed;
    std::optional<MsTokens> tokens;
};

// The OAuth 2.0 authorization-code grant with PKCE (S256) against the
// identity platform's v2.0 endpoints, shown in the sign-in browser
// (WebAuthPrompt, a plugin). No state.
class OAuth2WebviewWindows {
public:
    OAuth2WebviewWindows() = delete;

    // 32 random bytes (43 characters) / 16 random bytes (22 characters),
    // base64url without padding, from the system's secure source.
    static QString generateVerifier();
    static QString generateState();
    // base64url(SHA-256(UTF-8 of verifier)) without padding.
    static QString challenge(const QString& verifier);

    // The five scopes, separated by single spaces.
    static QString scope(const MsSignInSettings& settings);
    static QUrl authorizeUrl(const MsSignInSettings& settings, const QString& challenge,
                             const QString& state);

    // The whole interactive flow over `context` (may be null): the browser,
    // then the code exchange. Nothing when cancelled or when anything fails;
    // throws WebAuthUnavailableError when the browser cannot be opened.
    static QCoro::Task<std::optional<MsTokens>> getTokens(
        QWidget* context, MsSignInSettings settings = MsSignInSettings::fromEnvironment());

    static QCoro::Task<std::optional<MsTokens>> exchangeCode(
        QString code, QString verifier, QString redirectUri,
        MsSignInSettings settings = MsSignInSettings::fromEnvironment());

    static QCoro::Task<MsRenewal> renovar(
        QString refreshToken, MsSignInSettings settings = MsSignInSettings::fromEnvironment());

    // The tokens of a token endpoint reply; nothing unless "access_token" is
    // non-empty text and "id_token" / "refresh_token" are text when present.
    static std::optional<MsTokens> lerTokens(const QByteArray& body);
};
