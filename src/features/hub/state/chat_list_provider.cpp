/*
 * Keeps one entry for each watched e-mail and fills it from three sources. watch, invalidate and a
 * change of person all lead to startLoad, which puts the entry back to Loading and starts runLoad
 * if mayLoad agrees. Every load carries a number and a guard ticket, and its answer is stored only
 * while both still hold. Listeners are told by changed and then read state.
 */
#include "features/hub/state/chat_list_provider.h"

#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "features/conversations/chat_repository.h"
#include "features/conversations/local_chat_store.h"
#include "features/conversations/selka_repository.h"


#include <exception>

ChatListProvider::ChatListProvider(AuthController& auth, ChatRepository& chats, SelkaRepository& selka,
                                   LocalChatStore& local, QObject* parent)
    : QObject(parent), m_auth(auth), m_chats(chats), m_selka(selka), m_local(local) {
    m_userEmail = m_auth.state().user ? m_auth.state().user->email : QString();
    m_guard.followSession(&m_auth);
    m_session = m_guard.ticket();
    connect(&m_auth, &AuthController::stateChanged, this, [this] { followUser(); });
}

ChatListProvider::State ChatListProvider::state(const QString& email) const {
    const auto it = m_entries.constFind(email);
    return it == m_entries.cend() ? State{} : it->state;
}

// The ticket is asked as well as the e-mail, since the session can end while the e-mail still
// matches.
bool ChatListProvider::mayLoad(const QString& email) const {
    return !email.isEmpty() && email == m_userEmail && m_session;
}

void ChatListProvider::watch(const QString& email) {
    Entry& entry = m_entries[email];
    // A second watcher shares the entry as it stands; neither a load nor a signal follows.
    if (++entry.watchers == 1) startLoad(email);
}

void ChatListProvider::unwatch(const QString& email) {
    const auto it = m_entries.find(email);
    if (it == m_entries.end()) return;
    if (--it->watchers <= 0) m_entries.erase(it);
}

void ChatListProvider::invalidate(const QString& email) {
    if (m_entries.contains(email)) startLoad(email);
}

void ChatListProvider::startLoad(const QString& email) {
    Entry& entry = m_entries[email];
    entry.state = State{};
    // Zero matches no load, as numbers start at 1, so an answer still on its way is dropped even
    // when no new load starts.
    entry.load = 0;
    if (mayLoad(email)) {
        // The number is in place before the task is called, because the task runs at once up to
        // its first wait.
        entry.load = ++m_nextLoad;
        detached(runLoad(email, entry.load), QStringLiteral("recent conversations"));
    }
    Q_EMIT changed(email);
}

void ChatListProvider::followUser() {
    const QString now = m_auth.state().user ? m_auth.state().user->email : QString();
    if (now == m_userEmail) return;
    m_userEmail = now;
    m_session = m_guard.ticket();
    // Nothing of the last person stays, and what is on its way is dropped:
    // every entry starts over (loading only for the person now signed in).
    const QStringList emails = m_entries.keys();
    for (const QString& email : emails) startLoad(email);
}

QCoro::Task<void> ChatListProvider::runLoad(QString email, quint64 load) {
    const AnswerTicket alive = m_guard.ticket();
    State result;
    try {
        QList<ChatSummary> chats = co_await loadFrom(m_chats, m_selka, m_local, email);
        result = State{Status::Ready, std::move(chats)};
    } catch (const std::exception&) {
        result = State{Status::Failed, {}};
    }
    if (!alive) co_return;
    const auto it = m_entries.find(email);
    // After two quick invalidations the entry holds, say, 5, so the answer of load 4 stops here.
    if (it == m_entries.end() || it->load != load) co_return;
    it->state = std::move(result);
    Q_EMIT changed(email);
}

QCoro::Task<QList<ChatSummary>> ChatListProvider::loadFrom(ChatRepository& chats, SelkaRepository& selka,
                                                          LocalChatStore& local, QString email) {
    // Both requests leave before either answer is awaited.
    QCoro::Task<QList<ChatSummary>> group = chats.listChats(email);
    QCoro::Task<QList<ChatSummary>> regulatory = selka.listChatsSilent(email);
    QList<ChatSummary> server;
    try {
        QList<ChatSummary> answer = co_await std::move(group);
        server = std::move(answer);
    } catch (const std::exception&) {
    }
    // Outside the try: an exception from this answer reaches runLoad and makes the whole list
    // Failed.
    QList<ChatSummary> fromSelka = co_await std::move(regulatory);
    server.append(fromSelka);
    QList<ChatSummary> kept;
    try {
        kept = local.allChats(email);
    } catch (const std::exception&) {
    }
    co_return mergeChatSummaries(server, kept);
}
