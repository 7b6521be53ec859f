/*
 * Forces an open file's data onto the disk and swaps one file for another, through the C runtime
 * on Windows and POSIX calls elsewhere.
 */
#include "platform/file_sync.h"

#include "platform/logging.h"

#include <QFile>
#include <QString>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

bool syncToDisk(QFile& file) {
    const int handle = file.handle();
    // A file that is not open has the handle -1, so there is nothing to sync.
    if (handle < 0) return false;
#ifdef Q_OS_WIN
    return _commit(handle) == 0;
#else
    return ::fsync(handle) == 0;
#endif
}

namespace {
std::filesystem::path fsPath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}
}  // namespace

bool replaceFile(const QString& from, const QString& to) {
    std::error_code error;
    // The error_code form reports a failed rename in `error` instead of throwing.
    std::filesystem::rename(fsPath(from), fsPath(to), error);
    if (error) qCWarning(lcApp) << "rename failed:" << QString::fromStdString(error.message());
    return !error;
}
