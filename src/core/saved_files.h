#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class KnownFolders;

// Files the program saves for the user in the Downloads folder: names made
// safe on every system the file may travel to, never overwriting anything.
namespace saved_files {

// The user's Downloads folder (the temporary folder when there is none) and
// the clock of the clash suffix.
struct DownloadsTarget {
    const KnownFolders& folders;
    const Clock& clock;  // the local time of the clash suffix

    QString folder() const;
};

// The longest file name, in bytes of the file system's encoding.
inline constexpr qsizetype kMaxNameBytes = 255;

// A name safe on Windows, Linux and macOS: reserved characters, controls
// (DEL and C1 included) and bidirectional overrides become "-", runs of dots
// one dot, no leading dots, blanks or dashes; a device name (CON, NUL, COM1…,
// with or without an extension, any case) gets "_" after it. Nothing of the
// result can leave a folder. Empty, "." or "..": `fallbackName`, cleaned.
QString cleanName(const QString& name, const QString& fallbackName);

// `stem` + `suffix` + `extension`, the stem cut at a whole character so the
// name takes at most kMaxNameBytes bytes on this file system.
QString fitName(const QString& stem, const QString& suffix, const QString& extension);

// A new file in the target folder, created exclusively so nothing is ever
// overwritten: the cleaned `name`, else with the time " (HHMMSS)" before its
// last dot, else " (HHMMSS-2)", "-3"… until one is free. The file is left
// empty; the caller fills it and removes it when that fails (a streamed
// download renames its finished file over it). Throws FileDownloadError
// (disk) when no file can be made. Returns the native path.
QString reserve(const DownloadsTarget& target, const QString& name, const QString& fallbackName);

// The names one save tries, already clean: `free` first, then on a clash
// `clashStem` + " (HHMMSS)" + `clashExtension`, " (HHMMSS-2)"… For features
// whose clash name does not follow the free one's extension.
struct Names {
    QString free;
    QString clashStem;
    QString clashExtension;
};
QString reserve(const DownloadsTarget& target, const Names& names);

// reserve, then the bytes written, flushed and synced to the disk; on any
// failure the new file is removed and FileDownloadError (disk) thrown.
// Returns the native path.
QString save(const DownloadsTarget& target, const QString& name, const QByteArray& bytes,
             const QString& fallbackName = QStringLiteral("arquivo"));

// save under explicit names.
QString save(const DownloadsTarget& target, const Names& names, const QByteArray& bytes);

// The file name a "content-disposition" value gives, as sent (the caller
// cleans it): the RFC 5987 UTF-8 form first, then the plain one. A bad %XX
// or bytes that are not UTF-8 fail the first form. None without a name.
std::optional<QString> nameFromContentDisposition(const QString& contentDisposition);

}  // namespace saved_files

// Whether a saved file may be handed to the associated program: a regular
// file whose real name ends in ".docx" (the server chooses the name).
bool canOpenSavedFile(const QString& caminho);

// Hands a saved document to the program the system associates with it, when
// canOpenSavedFile allows; `falhou` runs on the UI thread, at once or
// shortly after, when nothing opened it.
void openSavedFile(const QString& caminho, std::function<void()> falhou);
