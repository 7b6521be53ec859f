#pragma once

#include <QByteArray>
#include <QString>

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

// reserve, then the bytes written, flushed and synced to the disk; on any
// failure the new file is removed and FileDownloadError (disk) thrown.
// Returns the native path.
QString save(const DownloadsTarget& target, const QString& name, const QByteArray& bytes,
             const QString& fallbackName = QStringLiteral("arquivo"));

}  // namespace saved_files
