#include "features/quendra/data/saved_files.h"

#include "core/http/file_download.h"
#include "platform/clock.h"
#include "platform/file_sync.h"
#include "platform/known_folders.h"
#include "platform/logging.h"
#include "platform/open_file.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace {

const QString kDocx = QStringLiteral(".docx");
// Longest stem kept, in UTF-16 units: the suffix and the folder must still fit
// the system's limits.
constexpr qsizetype kMaxStem = 150;
// Clashing names tried before giving up.
constexpr int kMaxAttempts = 1000;

[[noreturn]] void diskFailure() {
    throw FileDownloadError(FileDownloadError::Kind::Disk, FileDownloadTexts{}.disk);
}

// The first `n` UTF-16 units, one fewer when the cut would split a pair.
QString leftWhole(const QString& text, qsizetype n) {
    if (text.size() <= n) return text;
    if (n > 0 && text.at(n - 1).isHighSurrogate()) --n;
    return text.left(n);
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

QString withDocx(const QString& nome) { return nome.endsWith(kDocx, Qt::CaseInsensitive) ? nome : nome + kDocx; }

}  // namespace

QString DownloadsTarget::folder() const {
    const QString downloads = folders.downloads();
    return downloads.trimmed().isEmpty() ? folders.temp() : downloads;
}

namespace quendra_files {

std::optional<QString> nomeDoAnexo(const QString& contentDisposition) {
    if (contentDisposition.isEmpty()) return std::nullopt;
    if (const std::optional<QString> extended =
            valueAfter(contentDisposition, QLatin1String("filename*=UTF-8''"), false, QStringLiteral(";"))) {
        if (const std::optional<QString> decoded = percentDecoded(extended->trimmed())) return nomeSeguro(*decoded);
    }
    if (const std::optional<QString> plain =
            valueAfter(contentDisposition, QLatin1String("filename="), true, QStringLiteral("\";")))
        return nomeSeguro(plain->trimmed());
    return std::nullopt;
}

QString nomeSeguro(const QString& nome) {
    static const QString reserved = QStringLiteral("\\/:*?\"<>|");
    QString out;
    out.reserve(nome.size());
    for (const QChar c : nome) {
        const QChar mapped = (c.unicode() < 0x20 || reserved.contains(c)) ? QChar(u'-') : c;
        // A run of dots becomes one.
        if (mapped == u'.' && out.endsWith(u'.')) continue;
        out += mapped;
    }
    qsizetype lead = 0;
    while (lead < out.size() && (out.at(lead) == u'.' || out.at(lead) == u'-' || out.at(lead).isSpace())) ++lead;
    out = out.mid(lead).trimmed();
    return out.isEmpty() ? QStringLiteral("documento.docx") : out;
}

QString reserveInDownloads(const DownloadsTarget& target, const QString& requestedName) {
    const QString nome = requestedName.trimmed().isEmpty() ? QStringLiteral("documento.docx") : requestedName;
    const QString folder = target.folder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        qCWarning(lcApp) << "saved file: no folder to write into";
        diskFailure();
    }
    const QDir dir(folder);
    QString stem = nome;
    if (stem.endsWith(kDocx, Qt::CaseInsensitive)) stem.chop(kDocx.size());
    stem = leftWhole(stem, kMaxStem);
    if (stem.isEmpty()) stem = QStringLiteral("documento");
    const QString time = target.clock.now().toLocalTime().toString(QStringLiteral("HHmmss"));

    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        QString candidate;
        if (attempt == 0) candidate = nome.size() > kMaxStem ? stem + kDocx : withDocx(nome);
        else if (attempt == 1) candidate = stem + QStringLiteral(" (") + time + QStringLiteral(").docx");
        else candidate = stem + QStringLiteral(" (%1-%2).docx").arg(time).arg(attempt);
        QFile file(dir.filePath(candidate));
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

QString salvarEmDownloads(const DownloadsTarget& target, const QString& nome, const QByteArray& bytes) {
    const QString path = reserveInDownloads(target, nome);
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

}  // namespace quendra_files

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
