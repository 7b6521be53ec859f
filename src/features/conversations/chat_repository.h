#pragma once

#include "core/auth/session_participant.h"
#include "core/http/http_client.h"
#include "core/http/request_stop.h"
#include "core/models/chat_message.h"
#include "features/agent_tools/agent_reply.h"
#include "core/http/tls_trust.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <chrono>
#include <optional>

class ApiClient;

// A webhook-backed assistant as far as its conversations need it.
struct WebhookAssistant {
    QString id;
    QString webhookUrl;
    // The built-in HR assistant: its webhook reads the directory with the
    // user's Microsoft Graph token, which no other webhook ever receives.
    bool builtInHr = false;
};

// The conversations of the group's back end (the IT assistant's chat, the
// history and conversation lists) and the webhooks of webhook-backed
// assistants. Webhooks get a client of their own that never carries the
// back end's session token, and whose cookies and posts under way go at every
// change of person.
class ChatRepository final : public SessionParticipant {
public:
    struct Settings {
        // The chat call alone waits this long for its answer.
        std::chrono::milliseconds chatReceiveTimeout{190000};
        // Connect 20 s, answer 120 s.
        ApiTimeouts webhookTimeouts;
        CaCertificates extraCaCertificates;

        static Settings fromEnvironment();
    };

    explicit ChatRepository(ApiClient& api, Settings settings = Settings::fromEnvironment());
    ChatRepository(const ChatRepository&) = delete;
    ChatRepository& operator=(const ChatRepository&) = delete;

    // POST "/api/chat"; "image" (base64) only when one is given.
    QCoro::Task<AgentReply> sendMessage(QString chatId, QString email, QString message, QString system,
                                        QString userName, std::optional<QString> image);
    QCoro::Task<QList<ChatMessage>> getHistory(QString email, QString chatId);
    QCoro::Task<QList<ChatSummary>> listChats(QString email);
    QCoro::Task<void> deleteChat(QString email, QString chatId);

    // "graph_token" goes only to the built-in HR assistant, and only when given.
    QCoro::Task<AgentReply> sendToWebhook(QString chatId, std::optional<QString> graphToken, QString message,
                                          QString email, WebhookAssistant assistant);
    QCoro::Task<AgentReply> continueWithToolResults(QString chatId, QList<AgentToolResult> results, QString email,
                                                    WebhookAssistant assistant);

    // The answers' readers, shared with the benchmarks: a missing or
    // malformed list reads as empty; "chats" fails on an entry without an id.
    static QList<ChatMessage> historyFrom(const Json& reply);
    static QList<ChatSummary> chatsFrom(const Json& reply);
    // The "chatInput" of a tool-results post.
    static QString resultsAsText(const QList<AgentToolResult>& results);

    HttpClient& webhookHttp() { return m_webhook; }

    QString participantName() const override { return QStringLiteral("assistant webhooks"); }
    // Stops the webhook posts under way (their answers, cookies included,
    // never arrive) and drops the webhook client's cookies. Never fails.
    QCoro::Task<void> forgetSession() override;

    static inline const QString kUntrustedWebhook =
        QStringLiteral("Webhook do assistente não confiável (fora do domínio corporativo).");
    static inline const QString kWebhookNoAnswer =
        QStringLiteral("O assistente não conseguiu responder agora. Tente novamente.");
    // "O assistente não conseguiu responder agora (código 500). Tente novamente."
    static QString webhookStatusText(int status);

private:
    QCoro::Task<AgentReply> postToWebhook(QString url, Json body);

    ApiClient& m_api;
    Settings m_settings;
    HttpClient m_webhook;
    // Shared by the posts of the person signed in now.
    RequestStop m_webhookStop;
};
