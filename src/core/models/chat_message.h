#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

enum class ChatRole { user, agent };

// One line of a conversation. The time is when this object was made, not a
// server time; callers holding the app clock pass its reading.
struct ChatMessage {
    ChatRole role = ChatRole::user;
    QString text;
    QDateTime time;

    ChatMessage(ChatRole role, QString text, QDateTime time = QDateTime::currentDateTime());

    // One message of a back end's history: "role" "bot" is the agent, anything
    // else the user; "content" in its text form.
    static ChatMessage fromHistory(const Json& message, QDateTime time = QDateTime::currentDateTime());
};

// One entry of a conversation list (a server's or the local store's).
struct ChatSummary {
    QString id;
    QString title;  // "Nova conversa" for untitled conversations
    QString agentId;

    // Throws AppError when "id" is missing or not text, so the whole list
    // reading fails instead of keeping an entry nobody can open.
    static ChatSummary fromJson(const Json& conversation);

    bool operator==(const ChatSummary&) const = default;
};

// Joins the server's list with the local one: each id once, a server title
// wins unless it is the placeholder, newest id first.
QList<ChatSummary> mergeChatSummaries(const QList<ChatSummary>& server, const QList<ChatSummary>& local);
