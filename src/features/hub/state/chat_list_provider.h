#pragma once

#include "core/async/late_answer_guard.h"
#include "core/models/chat_message.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

class AuthController;
class ChatRepository;
class LocalChatStore;
class SelkaRepository;

// The signed-in person's recent conversations of every assistant: the group
// back end's list, the regulatory assistant's and the local store's, merged.
// Kept per e-mail only while someone watches it: the first watch loads it,
// the last unwatch drops it, so the next watch loads afresh. Only the
// signed-in person's e-mail is ever loaded; when that person changes every
// list is dropped and a load still on its way is thrown away on arrival. From
// the moment the person's session ends (a sign-out's start included) nothing
// more is loaded or shown for them.
class ChatListProvider final : public QObject {
    Q_OBJECT
public:
    enum class Status { Loading, Failed, Ready };
    struct State {
        Status status = Status::Loading;
        QList<ChatSummary> chats;
    };

    ChatListProvider(AuthController& auth, ChatRepository& chats, SelkaRepository& selka, LocalChatStore& local,
                     QObject* parent = nullptr);

    State state(const QString& email) const;
    void watch(const QString& email);
    void unwatch(const QString& email);
    int watchers(const QString& email) const { return m_entries.value(email).watchers; }
    // Loads the list again (showing Loading meanwhile) when it is watched.
    void invalidate(const QString& email);

    // The three sources side by side; a failing back-end list or local read
    // counts as empty.
    static QCoro::Task<QList<ChatSummary>> loadFrom(ChatRepository& chats, SelkaRepository& selka,
                                                   LocalChatStore& local, QString email);

Q_SIGNALS:
    void changed(const QString& email);

private:
    struct Entry {
        int watchers = 0;
        quint64 load = 0;  // the load whose answer is awaited; a different one is dropped
        State state;
    };
    void startLoad(const QString& email);
    QCoro::Task<void> runLoad(QString email, quint64 load);
    bool mayLoad(const QString& email) const;
    void followUser();

    AuthController& m_auth;
    ChatRepository& m_chats;
    SelkaRepository& m_selka;
    LocalChatStore& m_local;
    QHash<QString, Entry> m_entries;
    QString m_userEmail;
    quint64 m_nextLoad = 0;
    AnswerTicket m_session;   // the signed-in person's session, taken when they arrive
    LateAnswerGuard m_guard;  // follows the sign-in; last: goes first
};
