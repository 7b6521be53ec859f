#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// The key=value configuration file shipped beside the executable (".env"),
// read once at start-up. Every key is then read on demand; a key the file
// does not hold is absent, and so is every key when the file was unreadable.
class Config {
public:
    // Larger files are refused.
    static constexpr qint64 kMaxFileSize = 1024 * 1024;

    // Reads the file; a missing, empty or unreadable file, one that is not a
    // regular file (a directory, a FIFO, a device) or one larger than
    // kMaxFileSize leaves the configuration empty and returns false.
    static bool load(const QString& path);
    // Where the file is looked for: $TESSURO_CONFIG, else ".env" beside the executable.
    static QString defaultPath();
    static std::optional<QString> value(const QString& key);
    // Replaces the whole configuration (start-up and tests).
    static void set(QHash<QString, QString> values);
    static QHash<QString, QString> parse(const QByteArray& text);
};
