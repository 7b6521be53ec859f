/*
 * Checks the machine repository's calls to the back end: the periodic report, the machine list and
 * remote commands. A real API client talks to a development server while the collector gets
 * scripted answers, so tests can delay or break either side. Much of it concerns lifetimes: a
 * report is a coroutine that may be waiting on a script or an answer when reporting stops or its
 * objects are destroyed, and it must then wake without touching them. Each test therefore waits
 * for work in flight before the fixture is taken down.
 */
#include "core/async/detached.h"
#include "core/http/api_client.h"
#include "dev_server.h"
#include "features/machines/data/machine_collector.h"
#include "features/machines/data/machine_repository.h"
#include "machine_test_support.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/fakes.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString kReport = QStringLiteral("/api/machines/report");
const QString kUser = QStringLiteral("thiago.albuquerque@grupodornell.com.br");  // holds "machines"
const InventoryScripts kScripts{QStringLiteral("inventory-script"), QStringLiteral("apps-script")};

}  // namespace

// The members stand in the order they depend on each other: the client uses the store, the
// collector the executor and the clock, the repository the client and the collector. Destruction
// runs in reverse, and cleanup() follows the same direction.
class TestMachineRepository : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    MemorySecureStore store;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<ScriptedExecutor> executor;
    FakeClock clock;
    std::unique_ptr<MachineCollector> collector;
    std::unique_ptr<BackendMachineRepository> repository;

    // Replaces the repository, so a test that needs a short interval calls it again before
    // starting the reports. With the default of 300 s no tick falls within a test, and what is
    // seen comes from the start itself.
    void build(std::chrono::milliseconds interval = 300s) {
        repository = std::make_unique<BackendMachineRepository>(*api, *collector, MachineReportSettings{interval});
    }
    // Counts requests that reached the server, accepted or not; the server's seed holds the stored
    // ones. Failure tests compare the two.
    qsizetype reports() const { return server->requestsTo(kReport).size(); }
    // Reports in flight need the client and the collector they started with,
    // and so do reports a stop abandoned (no longer "in progress") whose
    // scripts still run: nothing of one test wakes in the next.
    void settle() {
        // Both conditions are needed: after a stop the repository no longer counts the abandoned
        // report, but its script still runs. Tests may have reset either object, hence the null
        // checks.
        QVERIFY2(QTest::qWaitFor([this] { return (!repository || !repository->reportInProgress()) &&
                                                 (!executor || executor->running() == 0); }, 5000),
                 "a machine report is still in flight");
        // A script that has just ended wakes its coroutine through the event loop, which needs a
        // moment to run it.
        QTest::qWait(30);
    }

private Q_SLOTS:
    void init() {
        server = std::make_unique<DevServer>();
        // The server must be listening before its address is given to the client below.
        QVERIFY(server->listen() != 0);
        server->seed().sessions.insert(QStringLiteral("session-1"), kUser);
        api = std::make_unique<ApiClient>(server->baseUrl().toString(), store);
        api->setSessionToken(QStringLiteral("session-1"));
        executor = std::make_unique<ScriptedExecutor>();
        // One tab-separated entry per line: MEM has total and free kilobytes, DISK the letter,
        // size and free bytes.
        executor->answer(kScripts.inventory, QStringLiteral("OS\tMicrosoft Windows 11 Pro\nCPU\ti7\nLOAD\t12\n"
                                                            "MEM\t8000,3000\nBOOT\t2025-03-10T08:15:42\n"
                                                            "DISK\tC:|100|40\n"));
        executor->answer(kScripts.installedApps, QStringLiteral("7-Zip\nCafé \"Bar\"\n"));
        // A fixed offset with milliseconds, so that last_seen is 12:30:01.250 in UTC on any
        // machine.
        clock.current = QDateTime(QDate(2025, 3, 11), QTime(9, 30, 1, 250), QTimeZone(-3 * 3600));
        collector = std::make_unique<MachineCollector>(*executor, kScripts, clock);
        build();
    }
    void cleanup() {
        // Must come first: the resets below destroy what a report in flight still uses. They run
        // from the dependent objects to those they depend on.
        settle();
        repository.reset();
        collector.reset();
        executor.reset();
        api.reset();
        server.reset();
    }

    void theReportCarriesTheRecordByteForByte() {
        runTask(repository->reportLocalMachine());
        const QList<DevRequest> sent = server->requestsTo(kReport);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].method, QByteArray("POST"));
        QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer session-1"));
        // Boot time is local; both times travel in UTC with "Z".
        const QString boot = QDateTime(QDate(2025, 3, 10), QTime(8, 15, 42), Qt::LocalTime)
                                 .toUTC()
                                 .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        // The whole body is compared as bytes, which fixes the order of the fields, the load 12
        // written as 12.0, "é" as plain UTF-8 and the escaped quotes. The three texts go in with a
        // single arg() call, so a "%" sign in a host name can't be taken for a placeholder.
        const QByteArray expected =
            QStringLiteral("{\"hostname\":\"%1\",\"username\":\"%2\",\"os_name\":\"Microsoft Windows 11 Pro\","
                           "\"cpu_name\":\"i7\",\"cpu_usage\":12.0,\"ram_total_kb\":8000,\"ram_free_kb\":3000,"
                           "\"disks\":[{\"letter\":\"C:\",\"size_bytes\":100,\"free_bytes\":40}],"
                           "\"last_boot\":\"%3Z\",\"apps\":[\"7-Zip\",\"Café \\\"Bar\\\"\"],"
                           "\"last_seen\":\"2025-03-11T12:30:01.250Z\"}")
                .arg(MachineCollector::localHostname(), MachineCollector::localUsername(), boot)
                .toUtf8();
        QCOMPARE(sent[0].body, expected);
        QCOMPARE(server->seed().machines.reports.last().first, kUser);
    }

    // Three rows fail at the server or on the way there; the last fails in the executor, before a
    // request is made.
    void aFailedReportNeverEscapes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<bool>("brokenExecutor");
        QTest::newRow("server error") << 500 << false << false;
        QTest::newRow("refused session") << 401 << false << false;
        QTest::newRow("connection dropped") << 0 << true << false;
        QTest::newRow("collection throws") << 0 << false << true;
    }
    void aFailedReportNeverEscapes() {
        QFETCH(int, status);
        QFETCH(bool, drop);
        QFETCH(bool, brokenExecutor);
        DevScript failure;
        failure.status = status;
        failure.drop = drop;
        if (status) failure.detail = QStringLiteral("falhou");
        server->script("POST", kReport, failure);
        executor->throwing = brokenExecutor;
        // Must end normally although the report failed: nobody waits on a periodic report who
        // could handle an exception.
        runTask(repository->reportLocalMachine());
        // The mark has to be cleared on failure too, since a report due while it is set is
        // skipped.
        QVERIFY(!repository->reportInProgress());
        // The client may send a dropped request once more; nothing is kept either way.
        QCOMPARE(reports() > 0, !brokenExecutor);
        QCOMPARE(server->seed().machines.reports.size(), 0);
        // The next one goes out as usual.
        server->clearScripts();
        executor->throwing = false;
        runTask(repository->reportLocalMachine());
        QCOMPARE(server->seed().machines.reports.size(), 1);
    }

    void aReportDueDuringAnotherIsSkipped() {
        // The first report runs two scripts in turn, about 400 ms, so several 100 ms ticks fall
        // due meanwhile. Later ones need the inventory alone: the fake clock stands still, so the
        // applications stay cached.
        executor->delay = 200ms;
        build(100ms);
        repository->startPeriodicReporting();
        QVERIFY(repository->isReporting());
        QTRY_COMPARE_WITH_TIMEOUT(reports(), 1, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(reports() >= 2, 3000);
        repository->stopPeriodicReporting();
        // The stop doesn't end a script already running, so it is waited for before the highest
        // count is read.
        settle();
        // Ticks every 100 ms against 200 ms scripts, yet never two scripts at once.
        QCOMPARE(executor->mostRunning(), 1);
    }

    void reportsAtOnceAndThenOnEveryTick() {
        build(150ms);
        QElapsedTimer elapsed;
        elapsed.start();
        repository->startPeriodicReporting();
        QTRY_COMPARE_WITH_TIMEOUT(reports(), 1, 2000);
        // Sent before the first tick at 150 ms could fall due, so this report came from the start
        // itself.
        QVERIFY(elapsed.elapsed() < 140);
        // The start plus two ticks.
        QTRY_COMPARE_WITH_TIMEOUT(reports(), 3, 3000);
        repository->stopPeriodicReporting();
        QVERIFY(!repository->isReporting());
        const qsizetype sent = reports();
        // More than two intervals, long enough for a timer left running to show itself.
        QTest::qWait(400);
        QCOMPARE(reports(), sent);
    }

    void aReportStillCollectingAtTheStopIsDropped() {
        executor->delay = 150ms;
        repository->startPeriodicReporting();
        // The stop has to find the report in the middle of a script, so the test waits until one
        // runs.
        QTRY_VERIFY(executor->running() > 0);
        repository->stopPeriodicReporting();
        QTRY_COMPARE(executor->running(), 0);
        // The script has ended; this leaves time for the request that would follow if the report
        // had not been dropped.
        QTest::qWait(100);
        QCOMPARE(reports(), 0);
        // The next session's first report does not wait for the abandoned one.
        repository->startPeriodicReporting();
        // With an interval of 300 s this can only be the report made at the start, so the
        // abandoned one did not cause it to be skipped.
        QTRY_COMPARE_WITH_TIMEOUT(reports(), 1, 3000);
        repository->stopPeriodicReporting();
    }

    void aReportInFlightWhenTheRepositoryGoesIsHarmless() {
        executor->delay = 100ms;
        repository->startPeriodicReporting();
        QTRY_VERIFY(executor->running() > 0);
        // Here just the repository goes; the collector and the client stay. The coroutine wakes
        // after its script, finds the repository gone and sends nothing.
        repository.reset();
        QTRY_COMPARE(executor->running(), 0);
        QTest::qWait(50);
        QCOMPARE(reports(), 0);
    }

    // "Sair" waiting for the report in progress stops waiting when the
    // repository goes, rather than for good.
    void aWaitForTheReportInProgressEndsWithTheRepository() {
        // The delay separates two possible causes: the script runs for 400 ms, while the wait must
        // end within 200 ms of the reset.
        executor->delay = 400ms;
        repository->startPeriodicReporting();
        QTRY_VERIFY(executor->running() > 0);
        bool waited = false;
        // The lambda's captures live in the lambda, not in the coroutine, so it has a name and
        // outlives the task it starts.
        const auto waitForIt = [&]() -> QCoro::Task<void> {
            co_await repository->reportBeforeExit();
            waited = true;
        };
        QCoro::Task<void> wait = waitForIt();
        QTest::qWait(20);
        QVERIFY(!waited);
        repository.reset();
        QTRY_VERIFY_WITH_TIMEOUT(waited, 200);
        QVERIFY2(executor->running() > 0, "woken by the report's end, not by the repository's");
        // Takes the task to its end while the variables it refers to still exist.
        runTask(std::move(wait));
        // The script is still running at this point and must end before its executor is destroyed.
        QTRY_COMPARE(executor->running(), 0);
    }

    // The program may quit with the last report past its deadline: the
    // container goes (in its order) while the report still collects or waits
    // for its answer. What wakes afterwards touches nothing of it and sends nothing.
    void aReportOutlivingTheContainerTouchesNothingFreed_data() {
        QTest::addColumn<bool>("collecting");
        QTest::newRow("still collecting") << true;
        QTest::newRow("waiting for the answer") << false;
    }
    void aReportOutlivingTheContainerTouchesNothingFreed() {
        QFETCH(bool, collecting);
        DevScript held;
        // Holds the answer back long enough for the objects to be destroyed while the client waits
        // for it.
        held.delay = 300ms;
        if (collecting) executor->delay = 200ms;
        else server->script("POST", kReport, held);
        // Detached, so no variable owns the task and it can outlive the objects destroyed below,
        // as when the program quits.
        detached(repository->reportBeforeExit(), QStringLiteral("last machine report"));
        // Waits for the exact state of the row: a script under way, or a request that has arrived
        // but has no answer yet.
        if (collecting) QTRY_VERIFY(executor->running() > 0);
        else QTRY_COMPARE(reports(), 1);
        repository.reset();
        collector.reset();
        // The run counter is shared, so this copy can still tell when the script ends after the
        // executor itself is gone.
        std::shared_ptr<ScriptedExecutor::Runs> runs = executor->runs;
        executor.reset();
        api.reset();
        // The script ends, or the held answer's time comes for a closed connection.
        if (collecting) QTRY_COMPARE(runs->running, 0);
        else QTest::qWait(int(held.delay.count()) + 50);
        QTest::qWait(50);
        // While collecting, nothing was sent. In the other row the request had already arrived, so
        // the server keeps the report even though the client no longer waits for the answer.
        QCOMPARE(reports(), collecting ? 0 : 1);
        QCOMPARE(server->seed().machines.reports.size(), collecting ? 0 : 1);
    }

    void listsTheBackEndsMachines() {
        DevSeed& seed = server->seed();
        const QList<MachineRecord> machines = runTask(repository->listMachines());
        QCOMPARE(machines.size(), seed.machines.machines.size());
        QCOMPARE(machines[0].hostname, QStringLiteral("DORNELL-FIN-014"));
        QCOMPARE(machines[0].cpuUsage, 12.0);
        QCOMPARE(machines[0].disks.size(), 1);
        QCOMPARE(machines[1].hostname, QStringLiteral("DORNELL-RH-003"));
        // A report replaces its machine in place, whatever the letter case.
        Json renamed = seed.machines.machines[0];
        // Only the letter case differs, so it must count as the same machine: the list keeps its
        // length and the entry its place.
        renamed["hostname"] = "dornell-fin-014";
        renamed["cpu_usage"] = 50.5;
        seed.machines.store(renamed);
        const QList<MachineRecord> after = runTask(repository->listMachines());
        QCOMPARE(after.size(), machines.size());
        QCOMPARE(after[0].hostname, QStringLiteral("dornell-fin-014"));
        QCOMPARE(after[0].cpuUsage, 50.5);
    }

    // In the expected column "-" stands for a successful call with no machines, which differs from
    // the empty text that demands a failure. The rule shown is that a bad record costs itself
    // alone, while a reply of the wrong shape or a refusal fails the whole call.
    void aBadListFailsOrLeavesOutTheBadRecords_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");  // empty: a failure; else the host names
        QTest::newRow("no machines key") << QByteArray("{}") << 200 << "-";
        QTest::newRow("null machines") << QByteArray(R"({"machines":null})") << 200 << "-";
        QTest::newRow("hostless machines") << QByteArray(R"({"machines":[{},{"hostname":null}]})") << 200
                                           << "Unknown,Unknown";
        // An unreadable record is left out, the rest kept.
        QTest::newRow("cpu_usage as text")
            << QByteArray(R"({"machines":[{"hostname":"A","cpu_usage":"3"},{"hostname":"B"}]})") << 200 << "B";
        // Two kinds of bad record: "A" is text, and D has a disk that is no object. C between them
        // survives.
        QTest::newRow("machine not an object")
            << QByteArray(R"({"machines":["A",{"hostname":"C"},{"hostname":"D","disks":[1]}]})") << 200 << "C";
        QTest::newRow("apps not a list") << QByteArray(R"({"machines":[{"hostname":"E","apps":"x"}]})") << 200 << "-";
        QTest::newRow("machines not a list") << QByteArray(R"({"machines":{"A":{}}})") << 200 << "";
        QTest::newRow("reply a list") << QByteArray(R"([])") << 200 << "";
        QTest::newRow("forbidden") << QByteArray(R"({"detail":"Sem permissão"})") << 403 << "";
    }
    void aBadListFailsOrLeavesOutTheBadRecords() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, expected);
        DevScript answer;
        answer.status = status;
        answer.rawBody = body;
        server->script("GET", QStringLiteral("/api/machines"), answer);
        if (expected.isEmpty()) {
            // messageOf() gives this fixed text when the task did not fail.
            QVERIFY(messageOf(repository->listMachines()) != QStringLiteral("<no failure>"));
            return;
        }
        QStringList hosts;
        for (const MachineRecord& r : runTask(repository->listMachines())) hosts << r.hostname;
        QCOMPARE(hosts.isEmpty() ? QStringLiteral("-") : hosts.join(u','), expected);
    }

    void sendsARemoteCommand() {
        Json odd = server->seed().machines.machines[0];
        // Slash, hash, question mark, percent and space each have a meaning in a URL or can't
        // stand in one, so the name must be encoded before it goes into the path.
        odd["hostname"] = "PC 01/#?%";
        server->seed().machines.store(odd);
        const QString output = runTask(repository->sendRemoteCommand(QStringLiteral("PC 01/#?%"), QStringLiteral("ipconfig /all")));
        QCOMPARE(output, QStringLiteral("PC 01/#?%> ipconfig /all"));
        const DevRequest sent = server->requests().last();
        // Four segments: the slash in the name did not split it, and the server decoded it back
        // unchanged.
        QCOMPARE(sent.segments, (QStringList{"api", "machines", "PC 01/#?%", "command"}));
        QCOMPARE(sent.body, QByteArray(R"({"command":"ipconfig /all"})"));
        QCOMPARE(server->seed().machines.commands.last().email, kUser);
    }

    // A reply that lacks the output is a success with nothing to show, not an error.
    void aRemoteCommandReplyWithoutOutputIsEmpty() {
        DevScript answer;
        answer.status = 200;
        answer.rawBody = QByteArray(R"({"ok":true})");
        server->script("POST", QStringLiteral("/api/machines/DORNELL-RH-003/command"), answer);
        QCOMPARE(runTask(repository->sendRemoteCommand(QStringLiteral("DORNELL-RH-003"), QStringLiteral("whoami"))),
                 QString());
    }

    // An unknown machine must fail; an empty output would look like a command that ran and printed
    // nothing.
    void aRemoteCommandToAnUnknownMachineFails() {
        QCOMPARE(messageOf(repository->sendRemoteCommand(QStringLiteral("NOWHERE"), QStringLiteral("whoami"))),
                 QStringLiteral("Máquina não encontrada."));
    }
};

QTEST_GUILESS_MAIN(TestMachineRepository)
#include "tst_machine_repository.moc"
