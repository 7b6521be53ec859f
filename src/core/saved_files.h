#pragma once

#include "core/http/file_download.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class KnownFolders;
class OriginMark;

// Files the program saves for the user in the Downloads folder: names made
// safe on every system the file may travel to, never overwriting anything.
namespace saved_files {

// The user's Downloads folder (the temporary folder when there is none), the
// clock of the clash suffix and the mark every saved file gets: all of them
// come from the network.
struct DownloadsTarget {
    const KnownFolders& folders;
    const Clock& clock;  // the local time of the clash suffix
    const OriginMark& origin;

    QString folder() const;
};

// The longest file name, in bytes of the file system's encoding.
inline constexpr qsizetype kMaxNameBytes = 255;

// A name safe on Windows, Linux and macOS: reserved characters, controls
// (DEL and C1 included) and bidirectional overrides become "-", runs of dots
// one dot, no leading dots, blanks or dashes; a device name (CON, NUL, COM1…,
// COM¹…, with or without an extension, any case) gets "_" after it. Nothing
// of the result can leave a folder. Empty, "." or "..": `fallbackName`, cleaned.
// Every name a file is saved under, the server's or a record's, goes through here.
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

// The names one save tries: `free` first, then on a clash `clashStem` +
// " (HHMMSS)" + `clashExtension`, " (HHMMSS-2)"… For features whose clash
// name does not follow the free one's extension. `free` and `clashStem` go
// through cleanName too; the extension is the caller's own text.
struct Names {
    QString free;
    QString clashStem;
    QString clashExtension;
};
QString reserve(const DownloadsTarget& target, const Names& names);

// The names the one-name reserve tries: `name` cleaned (else `fallbackName`),
// the clash suffix before its last dot.
Names names(const QString& name, const QString& fallbackName);

// reserve, then the bytes written, flushed and synced to the disk and the
// file marked as from the network; on any failure the new file is removed and
// FileDownloadError (disk) thrown. Returns the native path.
QString save(const DownloadsTarget& target, const QString& name, const QByteArray& bytes,
             const QString& fallbackName = QStringLiteral("arquivo"));

// A download saved in the Downloads folder: `fetch` streams the answer into
// the path it is given (a hidden file of the folder, ApiClient::download);
// once it is whole, `namesFor` checks it and names it from what arrived (its
// headers, its size, its path to read the first bytes of) or throws; then it
// is synced to the disk, takes a reserved name (never over another file) in
// one rename, and is marked as from the network. Any failure leaves no file.
// Returns the native path.
using Fetch = std::function<QCoro::Task<FileDownloadResult>(QString into)>;
using NamesFor = std::function<Names(const FileDownloadResult& arrived)>;
QCoro::Task<QString> download(DownloadsTarget target, Fetch fetch, NamesFor namesFor);

// Whether the file at `path` begins with `bytes`.
bool startsWith(const QString& path, const QByteArray& bytes);

// Whether the file at `path` is a whole ZIP archive (a .docx is one): it
// begins with a local header and ends with the end-of-directory record. Qt
// can end a chunked answer cut short without an error; a cut archive lacks
// its end.
bool isWholeZip(const QString& path);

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
