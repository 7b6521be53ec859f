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

}  // namespace quendra_files

// Whether a saved file may be handed to the associated program: a regular
// file whose real name ends in ".docx" (the server chooses the name).
bool canOpenSavedFile(const QString& caminho);

// What the user reads when no program of this computer took the document.
inline const QString kNoProgramToOpen =
    QStringLiteral("Não foi possível abrir o arquivo: nenhum programa deste computador abre documentos .docx.");

// Hands a saved document to the program the system associates with it, when
// canOpenSavedFile allows; `falhou` runs on the UI thread, at once or
// shortly after, when nothing opened it.
void openSavedFile(const QString& caminho, std::function<void()> falhou);
