#pragma once

#include "core/json.h"
#include "core/models/chat_message.h"

#include <QList>
#include <QString>

class Clock;
class Preferences;

// Every conversation line the user saw, kept on this computer per user and
// assistant, so conversations of back ends without history can be reopened
// and any history survives an unreachable back end. Holds nothing itself:
// every call reads and writes the preferences store, whole values at a time.
// The calls are synchronous, like the store, so two of them never interleave.
//
//   lchat_msg_<e-mail>_<agent>_<chat>  JSON list of {"role", "content"}, oldest first
//   lchat_idx_<e-mail>_<agent>         JSON list of {"id", "title", "ts"}
//   lchat_agents_<e-mail>              JSON list of the agent ids written to
class LocalChatStore {
public:
    LocalChatStore(Preferences& preferences, const Clock& clock);

    static constexpr qsizetype kMaxMessages = 200;
    static constexpr qsizetype kMaxConversations = 50;
    static constexpr qsizetype kTitleLength = 46;  // characters, before the ellipsis

    void append(const QString& agentId, const QString& chatId, ChatRole role, const QString& text,
                const QString& email);
    QList<ChatMessage> messages(const QString& email, const QString& agentId, const QString& chatId) const;
    // Newest last message first.
    QList<ChatSummary> chats(const QString& email, const QString& agentId) const;
    // Every assistant's conversations together, newest last message first.
    QList<ChatSummary> allChats(const QString& email) const;
    // Drops the conversation from the index and its messages.
    void deleteChat(const QString& email, const QString& agentId, const QString& chatId);

    // Blanks trimmed, inner runs of white space one space, at most 46
    // characters and then "…"; never half of a surrogate pair.
    static QString titleFrom(const QString& text);

    static QString messagesKey(const QString& email, const QString& agentId, const QString& chatId);
    static QString indexKey(const QString& email, const QString& agentId);
    static QString agentsKey(const QString& email);

private:
    // A missing, empty, unreadable or non-list value reads as an empty list;
    // items that are not objects (or, for the agents list, not texts) are dropped.
    Json readList(const QString& key, bool objects = true) const;
    void writeList(const QString& key, const Json& list);

    Preferences& m_preferences;
    const Clock& m_clock;
};
