#pragma once

#include "platform/command_shell.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// What one local command line produced. `stdOut` and `stdErr` are already
// cut to their limits, with the cut marked in the text and in `truncated`.
struct CommandOutput {
    std::optional<int> exitCode;
    QString stdOut;
    QString stdErr;
    bool timedOut = false;
    bool truncated = false;
    // The shell did not start, or ended abnormally: the command's outcome is
    // unknown, whatever the exit code says.
    bool failedToRun = false;

    // Both streams for the assistant and the screen, stderr marked.
    QString combined() const;
};

// The one way the program runs a local command line.
class CommandExecutor {
public:
    static constexpr int defaultMaxOutputChars = 20000;
    static constexpr int maxErrorChars = 4000;

    virtual ~CommandExecutor() = default;
    // Never throws: every failure is reported inside the result.
    virtual QCoro::Task<CommandOutput> run(QString command, std::chrono::milliseconds timeLimit,
                                           int maxOutputChars = defaultMaxOutputChars) const = 0;
    // As run(); where the command is a process of its own, it is killed as
    // soon as `owner` goes, so the run ends then instead of at its limit.
    virtual QCoro::Task<CommandOutput> runOwnedBy(QObject* owner, QString command,
                                                  std::chrono::milliseconds timeLimit,
                                                  int maxOutputChars = defaultMaxOutputChars) const {
        static_cast<void>(owner);
        return run(std::move(command), timeLimit, maxOutputChars);
    }
};

// Runs commands in the platform's command shell (Windows PowerShell on
// Windows); holds nothing but the choice of shell.
class PowerShellCommandExecutor final : public CommandExecutor {
public:
    PowerShellCommandExecutor();
    explicit PowerShellCommandExecutor(CommandShell shell);

    QCoro::Task<CommandOutput> run(QString command, std::chrono::milliseconds timeLimit,
                                   int maxOutputChars = defaultMaxOutputChars) const override;
    QCoro::Task<CommandOutput> runOwnedBy(QObject* owner, QString command, std::chrono::milliseconds timeLimit,
                                          int maxOutputChars = defaultMaxOutputChars) const override;

private:
    CommandShell m_shell;
};
