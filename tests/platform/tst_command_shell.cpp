/*
 * Runs real /bin/sh scripts through runProcess and checks what the result says about them. A
 * CommandShell turns a script into a program with arguments, runProcess runs that within the given
 * limits, and runTask waits for the coroutine to finish. The results must tell apart a normal
 * exit, a crash, a failed start and a time limit. Several scripts leave a background sleep that
 * holds the output pipes, and its pid, passed through a file, lets the test check that the whole
 * process group ended.
 */
#include "platform/command_shell.h"
#include "support/async_test.h"
#include "support/process_alive.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>


using namespace std::chrono_literals;

namespace {

// Waits for the run to finish and returns its result, so most tests can be written as plain
// sequential code. Without limits given, the defaults of ProcessRunLimits apply.
ProcessRunResult runSh(const QString& script, ProcessRunLimits limits = {}) {
    return runTask(runProcess(CommandShell::posix().invocationFor(script), limits));
}

}  // namespace

class TestCommandShell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodedCommandIsBase64OfUtf16LittleEndian() {
        // "ação" in UTF-16LE: 61 00 e7 00 e3 00 6f 00
        QCOMPARE(encodePowerShellCommand(QStringLiteral("ação")),
                 QString::fromLatin1(QByteArray::fromHex("6100e700e3006f00").toBase64()));
        // Quotes and separators travel inside the encoding, untouched.
        const QString script = QStringLiteral("echo \"a\"; 'b' | % { $_ } # ção");
        // Undoes the encoding by hand: each UTF-16 unit takes two bytes, hence size() / 2 units.
        const QByteArray raw = QByteArray::fromBase64(encodePowerShellCommand(script).toLatin1());
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2), script);
    }

    void posixShellTakesTheScriptAsOneArgument() {
        const QString script = QStringLiteral("echo 'a b' \"$HOME\"; exit 3");
        const ShellInvocation call = CommandShell::posix().invocationFor(script);
        QCOMPARE(call.program, QStringLiteral("/bin/sh"));
        QCOMPARE(call.arguments, (QStringList{QStringLiteral("-c"), script}));
    }

    // Which branch runs depends on the machine: the first where the system shell is pwsh, the
    // other where it is /bin/sh.
    void systemShellHereIsPwshOrSh() {
        const ShellInvocation call = CommandShell::system().invocationFor(QStringLiteral("whoami"));
        if (call.program.endsWith(QStringLiteral("pwsh"))) {
            QCOMPARE(call.arguments, (QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                                                  QStringLiteral("-Command"), QStringLiteral("whoami")}));
        } else {
            QCOMPARE(call.program, QStringLiteral("/bin/sh"));
        }
    }

    void exitCodesAndStreamsStayApart_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("zero") << "echo hello" << 0 << QByteArray("hello\n") << QByteArray();
        QTest::newRow("one") << "echo oops >&2; exit 1" << 1 << QByteArray() << QByteArray("oops\n");
        QTest::newRow("both") << "echo o; echo e >&2; exit 42" << 42 << QByteArray("o\n") << QByteArray("e\n");
        // A shell exits with 127 when it cannot find a command. The wording of its message differs
        // between shells, so "?" tells the test to look only for the program's name in it.
        QTest::newRow("missing program") << "no-such-program-tessuro" << 127 << QByteArray() << QByteArray("?");
        // cat reads until its input ends, so "done" appears only if the child finds its standard
        // input already at an end.
        QTest::newRow("no stdin to wait for") << "cat; echo done" << 0 << QByteArray("done\n") << QByteArray();
    }
    void exitCodesAndStreamsStayApart() {
        QFETCH(QString, script);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        const ProcessRunResult r = runSh(script);
        QVERIFY(r.started);
        QVERIFY(!r.crashed);
        QVERIFY(!r.timedOut);
        QCOMPARE(r.exitCode, std::optional<int>(exitCode));
        QCOMPARE(r.stdoutBytes, out);
        if (err == "?")
            QVERIFY(r.stderrBytes.contains("no-such-program-tessuro"));
        else
            QCOMPARE(r.stderrBytes, err);
    }

    void aProgramThatCannotStartIsAFailureNotAnExit() {
        const ProcessRunResult r =
            runTask(runProcess({QStringLiteral("/nonexistent/tessuro-shell"), {QStringLiteral("-c"), QString()}}, {}));
        QVERIFY(!r.started);
        QVERIFY(!r.startError.isEmpty());
        // No exit code at all, rather than some number a caller could mistake for the program's
        // own answer.
        QVERIFY(!r.exitCode);
    }

    void aShellKilledBySignalIsACrash() {
        // $$ is the shell's own pid, so the signal ends the shell itself and there is no exit
        // status to report.
        const ProcessRunResult r = runSh(QStringLiteral("kill -SEGV $$"));
        QVERIFY(r.started);
        QVERIFY(r.crashed);
        QVERIFY(!r.exitCode);
        QVERIFY(!r.timedOut);
    }

    void buffersKeepOnlyTheirLimitWhileDrainingEverything() {
        ProcessRunLimits limits;
        // Two different limits show that each stream is cut at its own: 1000 and 10 bytes kept out
        // of 4,000,000 each.
        limits.maxStdoutBytes = 1000;
        limits.maxStderrBytes = 10;
        // 4 MB on each stream: more than a pipe holds, so the child only
        // finishes if both are drained past the limits.
        const ProcessRunResult r = runSh(
            QStringLiteral("head -c 4000000 /dev/zero | tr '\\0' a; head -c 4000000 /dev/zero | tr '\\0' b >&2"),
            limits);
        QCOMPARE(r.exitCode, std::optional<int>(0));
        QCOMPARE(r.stdoutBytes, QByteArray(1000, 'a'));
        QCOMPARE(r.stderrBytes, QByteArray(10, 'b'));
        QVERIFY(r.stdoutCut);
        QVERIFY(r.stderrCut);
    }

    void outputAtTheLimitIsNotCut() {
        ProcessRunLimits limits;
        limits.maxStdoutBytes = 5;
        // Five bytes against a limit of five: the cut flag is for output beyond the limit, not for
        // reaching it.
        const ProcessRunResult r = runSh(QStringLiteral("printf abcde"), limits);
        QCOMPARE(r.stdoutBytes, QByteArray("abcde"));
        QVERIFY(!r.stdoutCut);
    }

    void timeLimitKillsTheWholeGroupEvenWithAGrandchildHoldingThePipes() {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("grandchild"));
        ProcessRunLimits limits;
        limits.timeLimit = 500ms;
        QElapsedTimer clock;
        clock.start();
        // The background sleep inherits the shell's output pipes, and $! is its pid. Both sleeps
        // last 30 seconds, so at 500 ms the shell and its child are still running, while "early"
        // has already been written and must be kept.
        const ProcessRunResult r =
            runSh(QStringLiteral("echo early; sleep 30 & echo $! > '%1'; sleep 30").arg(pidFile), limits);
        // The bound is far below the 30 seconds of the sleeps, so the run cannot have passed by
        // waiting for them.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(r.started);
        QVERIFY(r.timedOut);
        // The limit ends the shell by force, yet that must be reported as a timeout and not as a
        // crash.
        QVERIFY(!r.crashed);
        QVERIFY(!r.exitCode);
        QCOMPARE(r.stdoutBytes, QByteArray("early\n"));

        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 grandchild = file.readAll().trimmed().toLongLong();
        QVERIFY(grandchild > 0);
        // Polls, because the process may take a moment to disappear after the result is in.
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(grandchild), 3000);
    }

    void anExitEndsWhatTheShellLeftRunningInItsGroup() {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("grandchild"));
        const ProcessRunResult r = runSh(QStringLiteral("sleep 30 & echo $! > '%1'; exit 4").arg(pidFile));
        // The shell ended by itself, so its code 4 must survive the ending of the sleep it left
        // behind.
        QCOMPARE(r.exitCode, std::optional<int>(4));
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 grandchild = file.readAll().trimmed().toLongLong();
        QVERIFY(grandchild > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(grandchild), 3000);
    }

    // A run whose owner goes ends soon after, with what it started in the
    // background, rather than at its time limit; the owner may go while the
    // shell starts or while it runs.
    void aRunEndsWithItsOwner_data() {
        QTest::addColumn<bool>("whileStarting");
        QTest::newRow("while running") << false;
        QTest::newRow("while starting") << true;
    }
    void aRunEndsWithItsOwner() {
        QFETCH(bool, whileStarting);
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("grandchild"));
        auto owner = std::make_unique<QObject>();
        ProcessRunLimits limits;
        // Neither this limit nor the 30-second sleeps can end the run within the 10 seconds
        // checked below, so an early end has to come from the owner going.
        limits.timeLimit = 60s;
        limits.owner = owner.get();
        const QString script = QStringLiteral("sleep 30 & echo $! > '%1'; sleep 30").arg(pidFile);
        QElapsedTimer clock;
        clock.start();
        // The coroutine starts running at this call, before anything waits for it, which lets the
        // owner go in the middle of the run.
        QCoro::Task<ProcessRunResult> run = runProcess(CommandShell::posix().invocationFor(script), limits);
        // Waits for content, not for the file: the redirection creates it empty before echo writes
        // the pid.
        if (!whileStarting) QTRY_VERIFY(QFileInfo(pidFile).size() > 0);
        owner.reset();
        const ProcessRunResult r = runTask(std::move(run));
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!r.exitCode);
        QVERIFY(!r.timedOut);
        // When the owner goes during the start, the script may not have got as far as writing the
        // pid, so there is nothing certain to check.
        if (!whileStarting) {
            QVERIFY(r.started);
            QFile file(pidFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const qint64 grandchild = file.readAll().trimmed().toLongLong();
            QVERIFY(grandchild > 0);
            QTRY_VERIFY_WITH_TIMEOUT(!processAlive(grandchild), 3000);
        }
    }

    void aNormalExitDoesNotWaitForAGrandchildsPipe() {
        QElapsedTimer clock;
        clock.start();
        const ProcessRunResult r = runSh(QStringLiteral("sleep 3 & echo done"));
        // The sleep keeps the output pipe open for 3 seconds. Waiting for the pipe to close would
        // go past 2.5 seconds.
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(r.exitCode, std::optional<int>(0));
        QCOMPARE(r.stdoutBytes, QByteArray("done\n"));
    }
};

QTEST_GUILESS_MAIN(TestCommandShell)
#include "tst_command_shell.moc"
