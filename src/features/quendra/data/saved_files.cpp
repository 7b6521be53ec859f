#include "features/quendra/data/saved_files.h"

#include "platform/open_file.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace {

const QString kDocx = QStringLiteral(".docx");
const QString kFallback = QStringLiteral("documento.docx");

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

QString nomeSeguro(const QString& nome) { return saved_files::cleanName(nome, kFallback); }

QString reserveInDownloads(const DownloadsTarget& target, const QString& nome) {
    return saved_files::reserve(target, withDocx(nomeSeguro(nome)), kFallback);
}

QString salvarEmDownloads(const DownloadsTarget& target, const QString& nome, const QByteArray& bytes) {
    return saved_files::save(target, withDocx(nomeSeguro(nome)), bytes, kFallback);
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
