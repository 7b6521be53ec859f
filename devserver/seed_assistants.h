#pragma once

#include "seed_quendra_docs.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One conversation kept by an assistant's stand-in back end.
struct DevAssistantMessage {
    QString role;  // "user" or "bot"
    QString content;
};

struct DevAssistantChat {
    QString id;
    QString title;
    QList<DevAssistantMessage> history;
};

// The state of one assistant back end: sessions and each user's conversations.
struct DevAssistantBackend {
    QHash<QString, QString> sessions;                    // session token -> e-mail
    QHash<QString, QList<DevAssistantChat>> chats;       // user name -> conversations, oldest first
    int issued = 0;                                      // session tokens handed out so far

    // The e-mail of the session named by the "session_token" cookie of a
    // Cookie header (the first one when several are sent); empty when none.
    QString emailForCookie(const QByteArray& cookieHeader) const;
    DevAssistantChat* findChat(const QString& user, const QString& chatId);
};

// Seed data of the assistants stand-in: the regulatory assistant ("/selka")
// and the document assistant ("/quendra"). Both resolve Microsoft access
// tokens through DevSeed::msAccessTokens.
struct DevAssistantsSeed {
    DevAssistantBackend selka;
    DevAssistantBackend quendra;
    // The document assistant's generator: catalogue, drafts and jobs.
    DevQuendraDocsSeed documentos;
};

inline QString DevAssistantBackend::emailForCookie(const QByteArray& cookieHeader) const {
    for (const QByteArray& part : cookieHeader.split(';')) {
        const QByteArray pair = part.trimmed();
        if (!pair.startsWith("session_token=")) continue;
        return sessions.value(QString::fromUtf8(pair.mid(int(sizeof("session_token=")) - 1)));
    }
    return {};
}

inline DevAssistantChat* DevAssistantBackend::findChat(const QString& user, const QString& chatId) {
    auto it = chats.find(user);
    if (it == chats.end()) return nullptr;
    for (DevAssistantChat& chat : *it)
        if (chat.id == chatId) return &chat;
    return nullptr;
}
