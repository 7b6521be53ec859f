#pragma once

#include "core/saved_files.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A Downloads and a temporary folder of their own under a fresh folder, and
// a clock at 14:05:09 local time, the time of the clash suffix.
struct DownloadsFixture {
    QTemporaryDir root;
    FakeKnownFolders folders{root.path()};
    FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(14, 5, 9))};
    FakeOriginMark origin;

    DownloadsFixture() {
        QDir().mkpath(folders.downloadsDir);
        QDir().mkpath(folders.tempDir);
    }
    bool ready() const { return root.isValid() && QDir(folders.downloadsDir).exists(); }

    saved_files::DownloadsTarget target() const { return saved_files::DownloadsTarget{folders, clock, origin}; }
    QString downloads() const { return folders.downloadsDir; }
    QStringList namesIn(const QString& dir) const {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    static QByteArray contentOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};
