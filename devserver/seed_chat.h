#pragma once

#include "seed_assistants.h"

#include <QHash>
#include <QList>
#include <QString>

// The group back end's conversations with the IT assistant, per user.
struct DevChatSeed {
    QHash<QString, QList<DevAssistantChat>> chats;  // lower-cased e-mail -> conversations, oldest first

    DevAssistantChat* find(const QString& email, const QString& chatId) {
        auto it = chats.find(email.toLower());
        if (it == chats.end()) return nullptr;
        for (DevAssistantChat& chat : *it)
            if (chat.id == chatId) return &chat;
        return nullptr;
    }

    // One earlier conversation, so a fresh stand-in has something to list.
    static DevChatSeed standard() {
        DevChatSeed seed;
        seed.chats[QStringLiteral("carolina.menezes@grupodornell.com.br")].append(DevAssistantChat{
            QStringLiteral("chat_1715950000000"),
            QStringLiteral("Impressora do terceiro andar sem rede"),
            {{QStringLiteral("user"), QStringLiteral("Impressora do terceiro andar sem rede")},
             {QStringLiteral("bot"),
              QStringLiteral("Reiniciei a fila de impressão do servidor. Tente imprimir de novo.")}}});
        return seed;
    }
};
