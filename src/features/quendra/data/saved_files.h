#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class KnownFolders;

// Where the document assistant's files go: the user's Downloads folder (the
// temporary folder when there is none), a time suffix on a clash. Exported
// answers and generated documents both go through here.
struct DownloadsTarget {
    const KnownFolders& folders;
    const Clock& clock;  // the local time of the clash suffix

    QString folder() const;
};

namespace quendra_files {

// The file name of a "content-disposition" value: the RFC 5987 UTF-8 form
// first, then the plain one; made safe. None when neither gives a name.
std::optional<QString> nomeDoAnexo(const QString& contentDisposition);

// A name safe on Windows: reserved characters and controls become "-", runs
// of dots one dot, no leading dots, blanks or dashes; empty: "documento.docx".
QString nomeSeguro(const QString& nome);

// A new file in the target folder, created exclusively so nothing is ever
// overwritten: `nome` (always ending in ".docx"), else the stem with the time
// "(HHMMSS)", else with "(HHMMSS-2)", "-3"… until one is free. The file is
// left empty; the caller fills it and removes it when that fails (a streamed
// download renames its finished file over it). Throws FileDownloadError
// (disk) when no file can be made. Returns the native path.
QString reserveInDownloads(const DownloadsTarget& target, const QString& nome);

// reserveInDownloads, then the bytes written, flushed and synced to the
// disk; on any failure the new file is removed and FileDownloadError (disk)
// thrown. Returns the native path.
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
