#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The program and arguments that run one script text. The script travels as
// a single argument (or encoded, on Windows), so nothing in it can change the
// command line.
struct ShellInvocation {
    QString program;
    QStringList arguments;
};

// Which shell runs a script: the system one (Windows PowerShell 5.1 on
// Windows; pwsh when on PATH elsewhere, else /bin/sh) or plain /bin/sh.
class CommandShell {
public:
    static CommandShell system();
    // A POSIX shell taking `-c script`; another path than /bin/sh is for tests.
    static CommandShell posix(const QString& program = QStringLiteral("/bin/sh"));

    ShellInvocation invocationFor(const QString& script) const;
    QString program() const { return m_program; }

private:
    enum class Style { windowsPowerShell, pwsh, posixShell };
    CommandShell(Style style, QString program) : m_style(style), m_program(std::move(program)) {}

    Style m_style;
    QString m_program;
};

// Windows PowerShell's -EncodedCommand form: base64 of the UTF-16LE text.
QString encodePowerShellCommand(const QString& script);

struct ProcessRunLimits {
    std::chrono::milliseconds timeLimit{30000};
    // Bytes kept of each stream; the rest is read and thrown away.
    qsizetype maxStdoutBytes = 1 << 20;
    qsizetype maxStderrBytes = 1 << 20;
    // How long to wait for the exit after the kill at the time limit.
    std::chrono::milliseconds afterKillWait{2000};
    // When set and it goes, the whole group is killed at once, so the run
    // ends soon after instead of at its time limit.
    QPointer<QObject> owner;
};

struct ProcessRunResult {
    bool started = false;
    QString startError;              // why it did not start
    std::optional<int> exitCode;     // only for a normal exit
    bool crashed = false;            // ended by a signal or an abnormal termination
    bool timedOut = false;
    QByteArray stdoutBytes;
    QByteArray stderrBytes;
    bool stdoutCut = false;
    bool stderrCut = false;
};

// Runs `invocation` in a process group of its own with the application's
// working directory and environment, reading both streams into bounded
// buffers while waiting; at the time limit the whole group is killed, and
// when the shell exits, whatever it left running in the group. Never
// throws: every failure is in the result.
QCoro::Task<ProcessRunResult> runProcess(ShellInvocation invocation, ProcessRunLimits limits);
