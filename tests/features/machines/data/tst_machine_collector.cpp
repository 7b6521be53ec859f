/*
 * Checks how a machine record is built from two shell scripts, how the applications list is
 * cached, and what happens when a script fails, overflows or outlives the collector. Most tests
 * file answers under the command text, collect, then look at the record and at the calls the
 * executor logged; a few run real commands through a POSIX shell. The cache lives in the collector
 * and ages by the fake clock, so in tests that collect more than once the order of answers, clock
 * steps and collections matters.
 */
#include "features/machines/data/machine_collector.h"
#include "machine_test_support.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/fakes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// The scripted executor finds an answer by the command text, so these need only differ from each
// other; no shell parses them.
const InventoryScripts kScripts{QStringLiteral("inventory-script"), QStringLiteral("apps-script")};

}  // namespace

class TestMachineCollector : public QObject {
    Q_OBJECT

    ScriptedExecutor executor;
    // Declared before the collector so that it is destroyed after it: members go in reverse order,
    // and the collector reads this clock on later collections.
    FakeClock clock{QDateTime(QDate(2025, 3, 11), QTime(9, 0), Qt::LocalTime)};
    std::unique_ptr<MachineCollector> collector;

    MachineRecord collect() { return runTask(collector->collect()); }

private Q_SLOTS:
    // Qt Test runs this before each test function on the same object, so the executor and the
    // clock are put back by hand. The new collector also starts with an empty applications cache.
    void init() {
        executor = ScriptedExecutor();
        clock.current = QDateTime(QDate(2025, 3, 11), QTime(9, 0), Qt::LocalTime);
        collector = std::make_unique<MachineCollector>(executor, kScripts, clock);
    }

    void buildsTheRecordFromBothScripts() {
        executor.answer(kScripts.inventory, machineFixture(QStringLiteral("windows_inventory.txt")));
        executor.answer(kScripts.installedApps, machineFixture(QStringLiteral("windows_installed_apps.txt")));
        const MachineRecord r = collect();
        QCOMPARE(r.hostname, QSysInfo::machineHostName());
        QCOMPARE(r.username, MachineCollector::localUsername());
        QCOMPARE(r.osName, QStringLiteral("Microsoft Windows 11 Pro"));
        QCOMPARE(r.cpuUsage, 7.0);
        QCOMPARE(r.ramTotalKb, 16624548);
        QCOMPARE(r.disks.size(), 2);
        // The script's boot time has no zone and is read as local time.
        QCOMPARE(r.lastBoot, QDateTime(QDate(2025, 3, 10), QTime(8, 15, 42), Qt::LocalTime));
        QCOMPARE(r.apps.size(), 4);
        QCOMPARE(r.lastSeen, clock.current);
        // 20 s for each script; 20000 characters of inventory, 200000 of applications.
        QCOMPARE(executor.calls.size(), 2);
        // The order is part of the check: the inventory is asked for first, then the applications.
        QCOMPARE(executor.calls[0].command, kScripts.inventory);
        QCOMPARE(executor.calls[0].maxOutputChars, 20000);
        QCOMPARE(executor.calls[1].command, kScripts.installedApps);
        QCOMPARE(executor.calls[1].maxOutputChars, 200000);
        for (const ScriptedExecutor::Call& c : executor.calls) QCOMPARE(c.timeLimit, 20000ms);
    }

    // A shell that fails to start must still give a whole record. Host and user names stay filled
    // because they don't come from the scripts.
    void aShellThatDoesNotStartGivesTheFallbacks() {
        CommandOutput failed;
        failed.stdErr = QStringLiteral("Falha ao iniciar o PowerShell: No such file or directory");
        failed.failedToRun = true;
        executor.outputs.insert(kScripts.inventory, failed);
        executor.outputs.insert(kScripts.installedApps, failed);
        const MachineRecord r = collect();
        QCOMPARE(r.osName, QStringLiteral("Windows"));
        QCOMPARE(r.cpuName, QStringLiteral("Não disponível"));
        QCOMPARE(r.cpuUsage, 0.0);
        QCOMPARE(r.ramTotalKb, 0);
        QVERIFY(r.disks.isEmpty());
        QVERIFY(r.apps.isEmpty());
        // An unknown boot time falls back to the moment of collection.
        QCOMPARE(r.lastBoot, clock.current);
        QVERIFY(!r.hostname.isEmpty() && !r.username.isEmpty());
    }

    void theAppsListIsCachedForTenMinutes() {
        executor.answer(kScripts.installedApps, QStringLiteral("A\nB\n"));
        QCOMPARE(collect().apps, (QStringList{"A", "B"}));
        executor.answer(kScripts.installedApps, QStringLiteral("C\n"));
        // Milliseconds: 599 s after the first read the list is still fresh, so the new answer "C"
        // goes unseen while the inventory runs again. The further 1000 ms below makes exactly 600
        // s, which already counts as stale.
        clock.advance(599 * 1000);
        QCOMPARE(collect().apps, (QStringList{"A", "B"}));
        QCOMPARE(executor.callsOf(kScripts.installedApps), 1);
        QCOMPARE(executor.callsOf(kScripts.inventory), 2);
        clock.advance(1000);
        QCOMPARE(collect().apps, (QStringList{"C"}));
        QCOMPARE(executor.callsOf(kScripts.installedApps), 2);
    }

    void anEmptyReadKeepsTheOldList() {
        executor.answer(kScripts.installedApps, QStringLiteral("A\n"));
        collect();
        // Blank lines hold no application. Such a read counts as failed, not as a machine without
        // programs, so the old list stays.
        executor.answer(kScripts.installedApps, QStringLiteral("\n  \n"));
        clock.advance(3600 * 1000);
        QCOMPARE(collect().apps, (QStringList{"A"}));
        // Still stale: the next collection reads the registry again.
        executor.answer(kScripts.installedApps, QStringLiteral("B\n"));
        QCOMPARE(collect().apps, (QStringList{"B"}));
        // First fill, blank read, retry. The clock stands still between the last two, so the third
        // call shows that the blank read did not renew the list's age.
        QCOMPARE(executor.callsOf(kScripts.installedApps), 3);
    }

    void aCutAppsListEndsInTheCutLine() {
        // "true" prints nothing, which leaves the inventory to its fallbacks. The loop prints
        // 30000 lines, "app-0" to "app-29999": 138890 digits, 120000 characters of "app-" and
        // 30000 line ends, 288890 in all, past the 200000 limit.
        PowerShellCommandExecutor shell(CommandShell::posix());
        const InventoryScripts scripts{QStringLiteral("true"),
                                       QStringLiteral("i=0; while [ $i -lt 30000 ]; do echo app-$i; i=$((i+1)); done")};
        MachineCollector real(shell, scripts, clock);
        const MachineRecord r = runTask(real.collect());
        QCOMPARE(r.apps.first(), QStringLiteral("app-0"));
        // The marker added at the cut is parsed as one more line, so it shows up as the last
        // application.
        QCOMPARE(r.apps.last(), QStringLiteral("…[saída truncada]"));
        QVERIFY(r.apps.size() < 30000);
    }

    // Exit code 1 is no failure here: the caller gets the text of both streams, with the label
    // between them and the last line end trimmed.
    void runCommandJoinsBothStreams() {
        CommandOutput out;
        out.exitCode = 1;
        out.stdOut = QStringLiteral("linha\n");
        out.stdErr = QStringLiteral("falhou\n");
        executor.outputs.insert(QStringLiteral("Get-Thing"), out);
        QCOMPARE(runTask(collector->runCommand(QStringLiteral("Get-Thing"))), QStringLiteral("linha\n[STDERR]\nfalhou"));
        QCOMPARE(executor.calls.last().timeLimit, 20000ms);
        QCOMPARE(executor.calls.last().maxOutputChars, 20000);
    }

    // A collection whose collector goes while a script runs ends at once,
    // failing, with the script killed rather than left to its 20 s limit;
    // whichever script it was in.
    void aScriptRunningWhenTheCollectorGoesIsKilled_data() {
        QTest::addColumn<bool>("inTheAppsList");
        QTest::newRow("inventory") << false;
        QTest::newRow("installed applications") << true;
    }
    void aScriptRunningWhenTheCollectorGoesIsKilled() {
        QFETCH(bool, inTheAppsList);
        QTemporaryDir dir;
        const QString started = dir.filePath(QStringLiteral("started"));
        // The file appears once the script is truly running, so the collector isn't destroyed too
        // early. The sleep outlasts both the 20 s limit and the 10 s allowed below.
        const QString slow = QStringLiteral("touch '%1'; sleep 30").arg(started);
        // The script not under test is an "echo" that ends at once, so the collection is waiting
        // on the slow one.
        InventoryScripts scripts{inTheAppsList ? QStringLiteral("echo") : slow, inTheAppsList ? slow : QStringLiteral("echo")};
        PowerShellCommandExecutor shell(CommandShell::posix());
        auto real = std::make_unique<MachineCollector>(shell, scripts, clock);
        QElapsedTimer elapsed;
        elapsed.start();
        // The task is kept in a variable because it must outlive the collector: its outcome is
        // read after the reset.
        QCoro::Task<MachineRecord> collecting = real->collect();
        QTRY_VERIFY(QFile::exists(started));
        real.reset();
        const QString message = messageOf(std::move(collecting));
        QCOMPARE(message, QStringLiteral("A coleta foi interrompida."));
        QVERIFY2(elapsed.elapsed() < 10000, qPrintable(QString::number(elapsed.elapsed())));
    }

    void theLinuxScriptsRunThroughTheRealExecutor() {
        PowerShellCommandExecutor shell(CommandShell::posix());
        SystemClock systemClock;
        MachineCollector real(shell, InventoryScripts::forLinux(), systemClock);
        // Taken before the collection starts, so the record's last_seen can't be earlier.
        const QDateTime before = QDateTime::currentDateTime();
        const MachineRecord r = runTask(real.collect());
        // The fallback texts must be absent, which shows that the real output was parsed.
        QVERIFY(r.osName != QStringLiteral("Windows"));
        QVERIFY(r.cpuName != QStringLiteral("Não disponível"));
        QVERIFY(r.ramTotalKb > 0 && r.ramFreeKb > 0);
        QVERIFY(!r.disks.isEmpty());
        QVERIFY(r.lastBoot < before);
        QVERIFY(r.lastSeen >= before);
        // The package manager may add the architecture to the name.
        QVERIFY(r.apps.contains(QStringLiteral("bash")) || r.apps.contains(QStringLiteral("bash:amd64")));
        const QByteArray report = json::dump(r.toJson());
        QVERIFY(report.startsWith("{\"hostname\":"));
        // The load needs a decimal point even when it is a whole number.
        QVERIFY(QRegularExpression(QStringLiteral("\"cpu_usage\":\\d+\\.\\d+,")).match(QString::fromUtf8(report)).hasMatch());
    }
};

QTEST_GUILESS_MAIN(TestMachineCollector)
#include "tst_machine_collector.moc"
