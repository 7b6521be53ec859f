/*
 * Gives the assistant's documents a usable file name and puts them in Downloads through the shared
 * saved_files code. A name is cleaned first and only then given its ending, so both the reserving
 * and the saving path arrive at the same name.
 */
#include "features/quendra/data/saved_files.h"

namespace {

const QString kDocx = QStringLiteral(".docx");
const QString kFallback = QStringLiteral("documento.docx");

// The test ignores case: "Ata.DOCX" stays as it is, "Ata" becomes "Ata.docx".
QString withDocx(const QString& nome) { return nome.endsWith(kDocx, Qt::CaseInsensitive) ? nome : nome + kDocx; }

}  // namespace

namespace quendra_files {

std::optional<QString> nomeDoAnexo(const QString& contentDisposition) {
    const std::optional<QString> nome = saved_files::nameFromContentDisposition(contentDisposition);
    if (!nome) return std::nullopt;
    return nomeSeguro(*nome);
}

QString nomeSeguro(const QString& nome) { return saved_files::cleanName(nome, kFallback); }

QString reserveInDownloads(const DownloadsTarget& target, const QString& nome) {
    return saved_files::reserve(target, withDocx(nomeSeguro(nome)), kFallback);
}

QString salvarEmDownloads(const DownloadsTarget& target, const QString& nome, const QByteArray& bytes) {
    return saved_files::save(target, withDocx(nomeSeguro(nome)), bytes, kFallback);
}

// Compares the first four bytes only; empty or shorter input gives false.
bool isDocx(const QByteArray& bytes) { return bytes.startsWith(QByteArrayLiteral("PK\x03\x04")); }

}  // namespace quendra_files

