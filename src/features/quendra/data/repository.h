#pragma once

#include "core/auth/session_participant.h"
#include "core/auth/ms_tokens.h"
#include "core/http/http_client.h"
#include "core/models/chat_message.h"
#include "features/assistant_session/assistant_session.h"
#include "features/quendra/data/failure.h"
#include "features/quendra/data/models.h"
#include "features/quendra/data/saved_files.h"
#include "core/http/tls_trust.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <chrono>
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
        // The wait for the sub-queries of a question.
        std::chrono::milliseconds decomposeTimeout{30000};
        CaCertificates extraCaCertificates;

        // QUENDRA_API_BASE_URL (or the deployment default), 15 s to connect,
        // 500 s for an answer, 30 s for the sub-queries, the build's CAs.
        static Settings fromEnvironment();
    };

    // An answer of this client, with the session token its request carried
    // (nothing when it went without one).
    struct Response : ApiResponse {
        std::optional<QString> sessionSent;
    };

    // Yields the Microsoft tokens, possibly after an interactive sign-in, or
    // nothing when the user gave up.
    using TokenFetcher = std::function<QCoro::Task<std::optional<MsTokens>>()>;

    explicit QuendraRepository(SecureStore& store, Settings settings = Settings::fromEnvironment());
    ~QuendraRepository();
    QuendraRepository(const QuendraRepository&) = delete;
    QuendraRepository& operator=(const QuendraRepository&) = delete;

    // True when the base URL, trimmed, is not empty.
    bool configurado() const;
    bool sessaoAberta() const { return m_session.isOpen(); }

    QCoro::Task<bool> tentarRestaurarSessao();
    QCoro::Task<void> abrirSessao(MsTokens tokens);
    QCoro::Task<void> garantirSessao(TokenFetcher fetchTokens);
    // Drops every trace of the session: flag, cookie header, cookie jar and
    // the stored token. Never fails.
    QCoro::Task<void> esquecerSessao();

    QString participantName() const override { return QStringLiteral("document assistant session"); }
    QCoro::Task<void> openSession(MsTokens tokens) override;
    QCoro::Task<void> forgetSession() override;

    // A request through this client's session, path relative to the base URL.
    // Only transport failures throw (ApiError).
    QCoro::Task<Response> enviar(QByteArray method, QString path, ApiBody body = {},
                                 ApiRequestOptions options = {});
    // True when the answer is a 401. The session it refused is forgotten, but
    // only while it is still the current one: a late 401 to a request of an
    // earlier session leaves the session opened since then as it is.
    QCoro::Task<bool> tratou401(const Response& reply);

    // The chat calls. Transport failures (cancellation included) throw
    // ApiError; the statuses become FalhaQuendra as each call says.
    // One conversation's messages; 401 forgets the session.
    QCoro::Task<QList<ChatMessage>> historico(QString email, QString chatId);
    // This assistant's conversations, every entry tagged "quendra"; any
    // status but 200 fails (401 "sessao_expirada", also forgetting the
    // session), so a refused read never passes for an empty list.
    QCoro::Task<QList<ChatSummary>> listarConversas(QString email);
    // The sub-queries of a question of at least 40 characters (trimmed);
    // empty for a shorter one and on any failure. Never throws.
    QCoro::Task<QStringList> decompor(QString pergunta);
    // The answer to a question; `stop` gives it up. `imagem` is sent as the
    // caller gives it (a data URL).
    QCoro::Task<RespostaQuendra> perguntar(RequestStop stop, QString chatId, std::optional<QString> imagem,
                                           QString pergunta, QStringList subconsultas);
    // Deletes a conversation on the server. Succeeds on 2xx and on 404 (it is
    // gone either way); 401 forgets the session and throws "sessao_expirada";
    // any other status throws.
    QCoro::Task<void> apagarConversa(QString email, QString chatId);
    // The answer rendered as a .docx by the server, saved in `target`; yields
    // the saved path. Throws FalhaQuendra for the server's refusals,
    // FileDownloadError when the file cannot be written, ApiError for transport.
    QCoro::Task<QString> exportarResposta(QString chatId, QString pergunta, DownloadsTarget target);
    // The failure of an export answered with a status other than 200.
    static FalhaQuendra falhaDaExportacao(const ApiResponse& response);

    // The "detail" of an error body: a text, or the "mensagem" of an object.
    static std::optional<QString> detalhe(const ApiResponse& response);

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
