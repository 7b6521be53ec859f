/*
 * Looks up the user's and the program's folders through Qt on each call and keeps nothing between
 * calls. Where Qt has no standard location to offer, a path under the home folder is returned
 * instead. The folders are only named here, not created.
 */
#include "platform/known_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

QString SystemKnownFolders::downloads() const {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/Downloads");
    return dir;
}

QString SystemKnownFolders::temp() const { return QDir::tempPath(); }

QString SystemKnownFolders::executablePath() const { return QCoreApplication::applicationFilePath(); }

QString SystemKnownFolders::executableDir() const { return QCoreApplication::applicationDirPath(); }

QString SystemKnownFolders::appData() const {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.local/share/Tessuro");
    return dir;
}
