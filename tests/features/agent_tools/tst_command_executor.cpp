/*
 * Runs commands in a real POSIX shell and checks what the executor reports: the two streams, the
 * exit code and the flags for time limit, cut and failure. The exit code is present when the shell
 * ended by itself; a shell that could not start or crashed sets failedToRun, and one that ran too
 * long sets timedOut, both without a code. Tests go through runSh() with a new executor for each
 * command, except where they need another shell or the executor's own lifetime. Stdout is limited
 * by the caller and stderr by a fixed 4000 characters.
 */
#include "features/agent_tools/command_executor.h"
#include "support/async_test.h"
#include "support/process_alive.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// maxOutputChars bounds stdout alone; stderr keeps its own limit whatever is passed here.
CommandOutput runSh(const QString& command, std::chrono::milliseconds limit = 10s,
                    int maxOutputChars = CommandExecutor::defaultMaxOutputChars) {
    const PowerShellCommandExecutor executor(CommandShell::posix());
    return runTask(executor.run(command, limit, maxOutputChars));
}

}  // namespace

class TestCommandExecutor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void combinedJoinsTheStreams_data() {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("combined");
        QTest::newRow("stdout only, trailing break dropped") << "a\n" << "" << "a";
        QTest::newRow("stderr only") << "" << "e" << "[STDERR]\ne";
        QTest::newRow("both, trailing blanks dropped") << "a \n" << "e\t\n" << "a\n[STDERR]\ne";
        // The stderr text is empty once its blanks are trimmed, so no `[STDERR]` line is added.
        QTest::newRow("blank stderr counts as none") << "a" << " \n" << "a";
        QTest::newRow("nothing") << "" << "" << "";
    }
    void combinedJoinsTheStreams() {
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QString, combined);
        CommandOutput output;
        output.stdOut = out;
        output.stdErr = err;
        QCOMPARE(output.combined(), combined);
    }

    void streamsAndExitCodeComeBackApart() {
        const CommandOutput r = runSh(QStringLiteral("printf 'ação\\n'; echo falhou >&2; exit 3"));
        QCOMPARE(r.exitCode, std::optional<int>(3));
        // The separate streams keep their final line break; it is combined() that drops it. The
        // accented text also has to survive the way into the shell and back.
        QCOMPARE(r.stdOut, QStringLiteral("ação\n"));
        QCOMPARE(r.stdErr, QStringLiteral("falhou\n"));
        QVERIFY(!r.timedOut);
        QVERIFY(!r.truncated);
        QVERIFY(!r.failedToRun);
    }

    void aMissingProgramIsANonZeroExit() {
        const CommandOutput r = runSh(QStringLiteral("no-such-program-tessuro"));
        // 127 is the shell's status for a command it cannot find. The shell itself started and
        // ended normally, so this is an ordinary exit and has a code.
        QCOMPARE(r.exitCode, std::optional<int>(127));
        QVERIFY(r.stdErr.contains(QStringLiteral("no-such-program-tessuro")));
    }

    void aShellThatCannotStartIsReportedAsFailed() {
        const PowerShellCommandExecutor executor(CommandShell::posix(QStringLiteral("/nonexistent/tessuro-shell")));
        const CommandOutput r = runTask(executor.run(QStringLiteral("whoami"), 5s));
        QVERIFY(r.failedToRun);
        QVERIFY(!r.exitCode);
        QVERIFY(!r.timedOut);
        QVERIFY(r.stdOut.isEmpty());
        // The system's explanation after the prefix varies, so the test asks only that there be
        // one.
        QVERIFY2(r.stdErr.startsWith(QStringLiteral("Falha ao iniciar o PowerShell: ")) &&
                     r.stdErr.size() > QStringLiteral("Falha ao iniciar o PowerShell: ").size(),
                 qPrintable(r.stdErr));
    }

    void aCrashedShellIsAFailureWithoutExitCode() {
        const CommandOutput r = runSh(QStringLiteral("echo partial; kill -KILL $$"));
        QVERIFY(r.failedToRun);
        QVERIFY(!r.exitCode);
        // What was written before the crash is kept, and the notice goes to stderr.
        QCOMPARE(r.stdOut, QStringLiteral("partial\n"));
        QVERIFY(r.stdErr.endsWith(QStringLiteral("O PowerShell terminou de forma anormal.")));
    }

    void stdoutIsCutAtTheCallersLimit() {
        // With no limit passed, the default of 20000 characters applies. Exit code 0 shows that
        // the command could finish writing although its output was cut.
        const CommandOutput r = runSh(QStringLiteral("head -c 25000 /dev/zero | tr '\\0' x"));
        QCOMPARE(r.stdOut, QString(20000, QLatin1Char('x')) + QStringLiteral("\n…[saída truncada]"));
        QVERIFY(r.truncated);
        QCOMPARE(r.exitCode, std::optional<int>(0));
    }

    void stdoutCutCountsCharactersNotBytes() {
        // 3000 two-byte characters: 6000 bytes, but only 3000 characters.
        const CommandOutput r = runSh(QStringLiteral("i=0; while [ $i -lt 3000 ]; do printf 'ç'; i=$((i+1)); done"),
                                      10s, 3000);
        // Exactly at the limit nothing is cut and no notice is added.
        QCOMPARE(r.stdOut, QString(3000, QChar(u'ç')));
        QVERIFY(!r.truncated);
    }

    void stderrIsCutAt4000() {
        const CommandOutput r = runSh(QStringLiteral("head -c 100000 /dev/zero | tr '\\0' e >&2; echo ok"));
        QCOMPARE(r.stdErr, QString(4000, QLatin1Char('e')) + QStringLiteral("\n…[erro truncado]"));
        QCOMPARE(r.stdOut, QStringLiteral("ok\n"));
        // One flag covers both streams: stdout is complete here, and the cut on stderr alone sets
        // it.
        QVERIFY(r.truncated);
    }

    // The cut backs off to the last whole character: a surrogate pair, a
    // letter with its combining accent, a flag of two regional indicators.
    void cutsEndOnWholeCharacters_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("onStderr");
        QTest::addColumn<QString>("kept");
        const QString nine(9, u'a');
        // With a limit of 10 UTF-16 units, nine letters leave room for one half of the pair, so
        // the whole pair goes and nine units remain. The bytes are written in octal, the form that
        // POSIX printf defines.
        QTest::newRow("pair across the cut") << "printf 'aaaaaaaaa\\360\\237\\230\\200b'" << false << nine;
        // Eight letters and the pair make exactly 10 units, so the pair stays and only `b` is
        // lost.
        QTest::newRow("pair before the cut") << "printf 'aaaaaaaa\\360\\237\\230\\200b'" << false
                                              << QString(8, u'a') + QStringLiteral("😀");
        // The `e` is the tenth unit and its accent the eleventh; cutting between them would change
        // the letter, so both go.
        QTest::newRow("combining accent after the cut") << "printf 'aaaaaaaaae\\314\\201zz'" << false << nine;
        // The flag takes units 9 to 12 as two surrogate pairs. A cut at 10 would fall between
        // pairs and still split the flag, so it backs off to 8.
        QTest::newRow("flag across the cut") << "printf 'aaaaaaaa\\360\\237\\207\\247\\360\\237\\207\\267b'" << false
                                              << QString(8, u'a');
        // The limit of 10 does not apply to stderr: 3999 letters plus half a pair reach 4000, so
        // the pair goes and 3999 remain.
        QTest::newRow("stderr pair across the cut")
            << "head -c 3999 /dev/zero | tr '\\0' e >&2; printf '\\360\\237\\230\\200e' >&2" << true
            << QString(3999, u'e');
    }
    void cutsEndOnWholeCharacters() {
        QFETCH(QString, script);
        QFETCH(bool, onStderr);
        QFETCH(QString, kept);
        const CommandOutput r = runSh(script, 10s, 10);
        QVERIFY(r.truncated);
        if (onStderr)
            QCOMPARE(r.stdErr, kept + QStringLiteral("\n…[erro truncado]"));
        else
            QCOMPARE(r.stdOut, kept + QStringLiteral("\n…[saída truncada]"));
    }

    void aBackgroundProgramDoesNotOutliveTheRun() {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("background"));
        // The background sleep gives up both output streams, so it does not hold the pipes open
        // and the shell exits at once. `$!` is its process id, saved to a file for the check
        // below.
        const CommandOutput r = runSh(QStringLiteral("sleep 30 > /dev/null 2>&1 & echo $! > '%1'; echo started").arg(pidFile));
        QCOMPARE(r.exitCode, std::optional<int>(0));
        QCOMPARE(r.stdOut, QStringLiteral("started\n"));
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 background = file.readAll().trimmed().toLongLong();
        QVERIFY(background > 0);
        // The process may take a moment to disappear, so this polls for 3 s, far less than the 30
        // s after which the sleep would end by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(background), 3000);
    }

    // The container may go while a command runs (the program quits with the
    // last machine report past its deadline): the run ends on its own and
    // reads nothing of the executor once started.
    void aRunOutlivesItsExecutor() {
        auto executor = std::make_unique<PowerShellCommandExecutor>(CommandShell::posix());
        // The task starts running when it is created, and the 0.2 s sleep keeps the command going
        // while the executor is destroyed.
        QCoro::Task<CommandOutput> run = executor->run(QStringLiteral("sleep 0.2; echo feito"), 10s, 100);
        executor.reset();
        const CommandOutput r = runTask(std::move(run));
        QCOMPARE(r.exitCode, std::optional<int>(0));
        QCOMPARE(r.stdOut, QStringLiteral("feito\n"));
    }

    void hugeOutputOnBothStreamsIsCutOnBoth() {
        // Five million bytes on each stream are far more than a pipe holds, so both must be
        // drained while the command runs or it would block on a write and reach the time limit.
        const CommandOutput r = runSh(QStringLiteral("head -c 5000000 /dev/zero | tr '\\0' a; "
                                                     "head -c 5000000 /dev/zero | tr '\\0' b >&2"),
                                      20s, 100);
        QCOMPARE(r.stdOut, QString(100, QLatin1Char('a')) + QStringLiteral("\n…[saída truncada]"));
        QCOMPARE(r.stdErr, QString(4000, QLatin1Char('b')) + QStringLiteral("\n…[erro truncado]"));
        QVERIFY(r.truncated);
    }

    void timeOutWithoutStderrSaysTheLimit() {
        QElapsedTimer clock;
        clock.start();
        // The background sleep inherits the output streams, so ending the shell alone would leave
        // them open. The 6 s bound is well under the 30 s that waiting for either sleep would
        // take.
        const CommandOutput r = runSh(QStringLiteral("sleep 30 & sleep 30"), 1s);
        QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(r.timedOut);
        QVERIFY(!r.exitCode);
        QVERIFY(!r.failedToRun);
        QCOMPARE(r.stdErr, QStringLiteral("Comando excedeu o tempo limite de 1s e foi encerrado."));
    }

    void timeOutAfterStderrAppendsTheNotice() {
        const CommandOutput r = runSh(QStringLiteral("echo aviso >&2; sleep 30"), 1s);
        QVERIFY(r.timedOut);
        // The stream's own line break and one more leave a blank line before the notice, which in
        // this form does not name the limit.
        QCOMPARE(r.stdErr, QStringLiteral("aviso\n\nComando excedeu o tempo limite e foi encerrado."));
    }
};

QTEST_GUILESS_MAIN(TestCommandExecutor)
#include "tst_command_executor.moc"
