/*
 * Runs a command line in the configured shell and turns the raw process result into bounded text
 * and flags. Both public entry points share one coroutine, which sets byte limits, awaits the
 * process, decodes each stream and cuts it to its character limit. Failures end up as flags plus a
 * readable note in stderr, which the combined text then shows.
 */
#include "features/agent_tools/command_executor.h"

#include "core/text_cut.h"

#include <QStringDecoder>

namespace {

QString trimmedEnd(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    return text.left(end);
}

// The system encoding is tried first, with UTF-8 as the fallback. The error flag means something
// only after the conversion to QString has run.
QString decode(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    QStringDecoder system(QStringDecoder::System);
    QString text = system(bytes);
    if (system.hasError()) return QString::fromUtf8(bytes);
    return text;
}

// Cuts `text` to `limit` characters, or a little less so as not to end in
// half a character; `bytesCut` says the buffer already dropped a tail, which
// counts as a cut even if the characters fit.
bool cut(QString& text, qsizetype limit, bool bytesCut, const QString& marker) {
    if (text.size() <= limit && !bytesCut) return false;
    text = text.left(wholeCharacterPrefixLength(text, limit)) + marker;
    return true;
}

// Bytes worth keeping for `chars` characters: a UTF-16 code unit takes at
// most three bytes of UTF-8, plus room for a split sequence.
qsizetype byteBudget(qsizetype chars) { return chars * 3 + 8; }

}  // namespace

// Trailing blanks go, leading indentation stays. For example, "a\n" and "b\n" give
// "a\n[STDERR]\nb".
QString CommandOutput::combined() const {
    const QString out = trimmedEnd(stdOut);
    const QString err = trimmedEnd(stdErr);
    if (err.isEmpty()) return out;
    if (out.isEmpty()) return QStringLiteral("[STDERR]\n") + err;
    return out + QStringLiteral("\n[STDERR]\n") + err;
}

PowerShellCommandExecutor::PowerShellCommandExecutor() : m_shell(CommandShell::system()) {}

PowerShellCommandExecutor::PowerShellCommandExecutor(CommandShell shell) : m_shell(std::move(shell)) {}

QCoro::Task<CommandOutput> PowerShellCommandExecutor::run(QString command, std::chrono::milliseconds timeLimit,
                                                          int maxOutputChars) const {
    return runOwnedBy(nullptr, std::move(command), timeLimit, maxOutputChars);
}

QCoro::Task<CommandOutput> PowerShellCommandExecutor::runOwnedBy(QObject* owner, QString command,
                                                                 std::chrono::milliseconds timeLimit,
                                                                 int maxOutputChars) const {
    // A negative limit becomes 0, which keeps no output text, only the cut marker if there was
    // output.
    const qsizetype outLimit = qMax(0, maxOutputChars);
    ProcessRunLimits limits;
    limits.owner = owner;
    limits.timeLimit = timeLimit;
    // The default 20000 characters allow 60008 bytes here; stderr's 4000 allow 12008.
    limits.maxStdoutBytes = byteBudget(outLimit);
    limits.maxStderrBytes = byteBudget(maxErrorChars);
    const ProcessRunResult run = co_await runProcess(m_shell.invocationFor(command), limits);

    CommandOutput output;
    if (!run.started) {
        output.stdErr = QStringLiteral("Falha ao iniciar o PowerShell: ") + run.startError;
        output.failedToRun = true;
        co_return output;
    }
    output.exitCode = run.exitCode;
    output.timedOut = run.timedOut;
    output.failedToRun = run.crashed;
    output.stdOut = decode(run.stdoutBytes);
    output.stdErr = decode(run.stderrBytes);
    // Both cuts are made before the results are combined, since calling them inside the || would
    // skip the second. The notes added below come after the cut, so they survive it and may take
    // stderr past its limit.
    const bool outCut = cut(output.stdOut, outLimit, run.stdoutCut, QStringLiteral("\n…[saída truncada]"));
    const bool errCut = cut(output.stdErr, maxErrorChars, run.stderrCut, QStringLiteral("\n…[erro truncado]"));
    output.truncated = outCut || errCut;
    if (run.crashed) {
        if (!output.stdErr.isEmpty()) output.stdErr += QLatin1Char('\n');
        output.stdErr += QStringLiteral("O PowerShell terminou de forma anormal.");
    }
    if (run.timedOut) {
        if (output.stdErr.isEmpty()) {
            // The cast drops fractions: a limit of 1500 ms is reported as 1s.
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count();
            output.stdErr = QStringLiteral("Comando excedeu o tempo limite de %1s e foi encerrado.").arg(seconds);
        } else {
            output.stdErr += QStringLiteral("\nComando excedeu o tempo limite e foi encerrado.");
        }
    }
    co_return output;
}
