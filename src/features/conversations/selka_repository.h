#pragma once

#include "core/auth/session_participant.h"
#include "core/http/http_client.h"
#include "core/models/chat_message.h"
#include "features/agent_tools/agent_reply.h"
#include "features/assistant_session/assistant_session.h"
#include "core/http/tls_trust.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class SecureStore;

// The one client of the regulatory assistant's own back end ("selka"). It has
// its own HTTP client and session: the session token lives in the secure store
// under "selka_jwt" and travels as the "session_token" cookie.
class SelkaRepository final : public SessionParticipant {
public:
    struct Settings {
        QString baseUrl;
        ApiTimeouts timeouts;
        std::chrono::milliseconds decomposeTimeout{25000};
        CaCertificates extraCaCertificates;

        // SELKA_API_BASE_URL (or the deployment default), 15 s to connect,
        // 190 s for an answer, 25 s for the decomposition, the build's CAs.
        static Settings fromEnvironment();
    };

    // Yields a Microsoft access token, or nothing when the user gave up.
    using AccessTokenSource = std::function<QCoro::Task<std::optional<QString>>()>;

    explicit SelkaRepository(SecureStore& store, Settings settings = Settings::fromEnvironment());
    ~SelkaRepository();
    SelkaRepository(const SelkaRepository&) = delete;
    SelkaRepository& operator=(const SelkaRepository&) = delete;

    // Signs in with the Microsoft access token and keeps the session.
    QCoro::Task<void> primeSession(QString accessToken);
    // True when a session is usable: opened in this process, or the stored
    // token still validates.
    QCoro::Task<bool> tryRestoreSession();
    // A usable session, signing in with a token from `accessToken` when needed.
    QCoro::Task<void> ensureSession(AccessTokenSource accessToken);

    // The answer, with the consulted sources appended to its text; never any
    // actions. Once `stillWanted` (when given) says no after the question was
    // split, nothing is posted and it fails.
    QCoro::Task<AgentReply> sendMessage(QString chatId, QString email, QString message,
                                        std::function<bool()> stillWanted = {});
    QCoro::Task<QList<ChatMessage>> getHistory(QString email, QString chatId);
    QCoro::Task<QList<ChatSummary>> listChats(QString email);
    // listChats when a session is usable, else empty; never fails.
    QCoro::Task<QList<ChatSummary>> listChatsSilent(QString email);
    QCoro::Task<void> deleteChat(QString email, QString chatId);

    // Drops every trace of the session: flag, cookie header, cookie jar and
    // the stored token. Never fails.
    QCoro::Task<void> forgetSession() override;

    QString participantName() const override { return QStringLiteral("regulatory assistant session"); }
    QCoro::Task<void> openSession(MsTokens tokens) override;

    bool hasSession() const { return m_session.isOpen(); }
    const QString& baseUrl() const { return m_settings.baseUrl; }
    HttpClient& http() { return m_http; }

    static constexpr const char* kTokenKey = "selka_jwt";

private:
    void requireTrustedBackend() const;
    // The stored token, just set as the cookie, passes "/api/auth/validate-token".
    QCoro::Task<bool> validateStoredToken();
    QCoro::Task<ApiResponse> send(QByteArray method, QString path, ApiBody body = {},
                                  ApiRequestOptions options = {});
    // send() that fails on any status outside 2xx.
    QCoro::Task<ApiResponse> call(QByteArray method, QString path, ApiBody body = {},
                                  ApiRequestOptions options = {});
    QCoro::Task<Json> decompose(QString message);

    Settings m_settings;
    HttpClient m_http;
    AssistantSession m_session;
};
