/*
 * Creates folders and files that only their owner can enter or read, and closes existing ones. On
 * Unix the public functions end in one shared check that removes the other users' permission bits,
 * except when ensureFile has just created the file with the right mode. Elsewhere the functions
 * only create what is missing or check that it is there.
 */
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace PrivateFiles {

#ifdef Q_OS_UNIX
namespace {
constexpr mode_t kOthers = S_IRWXG | S_IRWXO;

// Takes the group's and the others' bits away from what `path` names, when
// it is ours and has any.
bool closeToOthers(const QByteArray& path, bool folder) {
    struct stat st {};
    // stat follows symbolic links, so the type, owner and mode are those of the target.
    if (::stat(path.constData(), &st) != 0) return false;
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
    // Tested before the owner: a path that is already closed passes even when it belongs to
    // another user.
    if ((st.st_mode & kOthers) == 0) return true;
    if (st.st_uid != ::geteuid()) return false;
    // Keeps the owner's and the special bits: 0644 becomes 0600, and 0755 becomes 0700.
    return ::chmod(path.constData(), st.st_mode & (S_ISUID | S_ISGID | S_ISVTX | S_IRWXU)) == 0;
}
}  // namespace

bool makeFolder(const QString& path) {
    if (path.isEmpty()) return false;
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The missing folders, from the deepest up; then made from the top down.
    QStringList missing;
    // With only /home/u present, a target of /home/u/a/b gives the list /home/u/a, /home/u/a/b.
    for (QString at = target; !QFileInfo::exists(at); at = QFileInfo(at).path()) {
        missing.prepend(at);
        // The root is its own parent; without this stop the walk would never end there.
        if (QFileInfo(at).path() == at) break;
    }
    for (const QString& folder : std::as_const(missing)) {
        // EEXIST is accepted because another process may have made the folder since the walk; the
        // last check still fails if the target is no folder.
        if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && errno != EEXIST) return false;
    }
    return closeToOthers(QFile::encodeName(target), true);
}

bool closeFile(const QString& path) { return closeToOthers(QFile::encodeName(path), false); }

bool ensureFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes creation and the test for an existing file one step, so a new file has its
    // closed mode from the start.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != EEXIST) return false;
    return closeToOthers(name, false);
}
#else
bool makeFolder(const QString& path) { return !path.isEmpty() && QDir().mkpath(path); }

bool closeFile(const QString& path) { return QFileInfo(path).isFile(); }

bool ensureFile(const QString& path) {
    if (QFileInfo::exists(path)) return QFileInfo(path).isFile();
    QFile file(path);
    // NewOnly makes the open fail if the file has appeared since the check above.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}
#endif

}  // namespace PrivateFiles
