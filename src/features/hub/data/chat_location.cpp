/*
 * Builds the locations of an agent and of a chat; percent-encoding yields pure ASCII, so reading
 * the bytes as Latin-1 loses nothing.
 */
#include "features/hub/data/chat_location.h"

#include <QUrl>

QString hub::chatLocation(const QString& agentId, const QString& chatId) {
    return QStringLiteral("/agent/") + QString::fromLatin1(QUrl::toPercentEncoding(agentId)) +
           QStringLiteral("?chat=") + QString::fromLatin1(QUrl::toPercentEncoding(chatId));
}

QString hub::agentLocation(const QString& agentId) {
    return QStringLiteral("/agent/") + QString::fromLatin1(QUrl::toPercentEncoding(agentId));
}
