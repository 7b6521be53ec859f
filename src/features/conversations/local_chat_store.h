#pragma once

#include "core/models/chat_message.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>

#include <chrono>

class Clock;
class Preferences;
class QSqlError;

// Every conversation line the user saw, kept on this computer per user and
// assistant, so conversations of back ends without history can be reopened
// and any history survives an unreachable back end.
//
// One SQLite file (kFileName) in the program's data folder, in WAL mode; each
// append is one small transaction, so a message costs a few page writes
// whatever else is stored. The calls are synchronous and run on the UI
// thread, so two of them never interleave. Conversation ids, e-mails and
// assistant ids are values of columns, never parts of a key.
//
// What an earlier version kept in the preferences store (the "lchat_" keys
// below) is moved into the database the first time it is opened, then
// removed from the preferences. A file SQLite cannot read as a database is
// renamed aside with the time (kFileName + ".damaged-yyyyMMdd-HHmmss") and a
// new one started.
//
// SQLite's own checkpoint, which copies the log back into the file inside
// whichever commit crosses 4 MB, is off: the log is checkpointed once no
// write has come for `idleCheckpoint`, right after a write that leaves it
// past `walCheckpointBytes`, and at close.
class LocalChatStore {
public:
    // The database lives in `folder`, made when missing; `preferences` is
    // only read for the values of the earlier version.
    LocalChatStore(QString folder, Preferences& preferences, const Clock& clock,
                   std::chrono::milliseconds idleCheckpoint = kIdleCheckpoint,
                   qint64 walCheckpointBytes = kWalCheckpointBytes);
    ~LocalChatStore();
    LocalChatStore(const LocalChatStore&) = delete;
    LocalChatStore& operator=(const LocalChatStore&) = delete;

    static constexpr qsizetype kMaxMessages = 200;
    static constexpr qsizetype kMaxConversations = 50;  // per user and assistant
    static constexpr qsizetype kTitleLength = 46;       // characters, before the ellipsis
    static const QString kFileName;
    static constexpr std::chrono::milliseconds kIdleCheckpoint{3000};
    static constexpr qint64 kWalCheckpointBytes = 16 * 1024 * 1024;

    // Throws AppError (a sentence for the screen) when the message could not
    // be written; nothing of it is kept then.
    void append(const QString& agentId, const QString& chatId, ChatRole role, const QString& text,
                const QString& email);
    // Reads never throw: a database that cannot be read gives empty lists (and a log line).
    QList<ChatMessage> messages(const QString& email, const QString& agentId, const QString& chatId) const;
    // Newest last message first; equal times in the order the conversations were started.
    QList<ChatSummary> chats(const QString& email, const QString& agentId) const;
    // Every assistant's conversations together, in the same order.
    QList<ChatSummary> allChats(const QString& email) const;
    // Drops the conversation and its messages; throws AppError when that could not be written.
    void deleteChat(const QString& email, const QString& agentId, const QString& chatId);

    // Blanks trimmed, inner runs of white space one space, at most 46
    // characters and then "…"; never half of a surrogate pair.
    static QString titleFrom(const QString& text);

    // The earlier version's preferences keys, read once when moving them over:
    //   lchat_msg_<e-mail>_<agent>_<chat>  JSON list of {"role", "content"}, oldest first
    //   lchat_idx_<e-mail>_<agent>         JSON list of {"id", "title", "ts"}
    //   lchat_agents_<e-mail>              JSON list of the agent ids written to
    static QString messagesKey(const QString& email, const QString& agentId, const QString& chatId);
    static QString indexKey(const QString& email, const QString& agentId);
    static QString agentsKey(const QString& email);

private:
    // Opens the database when it is not open yet; false when it cannot be.
    bool ensureOpen() const;
    bool openOnce(QSqlError& failure) const;
    void prepareSchema() const;
    void importPreferences() const;
    void setAsideDamagedFile() const;
    // After a failed statement: a damaged file is set aside for the next call.
    void noteFailure(const QSqlError& error, const char* what) const;
    QList<ChatSummary> listed(const QString& email, const QString* agentId) const;
    // After each committed write: checkpoints now when the log is past its
    // size, else once the program has been idle for a while.
    void wrote();
    void checkpoint(const QString& mode) const;

    QString m_folder;
    QString m_connection;
    Preferences& m_preferences;
    const Clock& m_clock;
    mutable QSqlDatabase m_db;
    mutable bool m_open = false;
    qint64 m_walCheckpointBytes;
    mutable QTimer m_idleCheckpoint;
};
