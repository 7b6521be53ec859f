#include "platform/open_file.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace {

std::function<bool(const QString&)>& opener() {
    static std::function<bool(const QString&)> current;
    return current;
}

bool systemOpen(const QString& path) {
#ifdef Q_OS_WIN
    return QProcess::startDetached(QStringLiteral("explorer.exe"), {QDir::toNativeSeparators(path)});
#else
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
}

}  // namespace

bool openWithAssociatedProgram(const QString& path) {
    if (path.isEmpty()) return false;
    if (opener()) return opener()(path);
    return systemOpen(path);
}

void setAssociatedProgramOpener(std::function<bool(const QString&)> replacement) {
    opener() = std::move(replacement);
}
