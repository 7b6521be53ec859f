#include "core/saved_files.h"

#include "core/http/file_download.h"
#include "core/text_cut.h"
#include "platform/clock.h"
#include "platform/file_sync.h"
#include "platform/known_folders.h"
#include "platform/logging.h"

#include <QDir>
#include <QFile>

namespace saved_files {

namespace {

// Clashing names tried before giving up.
constexpr int kMaxAttempts = 1000;
// Longer than this after the last dot, it is part of the name, not a type.
constexpr qsizetype kMaxExtension = 16;

[[noreturn]] void diskFailure() {
    throw FileDownloadError(FileDownloadError::Kind::Disk, FileDownloadTexts{}.disk);
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Embedding, override and isolate marks: they would draw the name reversed.
bool isBidiControl(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// Windows opens a device, not a file, for these, whatever follows the first dot.
bool isDeviceName(QStringView base) {
    static const QStringList plain = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                      QStringLiteral("NUL")};
    while (!base.isEmpty() && base.back().isSpace()) base.chop(1);
    if (base.size() == 3) return plain.contains(base.toString(), Qt::CaseInsensitive);
    if (base.size() != 4 || base.at(3) < u'1' || base.at(3) > u'9') return false;
    return base.left(3).compare(QLatin1String("COM"), Qt::CaseInsensitive) == 0 ||
           base.left(3).compare(QLatin1String("LPT"), Qt::CaseInsensitive) == 0;
}

QString cleaned(const QString& name) {
    static const QString reserved = QStringLiteral("\\/:*?\"<>|");
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            out += c;
            out += name.at(++i);
            continue;
        }
        const char32_t u = c.unicode();
        const bool bad = isControl(u) || isBidiControl(u) || c.isSurrogate() || reserved.contains(c);
        const QChar mapped = bad ? QChar(u'-') : c;
        // A run of dots becomes one.
        if (mapped == u'.' && out.endsWith(u'.')) continue;
        out += mapped;
    }
    qsizetype lead = 0;
    while (lead < out.size() && (out.at(lead) == u'.' || out.at(lead) == u'-' || out.at(lead).isSpace())) ++lead;
    out = out.mid(lead).trimmed();
    if (out == QLatin1String(".") || out == QLatin1String("..")) return {};
    const qsizetype dot = out.indexOf(u'.');
    const qsizetype baseEnd = dot < 0 ? out.size() : dot;
    if (isDeviceName(QStringView(out).left(baseEnd))) out.insert(baseEnd, u'_');
    return out;
}

// Where the extension starts (its dot), or the end when the name has none.
qsizetype extensionStart(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || name.size() - dot - 1 > kMaxExtension || dot == name.size() - 1) return name.size();
    for (qsizetype i = dot + 1; i < name.size(); ++i)
        if (name.at(i).isSpace()) return name.size();
    return dot;
}

// The start of `text` of at most `units` UTF-16 units ending between two
// characters: between graphemes when one fits, else between code points.
qsizetype wholePrefix(const QString& text, qsizetype units) {
    const qsizetype grapheme = wholeCharacterPrefixLength(text, units);
    if (grapheme > 0 || units <= 0) return grapheme;
    qsizetype n = std::min(units, text.size());
    if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate()) --n;
    return n;
}

}  // namespace

QString DownloadsTarget::folder() const {
    const QString downloads = folders.downloads();
    return downloads.trimmed().isEmpty() ? folders.temp() : downloads;
}

QString cleanName(const QString& name, const QString& fallbackName) {
    const QString out = cleaned(name);
    if (!out.isEmpty()) return out;
    const QString fallback = cleaned(fallbackName);
    return fallback.isEmpty() ? QStringLiteral("arquivo") : fallback;
}

QString fitName(const QString& stem, const QString& suffix, const QString& extension) {
    const qsizetype fixed = QFile::encodeName(suffix + extension).size();
    // Every unit takes at least one byte, so no more units than bytes can fit.
    qsizetype n = wholePrefix(stem, kMaxNameBytes);
    while (n > 0 && QFile::encodeName(stem.left(n)).size() + fixed > kMaxNameBytes) n = wholePrefix(stem, n - 1);
    QString kept = stem.left(n);
    if (n < stem.size()) {
        // A cut that ends on a blank would leave it before the suffix.
        while (!kept.isEmpty() && kept.back().isSpace()) kept.chop(1);
    }
    return kept + suffix + extension;
}

QString reserve(const DownloadsTarget& target, const QString& name, const QString& fallbackName) {
    const QString nome = cleanName(name, fallbackName);
    const QString folder = target.folder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        qCWarning(lcApp) << "saved file: no folder to write into";
        diskFailure();
    }
    const QDir dir(folder);
    const qsizetype dot = extensionStart(nome);
    const QString stem = nome.left(dot);
    const QString extension = nome.mid(dot);
    const QString time = target.clock.now().toLocalTime().toString(QStringLiteral("HHmmss"));

    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        QString suffix;
        if (attempt == 1) suffix = QStringLiteral(" (") + time + QLatin1Char(')');
        else if (attempt > 1) suffix = QStringLiteral(" (%1-%2)").arg(time).arg(attempt);
        QFile file(dir.filePath(fitName(stem, suffix, extension)));
        // NewOnly fails when the name is taken, so two saves never share a file.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            return QDir::toNativeSeparators(file.fileName());
        }
        if (!file.exists()) {
            qCWarning(lcApp) << "saved file: cannot create:" << file.errorString();
            diskFailure();
        }
    }
    qCWarning(lcApp) << "saved file: every name is taken";
    diskFailure();
}

QString save(const DownloadsTarget& target, const QString& name, const QByteArray& bytes,
             const QString& fallbackName) {
    const QString path = reserve(target, name, fallbackName);
    QFile file(QDir::fromNativeSeparators(path));
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly) &&
                         file.write(bytes) == bytes.size() && file.flush() && syncToDisk(file);
    if (!written) {
        qCWarning(lcApp) << "saved file: write failed:" << file.errorString();
        file.close();
        file.remove();
        diskFailure();
    }
    file.close();
    return path;
}

}  // namespace saved_files
