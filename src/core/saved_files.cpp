#include "core/saved_files.h"

#include "core/http/file_download.h"
#include "core/text_cut.h"
#include "platform/clock.h"
#include "platform/file_sync.h"
#include "platform/known_folders.h"
#include "platform/origin_mark.h"
#include "platform/logging.h"

#include "platform/open_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>

namespace saved_files {

namespace {

// The name of a file whose own name cleans to nothing.
const QString kFallback = QStringLiteral("arquivo");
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
    if (base.size() != 4) return false;
    // Windows reads the superscripts ¹ ² ³ as the digits they stand for here.
    const QChar digit = base.at(3);
    const bool port = (digit >= u'1' && digit <= u'9') || digit == QChar(0x00B9) || digit == QChar(0x00B2) ||
                      digit == QChar(0x00B3);
    if (!port) return false;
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
    return fallback.isEmpty() ? kFallback : fallback;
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

QString reserve(const DownloadsTarget& target, const Names& given) {
    // Whoever made them, the names pass the one cleaning (a clean one stays as it is).
    const Names names{cleanName(given.free, kFallback), cleanName(given.clashStem, kFallback), given.clashExtension};
    const QString folder = target.folder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        qCWarning(lcApp) << "saved file: no folder to write into";
        diskFailure();
    }
    const QDir dir(folder);
    const QString time = target.clock.now().toLocalTime().toString(QStringLiteral("HHmmss"));

    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        QString name;
        if (attempt == 0) name = fitName(names.free, {}, {});
        else if (attempt == 1) name = fitName(names.clashStem, QStringLiteral(" (") + time + u')', names.clashExtension);
        else name = fitName(names.clashStem, QStringLiteral(" (%1-%2)").arg(time).arg(attempt), names.clashExtension);
        QFile file(dir.filePath(name));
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

Names names(const QString& name, const QString& fallbackName) {
    const QString nome = cleanName(name, fallbackName);
    const qsizetype dot = extensionStart(nome);
    const QString stem = nome.left(dot);
    const QString extension = nome.mid(dot);
    return Names{fitName(stem, {}, extension), stem, extension};
}

QString reserve(const DownloadsTarget& target, const QString& name, const QString& fallbackName) {
    return reserve(target, names(name, fallbackName));
}

namespace {

// The mark of a file from the network; a file system that keeps none
// leaves the file as it is.
void markFromInternet(const DownloadsTarget& target, const QString& path) {
    if (!target.origin.markFromInternet(path)) qCWarning(lcApp) << "saved file: no mark of origin";
}

// Fills the reserved file; on any failure it is removed.
QString filled(const DownloadsTarget& target, const QString& path, const QByteArray& bytes) {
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
    markFromInternet(target, path);
    return path;
}

// What a streamed file holds, on the disk itself.
bool synced(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) && syncToDisk(file);
}

bool isHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Percent escapes decoded as UTF-8; none for a malformed escape or bytes that
// are not UTF-8.
std::optional<QString> percentDecoded(const QString& text) {
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'%') {
            bytes += QString(c).toUtf8();
            continue;
        }
        if (i + 2 >= text.size() || !isHex(text.at(i + 1)) || !isHex(text.at(i + 2))) return std::nullopt;
        bytes += char(text.mid(i + 1, 2).toInt(nullptr, 16));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString out = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return out;
}

// The value after the first case-blind `marker` that is followed by one,
// up to the first of `stops` (or the end).
std::optional<QString> valueAfter(const QString& header, QLatin1String marker, bool skipQuote, const QString& stops) {
    for (qsizetype at = header.indexOf(marker, 0, Qt::CaseInsensitive); at >= 0;
         at = header.indexOf(marker, at + 1, Qt::CaseInsensitive)) {
        qsizetype start = at + marker.size();
        if (skipQuote && start < header.size() && header.at(start) == u'"') ++start;
        qsizetype end = start;
        while (end < header.size() && !stops.contains(header.at(end))) ++end;
        if (end > start) return header.mid(start, end - start);
        if (!skipQuote) return std::nullopt;  // only the first extended form counts
    }
    return std::nullopt;
}

}  // namespace

QString save(const DownloadsTarget& target, const QString& name, const QByteArray& bytes,
             const QString& fallbackName) {
    return filled(target, reserve(target, name, fallbackName), bytes);
}

QCoro::Task<QString> download(DownloadsTarget target, Fetch fetch, NamesFor namesFor) {
    const QString folder = target.folder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        qCWarning(lcApp) << "saved file: no folder to write into";
        diskFailure();
    }
    // In the same folder, so taking the name is one rename; removed with this
    // frame unless it took one.
    QTemporaryFile staged(QDir(folder).filePath(QStringLiteral(".tessuro-XXXXXX.download")));
    if (!staged.open()) {
        qCWarning(lcApp) << "saved file: cannot create:" << staged.errorString();
        diskFailure();
    }
    staged.close();  // the finished download is renamed over it
    const QString stagedPath = staged.fileName();
    const FileDownloadResult arrived = co_await fetch(stagedPath);
    const Names names = namesFor(arrived);
    if (!synced(stagedPath)) {
        qCWarning(lcApp) << "saved file: sync failed";
        diskFailure();
    }
    const QString path = reserve(target, names);
    if (!replaceFile(stagedPath, QDir::fromNativeSeparators(path))) {
        QFile::remove(QDir::fromNativeSeparators(path));
        diskFailure();
    }
    staged.setAutoRemove(false);
    markFromInternet(target, path);
    co_return path;
}

bool startsWith(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(bytes.size()) == bytes;
}

bool isWholeZip(const QString& path) {
    // The end record: 22 bytes and a comment of at most 65535.
    constexpr qint64 kRecord = 22;
    constexpr qint64 kLongestTail = kRecord + 65535;
    if (!startsWith(path, QByteArrayLiteral("PK\x03\x04"))) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 4 + kRecord) return false;
    const qint64 from = std::max<qint64>(0, file.size() - kLongestTail);
    if (!file.seek(from)) return false;
    const QByteArray tail = file.readAll();
    // The last signature whose record and comment end the file.
    for (qsizetype at = tail.size() - kRecord; at >= 0; --at) {
        if (!tail.sliced(at).startsWith("PK\x05\x06")) continue;
        const auto commentLength = qsizetype(uchar(tail.at(at + 20))) | (qsizetype(uchar(tail.at(at + 21))) << 8);
        if (at + kRecord + commentLength == tail.size()) return true;
    }
    return false;
}

std::optional<QString> nameFromContentDisposition(const QString& contentDisposition) {
    if (contentDisposition.isEmpty()) return std::nullopt;
    if (const std::optional<QString> extended =
            valueAfter(contentDisposition, QLatin1String("filename*=UTF-8''"), false, QStringLiteral(";"))) {
        if (std::optional<QString> decoded = percentDecoded(extended->trimmed())) return decoded;
    }
    if (const std::optional<QString> plain =
            valueAfter(contentDisposition, QLatin1String("filename="), true, QStringLiteral("\";")))
        return plain->trimmed();
    return std::nullopt;
}

}  // namespace saved_files

bool canOpenSavedFile(const QString& caminho) {
    const QFileInfo info(caminho);
    if (info.isSymLink() || !info.isFile()) return false;
    return info.fileName().endsWith(QStringLiteral(".docx"), Qt::CaseInsensitive) && info.completeBaseName() != QString();
}

void openSavedFile(const QString& caminho, std::function<void()> falhou) {
    // The name came from the server: nothing but a saved .docx is ever handed on.
    if (!canOpenSavedFile(caminho)) return;
    std::function<void()> late = falhou;
    if (!openWithAssociatedProgram(QFileInfo(caminho).absoluteFilePath(), std::move(late)) && falhou) falhou();
}
