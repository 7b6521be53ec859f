#include "features/conversations/local_chat_store.h"

#include "platform/clock.h"
#include "platform/preferences.h"

#include <QSet>

#include <algorithm>

namespace {

const QString kUntitled = QStringLiteral("Nova conversa");

// "ts" when it is a number; anything else counts as the oldest possible, so
// one damaged entry never hides the others.
qint64 timestampOf(const Json& entry) { return lenient::integer(entry, "ts", 0); }

QString idOf(const Json& entry) { return lenient::textForm(entry, "id"); }

QString titleOf(const Json& entry) {
    const QString title = lenient::textForm(entry, "title");
    return title.isEmpty() ? kUntitled : title;
}

struct Listed {
    qint64 ts;
    ChatSummary summary;
};

// An entry without an id is left out: nobody could open it.
void listEntries(const Json& index, const QString& agentId, QList<Listed>& into) {
    for (const Json& entry : index)
        if (lenient::has(entry, "id"))
            into.append(Listed{timestampOf(entry), ChatSummary{idOf(entry), titleOf(entry), agentId}});
}

// Newest first; entries with the same time keep their stored order.
QList<ChatSummary> newestFirst(QList<Listed> listed) {
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.ts > b.ts; });
    QList<ChatSummary> out;
    out.reserve(listed.size());
    for (Listed& l : listed) out.append(std::move(l.summary));
    return out;
}

}  // namespace

LocalChatStore::LocalChatStore(Preferences& preferences, const Clock& clock)
    : m_preferences(preferences), m_clock(clock) {}

QString LocalChatStore::messagesKey(const QString& email, const QString& agentId, const QString& chatId) {
    return QStringLiteral("lchat_msg_") + email + u'_' + agentId + u'_' + chatId;
}

QString LocalChatStore::indexKey(const QString& email, const QString& agentId) {
    return QStringLiteral("lchat_idx_") + email + u'_' + agentId;
}

QString LocalChatStore::agentsKey(const QString& email) { return QStringLiteral("lchat_agents_") + email; }

QString LocalChatStore::titleFrom(const QString& text) {
    const QString flat = text.simplified();
    // Counted in characters, not UTF-16 units, so a cut never lands inside a pair.
    qsizetype characters = 0;
    for (qsizetype i = 0; i < flat.size(); ++i) {
        if (characters == kTitleLength) return flat.left(i) + QStringLiteral("…");
        if (flat.at(i).isHighSurrogate() && i + 1 < flat.size() && flat.at(i + 1).isLowSurrogate()) ++i;
        ++characters;
    }
    return flat;
}

Json LocalChatStore::readList(const QString& key, bool objects) const {
    Json out = Json::array();
    const std::optional<QString> stored = m_preferences.value(key);
    if (!stored || stored->isEmpty()) return out;
    std::optional<Json> parsed = json::parse(stored->toUtf8());
    if (!parsed || !parsed->is_array()) return out;
    for (Json& item : *parsed)
        if (objects ? item.is_object() : item.is_string()) out.push_back(std::move(item));
    return out;
}

void LocalChatStore::writeList(const QString& key, const Json& list) {
    m_preferences.setValue(key, QString::fromUtf8(json::dump(list)));
}

void LocalChatStore::append(const QString& agentId, const QString& chatId, ChatRole role, const QString& text,
                            const QString& email) {
    const bool fromUser = role == ChatRole::user;

    const QString conversationKey = messagesKey(email, agentId, chatId);
    Json messages = readList(conversationKey);
    Json message = Json::object();
    message["role"] = fromUser ? "user" : "bot";
    message["content"] = json::fromQString(text);
    messages.push_back(std::move(message));
    if (qsizetype(messages.size()) > kMaxMessages)
        messages.erase(messages.begin(), messages.begin() + (qsizetype(messages.size()) - kMaxMessages));
    writeList(conversationKey, messages);

    const QString madeTitle = fromUser ? titleFrom(text) : QString();
    const qint64 now = m_clock.nowMs();
    const QString conversationsKey = indexKey(email, agentId);
    Json index = readList(conversationsKey);
    auto entry = std::find_if(index.begin(), index.end(), [&](const Json& e) { return idOf(e) == chatId; });
    if (entry == index.end()) {
        Json added = Json::object();
        added["id"] = json::fromQString(chatId);
        added["title"] = json::fromQString(madeTitle.isEmpty() ? kUntitled : madeTitle);
        added["ts"] = now;
        index.push_back(std::move(added));
        if (qsizetype(index.size()) > kMaxConversations) {
            // The conversation whose last message is oldest goes, never the one just started.
            auto oldest = index.begin();
            for (auto it = index.begin(); it != index.end() - 1; ++it)
                if (timestampOf(*it) < timestampOf(*oldest)) oldest = it;
            const QString evicted = idOf(*oldest);
            index.erase(oldest);
            m_preferences.remove(messagesKey(email, agentId, evicted));
        }
        entry = index.end() - 1;
    } else {
        (*entry)["ts"] = now;
    }
    if (fromUser && !madeTitle.isEmpty()) {
        const QString current = lenient::textForm(*entry, "title");
        if (current.isEmpty() || current == kUntitled) (*entry)["title"] = json::fromQString(madeTitle);
    }
    writeList(conversationsKey, index);

    const QString agentsListKey = agentsKey(email);
    Json agents = readList(agentsListKey, false);
    const bool known = std::any_of(agents.begin(), agents.end(), [&](const Json& a) {
        return json::toQString(a.get_ref<const std::string&>()) == agentId;
    });
    if (!known) {
        agents.push_back(json::fromQString(agentId));
        writeList(agentsListKey, agents);
    }
}

QList<ChatMessage> LocalChatStore::messages(const QString& email, const QString& agentId,
                                            const QString& chatId) const {
    const Json list = readList(messagesKey(email, agentId, chatId));
    QList<ChatMessage> out;
    out.reserve(qsizetype(list.size()));
    const QDateTime now = m_clock.now();
    for (const Json& item : list) out.append(ChatMessage::fromHistory(item, now));
    return out;
}

QList<ChatSummary> LocalChatStore::chats(const QString& email, const QString& agentId) const {
    QList<Listed> listed;
    listEntries(readList(indexKey(email, agentId)), agentId, listed);
    return newestFirst(std::move(listed));
}

QList<ChatSummary> LocalChatStore::allChats(const QString& email) const {
    QList<Listed> listed;
    QSet<QString> seen;
    for (const Json& agent : readList(agentsKey(email), false)) {
        const QString agentId = json::toQString(agent.get_ref<const std::string&>());
        if (seen.contains(agentId)) continue;
        seen.insert(agentId);
        listEntries(readList(indexKey(email, agentId)), agentId, listed);
    }
    return newestFirst(std::move(listed));
}

void LocalChatStore::deleteChat(const QString& email, const QString& agentId, const QString& chatId) {
    const QString conversationsKey = indexKey(email, agentId);
    Json index = readList(conversationsKey);
    Json kept = Json::array();
    for (Json& entry : index)
        if (idOf(entry) != chatId) kept.push_back(std::move(entry));
    writeList(conversationsKey, kept);
    m_preferences.remove(messagesKey(email, agentId, chatId));
}
