#pragma once

#include "core/saved_files.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The document assistant's files go to the Downloads folder: exported
// answers and generated documents both go through here.
using DownloadsTarget = saved_files::DownloadsTarget;

namespace quendra_files {

// The file name of a "content-disposition" value: the RFC 5987 UTF-8 form
// first, then the plain one; made safe. None when neither gives a name.
std::optional<QString> nomeDoAnexo(const QString& contentDisposition);

// saved_files::cleanName; empty: "documento.docx".
QString nomeSeguro(const QString& nome);

// saved_files::reserve of `nome` cleaned and always ending in ".docx".
QString reserveInDownloads(const DownloadsTarget& target, const QString& nome);

// saved_files::save of `nome` cleaned and always ending in ".docx".
QString salvarEmDownloads(const DownloadsTarget& target, const QString& nome, const QByteArray& bytes);

// Whether `bytes` can be a .docx: a ZIP archive, which starts "PK\x03\x04".
// A server's error page answered with 200 is not one.
bool isDocx(const QByteArray& bytes);

// The failure of an answer whose bytes are not a document; nothing is saved.
inline const QString kNotADocument =
    QStringLiteral("O servidor não devolveu um documento .docx. Nada foi salvo; tente de novo mais tarde.");

}  // namespace quendra_files

// What the user reads when no program of this computer took the document.
inline const QString kNoProgramToOpen =
    QStringLiteral("Não foi possível abrir o arquivo: nenhum programa deste computador abre documentos .docx.");
