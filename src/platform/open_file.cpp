#include "platform/open_file.h"

#include "platform/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace {

std::function<bool(const QString&)>& opener() {
    static std::function<bool(const QString&)> current;
    return current;
}

#ifndef Q_OS_WIN
// How long after the start an exit of the opener still speaks for the file:
// xdg-open answers at once when no program takes the type, while on a bare
// desktop it waits for the program it started, which may end with any code.
constexpr qint64 kLateFailureWindowMs = 10'000;
#endif

bool systemOpen(const QString& path, std::function<void()> lateFailure) {
#ifdef Q_OS_WIN
    Q_UNUSED(lateFailure);
    return QProcess::startDetached(QStringLiteral("explorer.exe"), {QDir::toNativeSeparators(path)});
#else
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) return false;
    // Owned by the application, so a program still open at quit is not waited for.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments({path});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto started = std::make_shared<QElapsedTimer>();
    auto report = [lateFailure = std::move(lateFailure), started] {
        if (lateFailure && started->elapsed() < kLateFailureWindowMs) lateFailure();
    };
    QObject::connect(process, &QProcess::finished, process, [process, report](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status == QProcess::NormalExit && code == 0) return;
        qCInfo(lcPlatform) << "xdg-open could not open the file; exit code" << code;
        report();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        qCInfo(lcPlatform) << "xdg-open did not start";
        process->deleteLater();
        report();
    });
    started->start();
    process->start();
    return true;
#endif
}

}  // namespace

bool openWithAssociatedProgram(const QString& path, std::function<void()> lateFailure) {
    if (path.isEmpty()) return false;
    if (opener()) return opener()(path);
    return systemOpen(path, std::move(lateFailure));
}

void setAssociatedProgramOpener(std::function<bool(const QString&)> replacement) {
    opener() = std::move(replacement);
}
