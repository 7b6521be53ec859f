#pragma once

#include "core/auth/session_participant.h"
#include "core/auth/ms_tokens.h"
#include "core/http/http_client.h"
#include "features/assistant_session/assistant_session.h"
#include "features/quendra/falha_quendra.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <functional>
#include <optional>

class SecureStore;

// The one client of the document assistant's own back end, and the keeper of
// its session: the token lives in the secure store under "quendra_jwt" and
// travels as the "session_token" cookie on every request of this client (the
// documents requests included). Every status reaches the caller; each
// operation maps the statuses itself and fails with FalhaQuendra.
class QuendraRepository final : public SessionParticipant {
public:
    struct Settings {
        QString baseUrl;
        ApiTimeouts timeouts;
        QList<QSslCertificate> extraCaCertificates;

        // QUENDRA_API_BASE_URL (or the deployment default), 15 s to connect,
        // 500 s for an answer, the build's CAs.
        static Settings fromEnvironment();
    };

    // An answer of this client, with the session token its request carried
    // (nothing when it went without one).
    struct Resposta : ApiResponse {
        std::optional<QString> sessaoEnviada;
    };

    // Yields the Microsoft tokens, possibly after an interactive sign-in, or
    // nothing when the user gave up.
    using ObterTokens = std::function<QCoro::Task<std::optional<MsTokens>>()>;

    explicit QuendraRepository(SecureStore& store, Settings settings = Settings::fromEnvironment());
    ~QuendraRepository();
    QuendraRepository(const QuendraRepository&) = delete;
    QuendraRepository& operator=(const QuendraRepository&) = delete;

    // True when the base URL, trimmed, is not empty.
    bool configurado() const;
    bool sessaoAberta() const { return m_session.isOpen(); }

    QCoro::Task<bool> tentarRestaurarSessao();
    QCoro::Task<void> abrirSessao(MsTokens tokens);
    QCoro::Task<void> garantirSessao(ObterTokens obterTokens);
    // Drops every trace of the session: flag, cookie header, cookie jar and
    // the stored token. Never fails.
    QCoro::Task<void> esquecerSessao();

    QString participantName() const override { return QStringLiteral("document assistant session"); }
    QCoro::Task<void> openSession(MsTokens tokens) override;
    QCoro::Task<void> forgetSession() override;

    // A request through this client's session, path relative to the base URL.
    // Only transport failures throw (ApiError).
    QCoro::Task<Resposta> enviar(QByteArray method, QString path, ApiBody body = {},
                                 ApiRequestOptions options = {});
    // True when the answer is a 401. The session it refused is forgotten, but
    // only while it is still the current one: a late 401 to a request of an
    // earlier session leaves the session opened since then as it is.
    QCoro::Task<bool> tratou401(const Resposta& resposta);

    // The "detail" of an error body: a text, or the "mensagem" of an object.
    static std::optional<QString> detalhe(const ApiResponse& response);
    // The user key of the paths: the e-mail before its first "@" (all of it without one).
    static QString chaveDoUsuario(const QString& email);

    const QString& baseUrl() const { return m_settings.baseUrl; }
    HttpClient& http() { return m_http; }

    static constexpr const char* kTokenKey = "quendra_jwt";

private:
    void exigirDestinoConfiavel() const;
    // The stored token, just set as the cookie, passes "/api/auth/validate-token".
    QCoro::Task<bool> validateStoredToken();

    Settings m_settings;
    HttpClient m_http;
    AssistantSession m_session;
};
