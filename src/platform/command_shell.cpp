#include "platform/command_shell.h"

#include <QCoro/QCoroSignal>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

CommandShell CommandShell::system() {
#ifdef Q_OS_WIN
    QString root = qEnvironmentVariable("SystemRoot");
    if (root.isEmpty()) root = QStringLiteral("C:\\Windows");
    return CommandShell(Style::windowsPowerShell,
                        root + QStringLiteral("\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"));
#else
    const QString pwsh = QStandardPaths::findExecutable(QStringLiteral("pwsh"));
    if (!pwsh.isEmpty()) return CommandShell(Style::pwsh, pwsh);
    return posix();
#endif
}

CommandShell CommandShell::posix(const QString& program) { return CommandShell(Style::posixShell, program); }

QString encodePowerShellCommand(const QString& script) {
    QByteArray utf16le;
    utf16le.reserve(script.size() * 2);
    for (const QChar c : script) {
        utf16le.append(char(c.unicode() & 0xff));
        utf16le.append(char(c.unicode() >> 8));
    }
    return QString::fromLatin1(utf16le.toBase64());
}

ShellInvocation CommandShell::invocationFor(const QString& script) const {
    switch (m_style) {
    case Style::windowsPowerShell:
        return {m_program, {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                            QStringLiteral("-EncodedCommand"), encodePowerShellCommand(script)}};
    case Style::pwsh:
        return {m_program,
                {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-Command"), script}};
    case Style::posixShell:
        break;
    }
    return {m_program, {QStringLiteral("-c"), script}};
}

namespace {

// Keeps the first `max` bytes of a stream and counts the rest as cut.
struct BoundedBuffer {
    QByteArray bytes;
    qsizetype max = 0;
    bool cut = false;

    void take(const QByteArray& chunk) {
        const qsizetype room = max - bytes.size();
        if (chunk.size() <= room) {
            bytes.append(chunk);
            return;
        }
        if (room > 0) bytes.append(chunk.constData(), room);
        cut = true;
    }
};

// The group the child leads: on Unix its session (made in the child before
// exec), on Windows a job object it is put into once started. Whatever is
// left in it is killed when the run ends, however it ends.
class ProcessGroup {
public:
    explicit ProcessGroup(QProcess& process) : m_process(process) {
#ifdef Q_OS_UNIX
        m_process.setChildProcessModifier([] { ::setsid(); });
#endif
    }
    ProcessGroup(const ProcessGroup&) = delete;
    ProcessGroup& operator=(const ProcessGroup&) = delete;

    ~ProcessGroup() {
#ifdef Q_OS_WIN
        if (m_job) CloseHandle(m_job);
#endif
    }

    void adoptStartedChild() {
        // Kept: the process forgets its id once it has exited.
        m_leader = m_process.processId();
#ifdef Q_OS_WIN
        m_job = CreateJobObjectW(nullptr, nullptr);
        if (!m_job) return;
        HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(m_process.processId()));
        if (child) {
            AssignProcessToJobObject(m_job, child);
            CloseHandle(child);
        }
#endif
    }

    void killAll() {
#ifdef Q_OS_WIN
        if (m_job) TerminateJobObject(m_job, 1);
#else
        // After the leader has exited its id stays the group's for as long as
        // any member lives, so this reaches only what it left behind.
        const qint64 pid = m_leader > 0 ? m_leader : m_process.processId();
        if (pid > 0) ::kill(-pid_t(pid), SIGKILL);
#endif
        // The child itself, should it have left the group.
        if (m_process.state() != QProcess::NotRunning) m_process.kill();
    }

private:
    QProcess& m_process;
    qint64 m_leader = 0;
#ifdef Q_OS_WIN
    HANDLE m_job = nullptr;
#endif
};

}  // namespace

QCoro::Task<ProcessRunResult> runProcess(ShellInvocation invocation, ProcessRunLimits limits) {
    ProcessRunResult result;
    QProcess process;
    process.setProgram(invocation.program);
    process.setArguments(invocation.arguments);
    // A command waiting for input would only wait for the time limit.
    process.setStandardInputFile(QProcess::nullDevice());
    ProcessGroup group(process);

    BoundedBuffer out{{}, limits.maxStdoutBytes};
    BoundedBuffer err{{}, limits.maxStderrBytes};
    bool finished = false;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                     [&] { out.take(process.readAllStandardOutput()); });
    QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                     [&] { err.take(process.readAllStandardError()); });
    QObject::connect(&process, &QProcess::finished, &process, [&] { finished = true; });

    if (limits.owner)
        QObject::connect(limits.owner, &QObject::destroyed, &process, [&] {
            if (process.state() != QProcess::NotRunning) group.killAll();
        });

    bool failedToStart = false;
    QObject::connect(&process, &QProcess::errorOccurred, &process, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) failedToStart = true;
    });
    process.start(QIODevice::ReadOnly);
    // The failure may come at once or once the child reports it.
    while (process.state() == QProcess::Starting && !failedToStart) {
        const auto change = co_await qCoro(&process, &QProcess::stateChanged, limits.timeLimit);
        if (!change) break;
    }
    if (failedToStart || process.state() == QProcess::Starting || (process.state() == QProcess::NotRunning && !finished)) {
        result.startError = process.errorString();
        if (process.state() != QProcess::NotRunning) group.killAll();
        co_return result;
    }
    result.started = true;
    group.adoptStartedChild();

    if (!finished) co_await qCoro(&process, &QProcess::finished, limits.timeLimit);
    if (!finished) {
        result.timedOut = true;
        group.killAll();
        // Only the shell's own exit is awaited: a grandchild outside the
        // group may hold the pipes open for as long as it likes.
        if (!finished) co_await qCoro(&process, &QProcess::finished, limits.afterKillWait);
    }

    // What the command started in the background ends with it.
    if (!result.timedOut) group.killAll();

    out.take(process.readAllStandardOutput());
    err.take(process.readAllStandardError());
    if (finished) {
        if (process.exitStatus() == QProcess::NormalExit) {
            result.exitCode = process.exitCode();
        } else if (!result.timedOut) {
            result.crashed = true;
        }
    }
    result.stdoutBytes = std::move(out.bytes);
    result.stderrBytes = std::move(err.bytes);
    result.stdoutCut = out.cut;
    result.stderrCut = err.cut;
    co_return result;
}
