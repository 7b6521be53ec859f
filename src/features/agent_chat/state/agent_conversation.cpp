/*
 * Runs one assistant's chat: it loads the history, sends questions, carries out the tools a reply
 * asks for and feeds their results back until a reply needs no more. Nearly all of it is
 * coroutines that may resume after the screen closed, the chat changed or the user signed out, so
 * each takes tickets before its first wait and tests them before touching members again. The test
 * for the object's own life comes first, because the others read members. State changes go into
 * m_state and are announced by signals, which stop once the conversation is closed.
 */
#include "features/agent_chat/state/agent_conversation.h"

#include "core/auth/auth_controller.h"
#include "core/http/http_client.h"
#include "features/agent_tools/agent_tool_runner.h"
#include "features/agents/all_agents_provider.h"
#include "features/conversations/chat_repository.h"
#include "features/conversations/local_chat_store.h"
#include "features/conversations/selka_repository.h"
#include "platform/app_error.h"
#include "platform/clock.h"


#include <coroutine>
#include <exception>

namespace {

// What the failure bubble says: the HTTP client's own description for a
// failed request, "Exception: " and the message for the repositories' own
// failures.
QString failureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError& error) {
        return error.message();
    } catch (const AppError& error) {
        return QStringLiteral("Exception: ") + error.message();
    } catch (const std::exception& error) {
        return QStringLiteral("Exception: ") + QString::fromUtf8(error.what());
    } catch (...) {
    }
    // Reached only for a thrown type outside std::exception, which carries no message to show.
    return QStringLiteral("Exception");
}

// Text form of the tool results, used by continueLoop() when there is no webhook. Each result
// gives a bracketed line with tool and status, then its output on the next line; a blank line
// separates two results, and an empty list gives an empty string.
QString resultsMessage(const QList<AgentToolResult>& results) {
    QStringList parts;
    for (const AgentToolResult& r : results)
        parts << QStringLiteral("[resultado da ferramenta ") + r.tool + QStringLiteral(" · ") +
                     toolExitStatusName(r.status) + QStringLiteral("]\n") + r.output;
    return parts.join(QStringLiteral("\n\n"));
}

// Thrown into the tool runner when a waiting approval is abandoned, so the
// runner neither runs nor audits it.
class ApprovalAbandoned : public AppError {
public:
    ApprovalAbandoned() : AppError(QStringLiteral("Conversa encerrada.")) {}
};

// Thrown out of a wait whose exchange, history or list no longer counts.
class NoLongerWanted : public AppError {
public:
    NoLongerWanted() : AppError(QStringLiteral("Conversa encerrada.")) {}
};

}  // namespace

// One waiting approval: completed once, by an answer or by being abandoned.
struct AgentConversation::Pending {
    quint64 key = 0;
    bool complete = false;
    bool answer = false;
    bool abandoned = false;
    std::coroutine_handle<> waiter;

    // The result fields are set before the resume because the waiter runs inside this call and
    // reads them in await_resume(). The handle is taken out first, so it can be resumed only once,
    // and a later call returns at the first line, leaving the first answer in force.
    void finish(bool approved, bool abandon) {
        if (complete) return;
        complete = true;
        answer = approved;
        abandoned = abandon;
        if (auto h = std::exchange(waiter, nullptr)) h.resume();
    }

    struct Awaiter {
        // Shares ownership, so the answer outlives its removal from m_pending while the coroutine
        // still has to read it.
        std::shared_ptr<Pending> pending;
        // An approval finished before the wait begins needs no suspension; requestApproval()
        // relies on this for the ones it settles itself.
        bool await_ready() const noexcept { return pending->complete; }
        void await_suspend(std::coroutine_handle<> h) noexcept { pending->waiter = h; }
        bool await_resume() const {
            if (pending->abandoned) throw ApprovalAbandoned();
            return pending->answer;
        }
    };
};

// ---- state getters

int AgentConversationState::msgCount() const {
    int n = 0;
    for (const ConversationEntry& e : entries)
        if (e.message()) ++n;
    return n;
}

bool AgentConversationState::showIntro() const {
    // The opening bubble alone keeps the intro. The user's first question makes the count 2 and
    // hides it.
    if (msgCount() > 1) return false;
    for (const ConversationEntry& e : entries)
        if (e.tool()) return false;
    return true;
}

QString AgentConversationState::greeting() const {
    return isSelka() ? QStringLiteral("Vamos ao que importa.") : QStringLiteral("Em que posso ajudar?");
}

bool AgentConversationState::isZarvoFamily() const { return agent.id == agents::kZarvo; }
bool AgentConversationState::isSelka() const { return agent.id == agents::kSelka; }

// ---- life

AgentConversation::AgentConversation(AgentConversationDeps deps, QString agentId, std::optional<QString> chat,
                                     QObject* parent)
    : QObject(parent), d(std::move(deps)), m_initialChat(std::move(chat)) {
    // Active only in builds with assertions. The two token sources are left out because they are
    // optional.
    Q_ASSERT(d.auth && d.agents && d.chats && d.selka && d.tools && d.localStore && d.clock);
    m_session.followSession(d.auth);
    m_state.agent = agents::agentOrZarvo(d.agents->value(), agentId);
    m_state.chatId = m_initialChat ? *m_initialChat : newChatId();
}

AgentConversation::~AgentConversation() {
    // Continuations resumed from here find the conversation closed and stop.
    close();
}

void AgentConversation::close() {
    if (m_closed) return;
    // Set before the exchange ends, because finishing an approval resumes coroutines at once and
    // they must already find the conversation closed. It also makes the destructor's second call
    // harmless after an explicit close.
    m_closed = true;
    endExchange(true);
}

// The tickets are dropped before any approval is finished, so whatever resumes inside finish()
// already sees its exchange as over. A refused card is marked done, while an abandoned one keeps
// its phase. The method does not emit changed(); callers that stay open call notify() once their
// own changes are in place.
void AgentConversation::endExchange(bool abandonApproval) {
    m_exchanges.dropPending();
    // Finishing an approval resumes the runner at once; take the list first.
    const QList<std::shared_ptr<Pending>> pending = std::exchange(m_pending, {});
    for (const auto& p : pending) {
        if (!abandonApproval) {
            if (ConversationEntry* e = entry(p->key))
                if (auto* tool = std::get_if<ToolEntry>(&e->value)) tool->phase = ToolPhase::done;
        }
        p->finish(false, abandonApproval);
    }
    m_state.typing = false;
    if (!m_closed) setBusy(false);
}

// ---- small helpers

QString AgentConversation::newChatId() const { return QStringLiteral("chat_") + QString::number(d.clock->nowMs()); }

std::optional<QString> AgentConversation::userEmail() const {
    const auto& user = d.auth->state().user;
    if (!user) return std::nullopt;
    return user->email;
}

// Takes its tickets at the time of the call, so the predicate measures against the sign-in of that
// moment. In the lambda the life ticket is tested before m_closed: `this` may dangle, and the
// short circuit keeps it from being read. Without an exchange, switching chats does not end the
// wait, which is what the history sheet's list needs.
AgentConversation::StillWanted AgentConversation::stillWanted(std::optional<AnswerTicket> exchange) const {
    const AnswerTicket alive = m_life.ticket();
    const AnswerTicket session = m_session.ticket();
    return [this, alive, exchange, session] {
        if (!alive || m_closed) return false;
        if (exchange && !*exchange) return false;
        return session.holds();
    };
}

// Uses two counters: the entry key only ever grows, while the number in the bubble's id can start
// again at 0 when loadHistory() replaces the list.
QString AgentConversation::addMessage(ChatRole role, const QString& text) {
    const QString id = QStringLiteral("msg-") + QString::number(m_msgSeq++);
    m_state.entries.append(ConversationEntry{m_nextKey++, MessageEntry{ChatMessage(role, text, d.clock->now()), id}});
    return id;
}

// The pointer is good only until the entry list changes, so callers look the key up again after
// each wait instead of keeping it. Null means the entry has gone, for example after a switch to
// another chat.
ConversationEntry* AgentConversation::entry(quint64 key) {
    for (ConversationEntry& e : m_state.entries)
        if (e.key == key) return &e;
    return nullptr;
}

void AgentConversation::notify() {
    if (!m_closed) Q_EMIT changed();
}

// Emits only on a real change, so calling it with the value already held is silent.
void AgentConversation::setBusy(bool busy) {
    if (m_state.busy == busy) return;
    m_state.busy = busy;
    if (!m_closed) Q_EMIT busyChanged(busy);
}

void AgentConversation::record(const QString& email, const QString& chatId, ChatRole role, const QString& text) {
    // A full or unreadable store must not break the conversation, but the
    // user learns that this computer is not keeping it.
    try {
        d.localStore->append(m_state.agent.id, chatId, role, text, email);
    } catch (const AppError& failure) {
        if (!m_closed) Q_EMIT snack(failure.message(), true);
    } catch (...) {
    }
}

// Judges content alone: an attached image makes blank text sendable. Whether the user is signed in
// or an exchange is running is tested in send().
bool AgentConversation::canSend(const QString& composerText) const {
    return !composerText.trimmed().isEmpty() || m_state.attachmentBase64.has_value();
}

void AgentConversation::setAttachment(QString base64, QString name) {
    m_state.attachmentBase64 = std::move(base64);
    m_state.attachmentName = std::move(name);
    notify();
}

void AgentConversation::clearAttachment() {
    m_state.attachmentBase64.reset();
    m_state.attachmentName.reset();
    notify();
}

// ---- opening and history

QCoro::Task<void> AgentConversation::open() {
    const AnswerTicket alive = m_life.ticket();
    if (m_initialChat) co_await loadHistory(*m_initialChat);
    if (!alive || m_closed) co_return;
    // A question asked while the history loaded counts as a bubble too, so no greeting is added
    // behind it.
    if (m_state.msgCount() > 0) co_return;
    const QString text = m_state.agent.id == agents::kTuli ? kTuliOpening : m_state.agent.greeting;
    const QString id = addMessage(ChatRole::agent, text);
    notify();
    Q_EMIT replyShown(id, text);
}

QCoro::Task<std::optional<QString>> AgentConversation::tokenWhileWanted(
    std::function<QCoro::Task<std::optional<QString>>()> source, StillWanted wanted) {
    std::optional<QString> token;
    // Tested on both sides of the wait: before it so that no sign-in dialog opens for nothing,
    // after it so that a late token is not handed out.
    if (!source || !wanted()) co_return token;
    std::optional<QString> got = co_await source();
    if (wanted()) token = std::move(got);
    co_return token;
}

QCoro::Task<void> AgentConversation::ensureSelkaSession(StillWanted wanted) {
    if (!wanted()) throw NoLongerWanted();
    SelkaRepository* selka = d.selka;
    // Asked after the stored session's validation, which may outlast the
    // screen, the conversation or the sign-in.
    SelkaRepository::AccessTokenSource source = [inner = d.microsoftAccessToken, wanted] {
        // This lambda is not itself a coroutine. It passes its captures by value to a static one,
        // whose frame keeps its own copies, so the task may outlive the lambda and the
        // conversation.
        return tokenWhileWanted(inner, wanted);
    };
    co_await selka->ensureSession(std::move(source));
    if (!wanted()) throw NoLongerWanted();
}

QCoro::Task<QList<ChatMessage>> AgentConversation::loadMessages(QString email, QString chatId, StillWanted wanted) {
    // Repositories and the store outlive the conversation; only the agent id is read from it.
    const QString agentId = m_state.agent.id;
    ChatRepository* chats = d.chats;
    SelkaRepository* selka = d.selka;
    // Read before the back end's wait: what this screen writes meanwhile is
    // already in the list.
    QList<ChatMessage> local;
    try {
        local = d.localStore->messages(email, agentId, chatId);
    } catch (...) {
        local.clear();
    }
    QList<ChatMessage> list;
    try {
        if (agentId == agents::kSelka) {
            co_await ensureSelkaSession(wanted);
            list = co_await selka->getHistory(email, chatId);
        } else if (agentId == agents::kZarvo) {
            list = co_await chats->getHistory(email, chatId);
        }
    } catch (...) {
        list.clear();
    }
    if (!wanted()) co_return QList<ChatMessage>{};
    // The two sources are not merged. With 3 messages from the back end and 5 local ones the 3 are
    // shown; the local 5 appear only when the back end failed, returned nothing or was not asked,
    // as for assistants other than these two.
    if (list.isEmpty()) list = std::move(local);
    co_return list;
}

QCoro::Task<void> AgentConversation::loadHistory(QString chatId) {
    const std::optional<QString> email = userEmail();
    if (!email) co_return;
    const StillWanted wanted = stillWanted(m_exchanges.ticket());
    // Marks the boundary: entries with this key or a higher one were added during the load and are
    // kept, older ones are replaced.
    const quint64 firstAdded = m_nextKey;
    const QList<ChatMessage> list = co_await loadMessages(*email, chatId, wanted);
    // Another conversation may have been opened meanwhile, or the user signed out.
    if (!wanted() || m_state.chatId != chatId) co_return;
    // What the user added during the load (a question, its replies, a card
    // that waits for an answer) stays, after the history and in its order.
    QList<ConversationEntry> added;
    for (ConversationEntry& e : m_state.entries)
        if (e.key >= firstAdded) added.append(std::move(e));
    m_state.entries.clear();
    // With bubbles kept, their ids stay and the history's follow them.
    if (added.isEmpty()) m_msgSeq = 0;
    for (const ChatMessage& m : list) {
        const QString id = QStringLiteral("msg-") + QString::number(m_msgSeq++);
        m_state.entries.append(ConversationEntry{m_nextKey++, MessageEntry{m, id}});
    }
    m_state.entries.append(std::move(added));
    notify();
}

// ---- switching conversations

void AgentConversation::newChat() {
    if (m_closed) return;
    // Must come before the list is cleared and the id changes: it marks the waiting cards done,
    // resumes their runner and ends the old exchange while its entries are still there.
    endExchange(false);
    m_state.chatId = newChatId();
    m_state.entries.clear();
    m_state.typing = false;
    addMessage(ChatRole::agent, m_state.agent.greeting);
    notify();
}

QCoro::Task<void> AgentConversation::resumeChat(QString chatId) {
    if (m_closed) co_return;
    endExchange(false);
    // Set before the load, because loadHistory() drops its result when the open chat is not the
    // one it was asked for.
    m_state.chatId = chatId;
    m_state.entries.clear();
    m_state.typing = false;
    notify();
    const AnswerTicket alive = m_life.ticket();
    co_await loadHistory(chatId);
    if (!alive || m_closed) co_return;
    Q_EMIT scrollToEndRequested();
}

// ---- history sheet data

QCoro::Task<QList<ChatSummary>> AgentConversation::agentChats() {
    const std::optional<QString> email = userEmail();
    if (!email) co_return QList<ChatSummary>{};
    const QString agentId = m_state.agent.id;
    ChatRepository* chats = d.chats;
    SelkaRepository* selka = d.selka;
    // Bound to the sign-in and the conversation's life but not to an exchange, so starting a new
    // chat leaves the listing valid.
    const StillWanted wanted = stillWanted(std::nullopt);
    QList<ChatSummary> local = d.localStore->chats(*email, agentId);
    QList<ChatSummary> remote;
    try {
        if (agentId == agents::kSelka) {
            co_await ensureSelkaSession(wanted);
            remote = co_await selka->listChats(*email);
        } else if (agentId == agents::kZarvo) {
            const QList<ChatSummary> all = co_await chats->listChats(*email);
            // The back end's list may hold chats of other assistants; only this one's are kept
            // before the merge with the local list.
            for (const ChatSummary& s : all)
                if (s.agentId == agents::kZarvo) remote.append(s);
        }
    } catch (...) {
        remote.clear();
    }
    if (!wanted()) co_return QList<ChatSummary>{};
    co_return mergeChatSummaries(remote, local);
}

QCoro::Task<void> AgentConversation::deleteChatEverywhere(QString chatId) {
    const std::optional<QString> email = userEmail();
    if (!email) co_return;
    const QString agentId = m_state.agent.id;
    ChatRepository* chats = d.chats;
    SelkaRepository* selka = d.selka;
    LocalChatStore* store = d.localStore;
    const AnswerTicket alive = m_life.ticket();
    try {
        if (agentId == agents::kSelka)
            co_await selka->deleteChat(*email, chatId);
        else if (agentId == agents::kZarvo)
            co_await chats->deleteChat(*email, chatId);
    } catch (...) {
        // The local copy goes whatever the back end said.
    }
    try {
        store->deleteChat(*email, agentId, chatId);
    } catch (const AppError& failure) {
        // The store pointer was copied before the wait, so the local delete runs even if the
        // conversation has gone. Only the message needs it, hence the life ticket before m_closed.
        if (alive && !m_closed) Q_EMIT snack(failure.message(), true);
    }
}

// ---- the exchange

QCoro::Task<AgentReply> AgentConversation::ask(QString chatId, QString message, QString email, bool useWebhook,
                                               std::optional<QString> image, StillWanted wanted) {
    // A copy, like the repository pointers below, so that nothing is read through the conversation
    // after a wait.
    const DornellAgent agent = m_state.agent;
    ChatRepository* chats = d.chats;
    if (agent.id == agents::kSelka) {
        SelkaRepository* selka = d.selka;
        co_await ensureSelkaSession(wanted);
        const AgentReply reply = co_await selka->sendMessage(chatId, email, message, wanted);
        co_return reply;
    }
    if (useWebhook) {
        std::optional<QString> graph;
        // A copy: the source must outlive this wait even if the conversation does not.
        const auto graphToken = d.graphToken;
        if (agent.id == agents::kTuli && graphToken) {
            graph = co_await graphToken(wanted);
            // The token dialog may have outlasted the exchange; throwing here keeps the question
            // from being sent for a chat that is no longer open.
            if (!wanted()) throw NoLongerWanted();
        }
        const WebhookAssistant target{agent.id, agent.webhookUrl.value_or(QString()), agent.id == agents::kTuli};
        const AgentReply reply = co_await chats->sendToWebhook(chatId, graph, message, email, target);
        co_return reply;
    }
    const AgentReply reply =
        co_await chats->sendMessage(chatId, email, message, QStringLiteral("auto"), email, std::move(image));
    co_return reply;
}

// Sends the tool results back and returns the assistant's next reply. A webhook receives them as a
// list, the other route as an ordinary message built by resultsMessage().
QCoro::Task<AgentReply> AgentConversation::continueLoop(QString chatId, QList<AgentToolResult> results,
                                                        QString email, bool useWebhook) {
    const DornellAgent agent = m_state.agent;
    ChatRepository* chats = d.chats;
    if (useWebhook) {
        const WebhookAssistant target{agent.id, agent.webhookUrl.value_or(QString()), agent.id == agents::kTuli};
        const AgentReply reply = co_await chats->continueWithToolResults(chatId, results, email, target);
        co_return reply;
    }
    const AgentReply reply = co_await chats->sendMessage(chatId, email, resultsMessage(results),
                                                         QStringLiteral("auto"), email, std::nullopt);
    co_return reply;
}

// Runs the actions one after another, in the order the reply gave them, with a card for each. The
// card starts as running and turns to awaiting approval only if the runner calls the approver.
QCoro::Task<QList<AgentToolResult>> AgentConversation::runActions(QList<AgentAction> actions, QString email,
                                                                QString chatId, AnswerTicket exchange) {
    const AnswerTicket alive = m_life.ticket();
    AgentToolRunner* runner = d.tools;
    const AgentRunContext context{email, chatId};
    QList<AgentToolResult> results;
    for (const AgentAction& action : actions) {
        const quint64 key = m_nextKey++;
        m_state.entries.append(ConversationEntry{key, ToolEntry{action, std::nullopt, std::nullopt, ToolPhase::running}});
        notify();
        Q_EMIT scrollToEndRequested();

        ToolApprover approve = [this, alive, exchange, key](const AgentAction&,
                                                            const PolicyDecision& decision) -> QCoro::Task<bool> {
            // Everything is passed by value into the static coroutine, so a waiting approval does
            // not depend on this lambda's captures or on the runActions() frame.
            return requestApproval(this, alive, exchange, key, decision);
        };
        const std::optional<AgentToolResult> result =
            co_await guarded(exchange, runner->run(action, context, std::move(approve)));
        // The exchange ended, maybe with the conversation: the caller's wait drops what ran.
        if (!result) co_return results;
        // Looked up afresh, since the list may have grown or been rebuilt by a finished history
        // load during the run.
        if (ConversationEntry* e = entry(key)) {
            if (auto* tool = std::get_if<ToolEntry>(&e->value)) {
                tool->result = *result;
                tool->phase = ToolPhase::done;
            }
        }
        notify();
        Q_EMIT scrollToEndRequested();
        results.append(*result);
    }
    co_return results;
}

QCoro::Task<bool> AgentConversation::requestApproval(AgentConversation* self, AnswerTicket alive,
                                                     AnswerTicket exchange, quint64 key, PolicyDecision decision) {
    auto pending = std::make_shared<Pending>();
    pending->key = key;
    // A closed conversation abandons the approval, which makes the wait below throw; an exchange
    // that merely ended counts as a refusal and returns false. Both are settled before the wait,
    // so it does not suspend.
    if (!alive || self->m_closed) {
        pending->finish(false, true);
    } else if (!self->current(exchange)) {
        pending->finish(false, false);
    } else {
        // Listed before the card is announced, so an answer given from within changed() already
        // finds it; the wait then completes without suspending.
        self->m_pending.append(pending);
        if (ConversationEntry* e = self->entry(key)) {
            if (auto* tool = std::get_if<ToolEntry>(&e->value)) {
                tool->decision = decision;
                tool->phase = ToolPhase::awaitingApproval;
            }
        }
        self->notify();
        Q_EMIT self->scrollToEndRequested();
    }
    // A named awaiter: GCC 12 mishandles non-trivial temporaries in co_await.
    Pending::Awaiter answer{pending};
    const bool approved = co_await answer;
    co_return approved;
}

void AgentConversation::answerApproval(quint64 entryKey, bool approved) {
    if (m_closed) return;
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [&](const std::shared_ptr<Pending>& p) { return p->key == entryKey; });
    if (it == m_pending.end()) return;
    // Keeps the approval alive past the erase. It leaves the list before finish(), because the
    // resumed runner may go straight on to its next action and append another approval, and a
    // second answer for the same key then finds nothing.
    const std::shared_ptr<Pending> pending = *it;
    m_pending.erase(it);
    if (ConversationEntry* e = entry(entryKey))
        if (auto* tool = std::get_if<ToolEntry>(&e->value))
            tool->phase = approved ? ToolPhase::running : ToolPhase::done;
    notify();
    // Last, since it runs the tool's continuation inside this call; the card has already been
    // updated and announced.
    pending->finish(approved, false);
}

// One exchange from question to final reply. It checks that sending is possible, takes the
// tickets, shows and stores the question, then alternates replies and tool runs. Whoever ends the
// exchange early also resets typing and busy through endExchange(), so the early returns after
// that leave them alone.
QCoro::Task<void> AgentConversation::send(QString composerText, std::optional<QString> chipText) {
    const std::optional<QString> email = userEmail();
    if (!email || m_closed) co_return;
    const QString message = (chipText ? *chipText : composerText).trimmed();
    const std::optional<QString> image = m_state.attachmentBase64;
    if (message.isEmpty() && !image) co_return;
    if (m_state.busy) co_return;

    const DornellAgent agent = m_state.agent;
    // All three conditions are needed; an assistant flagged for a webhook but with an empty
    // address falls to the test below. There only the two with a route of their own pass, and the
    // others leave the composer and attachment untouched.
    const bool useWebhook = agent.webhookBacked && agent.webhookUrl && !agent.webhookUrl->isEmpty();
    if (!useWebhook && agent.id != agents::kZarvo && agent.id != agents::kSelka) {
        Q_EMIT snack(agent.name + kUnavailableSuffix, false);
        co_return;
    }

    // The bubble and the stored copy name the file, while the back end gets the bare message. Text
    // "Oi" with foto.png shows "Oi", then "📎 foto.png" on a second line; without text only the
    // file line remains.
    const QString fileName = m_state.attachmentName.value_or(QStringLiteral("imagem"));
    QString display = message;
    if (image) display = message.isEmpty() ? QStringLiteral("📎 ") + fileName
                                           : message + QStringLiteral("\n📎 ") + fileName;

    // Three separate lifetimes: this object, the exchange that a chat switch ends, and the
    // sign-in. They are taken before any signal goes out, and chatId is fixed with them, so later
    // steps keep to the chat the question was asked in.
    const AnswerTicket alive = m_life.ticket();
    const AnswerTicket exchange = m_exchanges.ticket();
    const AnswerTicket session = m_session.ticket();
    const QString chatId = m_state.chatId;

    addMessage(ChatRole::user, display);
    m_state.attachmentBase64.reset();
    m_state.attachmentName.reset();
    m_state.typing = true;
    // Set directly instead of through setBusy(), which would emit at once; this way changed() goes
    // out first, with the bubble, typing and busy all in place.
    m_state.busy = true;
    notify();
    Q_EMIT busyChanged(true);
    Q_EMIT composerCleared();
    Q_EMIT scrollToEndRequested();

    record(*email, chatId, ChatRole::user, display);

    // Each wait below is guarded: once its ticket stops holding it gives
    // nothing, failures included, so the catch and what follows it run only
    // with the conversation still here.
    const StillWanted wanted = stillWanted(exchange);
    std::exception_ptr failure;
    try {
        // Guarded by the conversation's life, not by the exchange, so that a reply arriving after
        // a chat switch still gets here and can be stored under its own chat. The tool run below
        // is guarded by the exchange, because its results are of no use after a switch.
        std::optional<AgentReply> answer =
            co_await guarded(alive, ask(chatId, message, *email, useWebhook, image, wanted));
        if (!answer) co_return;
        AgentReply reply = std::move(*answer);
        for (int round = 0;; ++round) {
            if (!alive || m_closed) co_return;
            // Tested before the exchange, otherwise a reply that came after a sign-out could reach
            // the store through the branch for switched chats.
            if (!session) {
                // Signed out (or someone else signed in) meanwhile: nothing of it is shown or kept.
                if (current(exchange)) endExchange(true);
                notify();
                co_return;
            }
            if (!current(exchange)) {
                // Switched away: the reply still belongs to its conversation.
                if (!reply.text.isEmpty()) record(*email, chatId, ChatRole::agent, reply.text);
                co_return;
            }
            m_state.typing = false;
            notify();
            if (!reply.text.isEmpty()) {
                const QString id = addMessage(ChatRole::agent, reply.text);
                notify();
                Q_EMIT scrollToEndRequested();
                record(*email, chatId, ChatRole::agent, reply.text);
                Q_EMIT replyShown(id, reply.text);
            }
            // An assistant that is not agentic stops after its first reply, whatever actions that
            // reply carries.
            if (!agent.agentic || reply.actions.isEmpty()) break;
            // round is 0 for the first reply, so tools run in rounds 0 to 5. If the seventh reply,
            // at round 6, still asks for tools, its text is shown and the limit message follows.
            if (round >= kMaxToolRounds) {
                addMessage(ChatRole::agent, kRoundLimit);
                notify();
                break;
            }
            const std::optional<QList<AgentToolResult>> results =
                co_await guarded(exchange, runActions(reply.actions, *email, chatId, exchange));
            if (!results || m_closed) co_return;
            if (!session) {
                endExchange(true);
                notify();
                co_return;
            }
            m_state.typing = true;
            notify();
            Q_EMIT scrollToEndRequested();
            std::optional<AgentReply> next =
                co_await guarded(alive, continueLoop(chatId, *results, *email, useWebhook));
            if (!next) co_return;
            reply = std::move(*next);
        }
    } catch (...) {
        // Only kept here; whether it may be shown depends on the ticket checks after the block.
        failure = std::current_exception();
    }
    // Also takes care of NoLongerWanted: thrown after a chat switch it ends here, and thrown after
    // a sign-out it ends in the next test, so neither shows a failure bubble.
    if (!alive || !current(exchange)) co_return;
    if (!session) {
        endExchange(true);
        notify();
        co_return;
    }
    if (failure) {
        m_state.typing = false;
        addMessage(ChatRole::agent, kFailurePrefix + failureText(failure));
        notify();
    }
    // Reached after success, the round limit and a shown failure alike, so the composer is free
    // again in each case.
    setBusy(false);
    notify();
    Q_EMIT scrollToEndRequested();
}
