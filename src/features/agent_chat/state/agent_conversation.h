#pragma once

#include "core/async/late_answer_guard.h"
#include "core/models/chat_message.h"
#include "features/agent_tools/agent_reply.h"
#include "features/agent_tools/command_policy.h"
#include "features/agents/dornell_agent.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class AgentToolRunner;
class AllAgentsProvider;
class AuthController;
class ChatRepository;
class Clock;
class LocalChatStore;
class SelkaRepository;

// Where a tool card stands. In this order: the card waits for "Executar" or
// "Recusar", the command runs, the run ended.
enum class ToolPhase { awaitingApproval, running, done };

// One tool run an assistant asked for, as its card shows it.
struct ToolEntry {
    AgentAction action;
    // Set when the runner asks the user.
    std::optional<PolicyDecision> decision;
    // Set when the run ended.
    std::optional<AgentToolResult> result;
    ToolPhase phase = ToolPhase::running;
};

// One bubble. `id` is "msg-" and a number; it names the bubble for read-aloud.
struct MessageEntry {
    ChatMessage message;
    QString id;
};

// One line of the message list. `key` never changes for the life of the
// entry and is never reused, so a view built once can be found and updated
// in place.
struct ConversationEntry {
    quint64 key = 0;
    std::variant<MessageEntry, ToolEntry> value;

    const MessageEntry* message() const { return std::get_if<MessageEntry>(&value); }
    const ToolEntry* tool() const { return std::get_if<ToolEntry>(&value); }
};

struct AgentConversationState {
    DornellAgent agent;
    QString chatId;
    QList<ConversationEntry> entries;
    // A reply is awaited: the typing indicator shows.
    bool typing = false;
    // An exchange runs: sending does nothing, dictation does not start.
    bool busy = false;
    // The attached image (standard base64) and its file name.
    std::optional<QString> attachmentBase64;
    std::optional<QString> attachmentName;

    // At most one bubble and no tool card.
    bool showIntro() const;
    int msgCount() const;
    // The intro's second line.
    QString greeting() const;
    bool isZarvoFamily() const;
    bool isSelka() const;
};

// What a conversation works with. Everything but the token sources is
// required and must outlive the conversation.
struct AgentConversationDeps {
    AuthController* auth = nullptr;
    AllAgentsProvider* agents = nullptr;
    ChatRepository* chats = nullptr;
    SelkaRepository* selka = nullptr;
    AgentToolRunner* tools = nullptr;
    LocalChatStore* localStore = nullptr;
    const Clock* clock = nullptr;
    // A Microsoft access token for the regulatory assistant's sign-in (the
    // screen runs MsalService::acquireToken over itself); nothing when the
    // user gave up. Absent: the session must already be usable.
    std::function<QCoro::Task<std::optional<QString>>()> microsoftAccessToken;
    // The Microsoft Graph token for the HR assistant's webhook (the screen
    // runs AuthController::obterGraphToken over itself); no dialog opens once
    // the predicate it is given says the exchange is over. Absent: none is sent.
    std::function<QCoro::Task<std::optional<QString>>(std::function<bool()> stillWanted)> graphToken;
};

// The state and operations of one assistant's chat screen, without widgets.
// The assistant is fixed for the life of the object; the open conversation
// changes with newChat() and resumeChat().
//
// Every change of state() is followed by changed(). The screen may call the
// operations at any time: send() does nothing while busy, and the others stay
// usable during an exchange.
//
// Switching conversations during an exchange: a waiting approval is answered
// as refused and the exchange ends at its next step; its late replies are
// neither shown (they belong to another conversation) nor stored. close(), and
// destruction, end every exchange the same way, except that a waiting
// approval is abandoned without an answer (nothing is audited or run). A reply
// that arrives after the user signed out is dropped and ends the exchange.
// Every wait of an exchange, a history or the conversation list (the
// regulatory assistant's session, the Graph token) ends it once the screen
// closed, the conversation changed or the sign-in session is another: no
// sign-in dialog opens, nothing more is sent, shown or stored for it.
//
// A question asked while a history loads stays, with all that follows it,
// after the history.
class AgentConversation : public QObject {
    Q_OBJECT
public:
    // `agentId` is looked up once in the assistant list (the IT assistant when
    // it is not there); `chat` reopens a conversation, else a new id is made.
    AgentConversation(AgentConversationDeps deps, QString agentId, std::optional<QString> chat,
                      QObject* parent = nullptr);
    ~AgentConversation() override;

    const AgentConversationState& state() const { return m_state; }

    // History of the conversation given at construction, then the greeting
    // when the list holds no bubble. The screen calls it after its first frame.
    QCoro::Task<void> open();

    // One exchange: `chipText` (a suggestion chip) when given, else the
    // composer's text. Emits composerCleared() when the question is taken.
    QCoro::Task<void> send(QString composerText, std::optional<QString> chipText);
    bool canSend(const QString& composerText) const;

    // The user's answer on the card of `entryKey`; only the first answer of a
    // waiting approval counts.
    void answerApproval(quint64 entryKey, bool approved);

    // "Nova conversa": a fresh id and the catalogue greeting (neither stored
    // nor read aloud).
    void newChat();
    // Opens a listed conversation; no greeting when it proves empty.
    QCoro::Task<void> resumeChat(QString chatId);

    // The history sheet's list: the back end's and this computer's, merged.
    QCoro::Task<QList<ChatSummary>> agentChats();
    // Deletes at the back end (a failure is dropped), then on this computer.
    QCoro::Task<void> deleteChatEverywhere(QString chatId);

    void setAttachment(QString base64, QString name);
    void clearAttachment();

    // The screen is closing: every running exchange ends at its next step,
    // showing, storing and running nothing more. Nothing is emitted after it.
    void close();
    bool isClosed() const { return m_closed; }

    static inline const QString kTuliOpening = QStringLiteral(
        "Olá eu sou a Tuli, Assistente virtual do Grupo Dornell holding para dúvidas do Gente & Gestão, "
        "Jurídico e Compliance.");
    static inline const QString kUnavailableSuffix = QStringLiteral(" estará disponível em breve.");
    static inline const QString kFailurePrefix = QStringLiteral("🔧 Falha ao falar com o serviço: ");
    static inline const QString kRoundLimit =
        QStringLiteral("⚠️ Limite de 6 rodadas de ferramentas atingido. Interrompi por segurança.");
    static constexpr int kMaxToolRounds = 6;

Q_SIGNALS:
    void changed();
    void composerCleared();
    void scrollToEndRequested();
    void snack(const QString& text, bool error);
    // A bubble to offer to read-aloud (the opening greeting and replies).
    void replyShown(const QString& entryId, const QString& text);
    void busyChanged(bool busy);

private:
    struct Pending;

    // Whether what was started now still counts: the conversation open, the
    // same sign-in session (so the same person), and (when `exchange` is
    // given) the same exchange. Safe to call after the conversation is gone.
    using StillWanted = std::function<bool()>;
    StillWanted stillWanted(std::optional<AnswerTicket> exchange) const;

    QCoro::Task<QList<ChatMessage>> loadMessages(QString email, QString chatId, StillWanted wanted);
    QCoro::Task<void> loadHistory(QString chatId);
    QCoro::Task<AgentReply> ask(QString chatId, QString message, QString email, bool useWebhook,
                                std::optional<QString> image, StillWanted wanted);
    QCoro::Task<AgentReply> continueLoop(QString chatId, QList<AgentToolResult> results, QString email,
                                         bool useWebhook);
    // What the tools returned; cut short once `exchange` ends, so await it
    // guarded by `exchange`.
    QCoro::Task<QList<AgentToolResult>> runActions(QList<AgentAction> actions, QString email, QString chatId,
                                                   AnswerTicket exchange);
    // The regulatory assistant's session, asking for the Microsoft token only
    // while `wanted` holds; throws once it no longer does.
    QCoro::Task<void> ensureSelkaSession(StillWanted wanted);
    // `source`'s token, asked for and handed out only while `wanted` holds.
    static QCoro::Task<std::optional<QString>> tokenWhileWanted(
        std::function<QCoro::Task<std::optional<QString>>()> source, StillWanted wanted);
    // The runner's approval callback for the card `key`: static, over copies,
    // so a frame left waiting never reads a conversation that is gone (`self`
    // is read only while `alive` holds, and not after the wait).
    static QCoro::Task<bool> requestApproval(AgentConversation* self, AnswerTicket alive, AnswerTicket exchange,
                                             quint64 key, PolicyDecision decision);
    void record(const QString& email, const QString& chatId, ChatRole role, const QString& text);

    QString addMessage(ChatRole role, const QString& text);
    ConversationEntry* entry(quint64 key);
    QString newChatId() const;
    std::optional<QString> userEmail() const;
    void setBusy(bool busy);
    void notify();
    // Ends the exchange of the open conversation: its approval refused or
    // abandoned, its later steps dropped.
    void endExchange(bool abandonApproval);
    // Only with the conversation known to be here (a member call on one
    // that went is itself a use of it): after a wait, check a ticket first.
    bool current(const AnswerTicket& exchange) const { return exchange && !m_closed; }

    AgentConversationDeps d;
    AgentConversationState m_state;
    std::optional<QString> m_initialChat;
    int m_msgSeq = 0;
    quint64 m_nextKey = 1;
    bool m_closed = false;
    // Waiting approvals by entry key.
    QList<std::shared_ptr<Pending>> m_pending;
    // Last, so that they go first. The conversation still here; the open
    // conversation's exchange (dropped whenever it must end); the sign-in
    // session the exchange began in.
    LateAnswerGuard m_life;
    LateAnswerGuard m_exchanges;
    LateAnswerGuard m_session;
};
