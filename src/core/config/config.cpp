/*
 * Turns key=value text into one process-wide table that value() looks up on demand. load() checks
 * the file, reads it with a size bound and hands the text to parse(), which touches no shared
 * state; load() and set() each replace the table whole, so keys from an earlier configuration
 * don't linger.
 */
#include "core/config/config.h"

#include "platform/logging.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {
// Built on first use, so callers don't depend on the initialization order of globals.
QHash<QString, QString>& store() {
    static QHash<QString, QString> values;
    return values;
}

// Strips one matching outer pair only: "a" becomes a, while "a' and a lone quote stay as they are.
QString unquote(QString value) {
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}
}  // namespace

// Splits at the first '=', so `export URL = "x?a=1"` gives URL the value x?a=1. A repeated key
// keeps its last value, and a '#' after the value stays part of it.
QHash<QString, QString> Config::parse(const QByteArray& text) {
    QHash<QString, QString> out;
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(QLatin1String("export "))) line = line.mid(7).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty()) continue;
        out.insert(key, unquote(line.mid(eq + 1).trimmed()));
    }
    return out;
}

bool Config::load(const QString& path) {
    // Cleared first, so every early return below leaves the table empty.
    store().clear();
    const auto refuse = [&path](const char* reason) {
        qCWarning(lcApp).noquote() << "configuration file" << path << reason << "- using defaults";
        return false;
    };
    // The type is checked before opening: opening a FIFO blocks until a writer
    // comes, and a device such as /dev/zero never ends.
    const QFileInfo info(path);
    if (!info.exists()) {
        qCInfo(lcApp) << "configuration file absent, using defaults";
        return false;
    }
    if (!info.isFile()) return refuse("is not a regular file");
    if (info.size() > kMaxFileSize) return refuse("is larger than 1 MB");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return refuse("is unreadable");
    // Bounded even when the file grew after it was measured.
    const QByteArray text = file.read(kMaxFileSize + 1);
    if (text.size() > kMaxFileSize) return refuse("is larger than 1 MB");
    if (text.trimmed().isEmpty()) {
        qCInfo(lcApp) << "configuration file empty, using defaults";
        return false;
    }
    store() = parse(text);
    qCInfo(lcApp) << "configuration loaded:" << store().size() << "keys";
    return true;
}

QString Config::defaultPath() {
    const QString fromEnv = qEnvironmentVariable("TESSURO_CONFIG");
    if (!fromEnv.isEmpty()) return fromEnv;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/.env");
}

// A key written as `KEY=` is present with an empty value; only a missing key gives nullopt.
std::optional<QString> Config::value(const QString& key) {
    auto it = store().constFind(key);
    if (it == store().constEnd()) return std::nullopt;
    return *it;
}

void Config::set(QHash<QString, QString> values) { store() = std::move(values); }
