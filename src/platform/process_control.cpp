/*
 * Ends the event loop and starts independent processes, both through Qt.
 */
#include "platform/process_control.h"

#include <QCoreApplication>
#include <QProcess>

// Only asks the event loop to stop, so this returns and the caller's next lines still run.
void SystemProcessControl::exit(int code) { QCoreApplication::exit(code); }

bool SystemProcessControl::startDetached(const QString& program, const QStringList& arguments,
                                         QString* error) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // This member form uses the null devices set above, so the new process does not share this
    // program's standard streams.
    if (process.startDetached()) return true;
    if (error) *error = process.errorString();
    return false;
}
