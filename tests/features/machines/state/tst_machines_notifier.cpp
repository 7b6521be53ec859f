/*
 * Runs a machine-list notifier against a real HTTP client and an in-process development server,
 * while the scripts that describe this computer get canned answers and time comes from a fake
 * clock. A load reads the server's list and collects this computer's own record, then merges both
 * into one sorted state that the tests inspect. The merge is also tested alone, through a table of
 * record lists. init() builds a fresh chain of server, client, collector, repository and notifier
 * for each test, and cleanup() waits for running loads before taking it apart. Failures are
 * produced by scripting the server's reply or by making the executor throw.
 */
#include "core/http/api_client.h"
#include "dev_server.h"
#include "features/machines/data/machine_collector.h"
#include "features/machines/data/machine_repository.h"
#include "features/machines/state/machines_notifier.h"
#include "features/machines/data/machine_test_support.h"
#include "support/async_test.h"
#include "support/fakes.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString kUser = QStringLiteral("thiago.albuquerque@grupodornell.com.br");  // holds "machines"
// These texts are never run as scripts: they are the keys under which init() registers the canned
// output.
const InventoryScripts kScripts{QStringLiteral("inventory-script"), QStringLiteral("apps-script")};
const QDateTime kNow(QDate(2026, 12, 15), QTime(9, 0));

// Age is counted back from kNow, so record("b", 60) was last seen at 08:59. lastBoot is the same
// in each record and therefore cannot influence an expected order.
MachineRecord record(const QString& host, qint64 secondsAgo, const QString& user = {}) {
    MachineRecord r;
    r.hostname = host;
    r.username = user;
    r.lastSeen = kNow.addSecs(-secondsAgo);
    r.lastBoot = kNow;
    return r;
}

// "host:user" of each record, in order.
QString describe(const QList<MachineRecord>& machines) {
    // Keeping the user beside the host shows which of two duplicates survived, not merely that one
    // did.
    QStringList out;
    for (const MachineRecord& m : machines) out << m.hostname + u':' + m.username;
    return out.join(u',');
}

// The username is fixed, so a record that came from the server can be told from the one collected
// on this computer.
Json machineJson(const QString& host, const QDateTime& seen) {
    Json m = Json::object();
    m["hostname"] = json::fromQString(host);
    m["username"] = "servidor";
    // kNow is in local time, and Qt writes local times in ISO form without an offset. Converting
    // to UTC first adds the "Z" that makes the instant unambiguous.
    m["last_seen"] = json::fromQString(seen.toUTC().toString(Qt::ISODateWithMs));
    return m;
}

}  // namespace

// Lets lists of MachineRecord travel as a column of the QTest data table. The macro has to stand
// at global scope.
Q_DECLARE_METATYPE(MachineRecord)

class TestMachinesNotifier : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    MemorySecureStore store;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<ScriptedExecutor> executor;
    // init() does not rebuild the clock, so a test that advances it also moves the time for the
    // tests that run after it. Comparisons with plain kNow therefore depend on running before such
    // a test.
    FakeClock clock{kNow};
    std::unique_ptr<MachineCollector> collector;
    std::unique_ptr<BackendMachineRepository> repository;
    std::unique_ptr<MachinesNotifier> notifier;

    // Spins the event loop until no load is running. On a timeout the macro marks the test as
    // failed but returns from this helper only, so the caller carries on.
    void waitForLoads() { QTRY_VERIFY_WITH_TIMEOUT(!notifier->loadInFlight(), 5000); }
    // The name depends on the computer running the tests, so expectations are built from it rather
    // than written out.
    QString local() const { return MachineCollector::localHostname(); }

private Q_SLOTS:
    // The server has to be listening before its base URL is handed to the client, and the client's
    // token must match the seeded session. SRV-B is seeded first and also comes first in code-unit
    // order, so srv-a can lead the result only because it was seen more recently.
    void init() {
        server = std::make_unique<DevServer>();
        QVERIFY(server->listen() != 0);
        server->seed().sessions.insert(QStringLiteral("session-1"), kUser);
        server->seed().machines.machines = {machineJson(QStringLiteral("SRV-B"), kNow.addSecs(-3600)),
                                            machineJson(QStringLiteral("srv-a"), kNow.addSecs(-60))};
        api = std::make_unique<ApiClient>(server->baseUrl().toString(), store);
        api->setSessionToken(QStringLiteral("session-1"));
        executor = std::make_unique<ScriptedExecutor>();
        // Inventory output is one tab-separated name and value per line; the OS line ends up in
        // osName, which later tests check.
        executor->answer(kScripts.inventory, QStringLiteral("OS\tLinux\nCPU\ti7\n"));
        executor->answer(kScripts.installedApps, QStringLiteral("7-Zip\n"));
        collector = std::make_unique<MachineCollector>(*executor, kScripts, clock);
        repository = std::make_unique<BackendMachineRepository>(*api, *collector);
        notifier = std::make_unique<MachinesNotifier>(*repository, *collector, clock);
    }
    void cleanup() {
        // notifier is still null if init() stopped at its listen() check. The pointers are then
        // released in reverse order of construction, because the later objects were built on the
        // earlier ones.
        if (notifier) waitForLoads();
        notifier.reset();
        repository.reset();
        collector.reset();
        executor.reset();
        api.reset();
        server.reset();
    }

    void mergesByLowerCaseHostAndSorts_data() {
        QTest::addColumn<QList<MachineRecord>>("server");
        QTest::addColumn<bool>("hasLocal");
        QTest::addColumn<QString>("expected");
        // D and b, seen 0 and 60 seconds ago, count as online; a and c, at 3600 and 7200, do not.
        // Within each group "D" (0x44) precedes "b" (0x62).
        QTest::newRow("online first, then code-unit order")
            << QList<MachineRecord>{record("c", 7200), record("b", 60), record("a", 3600), record("D", 0)} << false
            << "D:,b:,a:,c:";
        // X and x fold to the same key and the later record wins whole, with its spelling and
        // user. Sorting then puts "Y" (0x59) before "x" (0x78).
        QTest::newRow("a later duplicate keeps the earlier place")
            << QList<MachineRecord>{record("X", 0, "first"), record("Y", 0), record("x", 0, "second")} << false
            << "Y:,x:second";
        // Sorting ignoring case would give AB, ab2, Ac; comparing code units puts both capital A
        // names ahead of ab2.
        QTest::newRow("upper before lower case") << QList<MachineRecord>{record("ab2", 0), record("AB", 0),
                                                                         record("Ac", 0)}
                                                 << false << "AB:,Ac:,ab2:";
        QTest::newRow("local is added when the server lacks it")
            << QList<MachineRecord>{record("zz", 9000)} << true << "LOCAL:local,zz:";
        // The local record wins although the server's copy has another spelling. Being fresh, it
        // also moves ahead of the offline "other".
        QTest::newRow("local replaces its server copy in another case")
            << QList<MachineRecord>{record("local", 9000, "old"), record("other", 9000)} << true
            << "LOCAL:local,other:";
        QTest::newRow("two hostless records are one") << QList<MachineRecord>{record("Unknown", 0, "1"),
                                                                              record("Unknown", 0, "2")}
                                                      << false << "Unknown:2";
    }
    void mergesByLowerCaseHostAndSorts() {
        QFETCH(QList<MachineRecord>, server);
        QFETCH(bool, hasLocal);
        QFETCH(QString, expected);
        std::optional<MachineRecord> localRecord;
        if (hasLocal) localRecord = record(QStringLiteral("LOCAL"), 0, QStringLiteral("local"));
        QCOMPARE(describe(mergeMachineLists(server, localRecord, kNow)), expected);
    }

    void aFirstLoadMergesTheServersListWithThisComputer() {
        // Adds this computer under a different letter case and 30 days old. If the hosts were not
        // folded together there would be four machines; if the server's copy won, it would count
        // as offline and lack the collected OS.
        server->seed().machines.machines.append(machineJson(local().toUpper() == local() ? local().toLower() : local().toUpper(),
                                                            kNow.addDays(-30)));
        // The state reports loading even before the first load is started.
        QVERIFY(notifier->state().isLoading());
        runTask(notifier->load());
        const MachinesState& s = notifier->state();
        QVERIFY(s.hasData());
        QVERIFY(s.listFailure.isEmpty());
        QCOMPARE(s.loadedAt, kNow);
        // Online first: this computer (just collected) and srv-a; then SRV-B.
        QStringList hosts;
        for (const MachineRecord& m : s.machines) hosts << m.hostname;
        QCOMPARE(hosts.size(), 3);
        // Only the last place is fixed: the order of this computer and srv-a depends on the local
        // host name.
        QCOMPARE(hosts.last(), QStringLiteral("SRV-B"));
        QVERIFY(hosts.contains(local()));
        QVERIFY(hosts.contains(QStringLiteral("srv-a")));
        for (const MachineRecord& m : s.machines)
            if (m.hostname == local()) QCOMPARE(m.osName, QStringLiteral("Linux"));
    }

    void bothReadsRunAtOnce() {
        DevScript slow;
        slow.delay = 300ms;
        server->script("GET", QStringLiteral("/api/machines"), slow);
        executor->delay = 300ms;
        QElapsedTimer elapsed;
        elapsed.start();
        // Two scripts of 300 ms take about 600 ms, and the 300 ms list fits beside them. Run in
        // sequence, the three waits would reach at least 900 ms, hence the limit.
        runTask(notifier->load());
        // The collection's two scripts run one after the other; the list beside them.
        QVERIFY2(elapsed.elapsed() < 900, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(notifier->state().machines.size(), 3);
    }

    void anUnreadableRecordIsLeftOut() {
        Json bad = machineJson(QStringLiteral("BROKEN"), kNow);
        // Text in this field makes the record unreadable. It is dropped alone: the two seeded
        // machines and this computer remain, with no failure reported.
        bad["cpu_usage"] = "alto";
        server->seed().machines.machines.append(bad);
        runTask(notifier->load());
        QVERIFY(notifier->state().listFailure.isEmpty());
        QCOMPARE(notifier->state().machines.size(), 3);
        for (const MachineRecord& m : notifier->state().machines) QVERIFY(m.hostname != QStringLiteral("BROKEN"));
    }

    void aFailedListOnAFirstLoadShowsThisComputerWithTheFailure() {
        DevScript refused;
        refused.status = 500;
        refused.detail = QStringLiteral("Banco fora do ar");
        server->script("GET", QStringLiteral("/api/machines"), refused);
        runTask(notifier->load());
        const MachinesState& s = notifier->state();
        QVERIFY(s.hasData());
        QCOMPARE(describe(s.machines), local() + u':' + MachineCollector::localUsername());
        QCOMPARE(s.listFailure, QStringLiteral("Banco fora do ar"));
        // loadedAt marks the last successful list, so it stays invalid here even though there is
        // data to show.
        QVERIFY(!s.loadedAt.isValid());
    }

    void aFailedListOnASilentLoadKeepsTheListOnShow() {
        runTask(notifier->load());
        QCOMPARE(notifier->state().machines.size(), 3);
        const QDateTime loaded = notifier->state().loadedAt;
        // Without this step a wrongly renewed loadedAt would equal the old one and go unnoticed.
        clock.advance(60'000);
        executor->answer(kScripts.inventory, QStringLiteral("OS\tLinux novo\n"));
        DevScript dropped;
        dropped.drop = true;
        server->script("GET", QStringLiteral("/api/machines"), dropped);
        QList<MachinesState::Phase> phases;
        QList<bool> marks;
        // Connected after the first load, so just the silent one is recorded. The lambda refers to
        // local lists, so no load may outlive this function.
        connect(notifier.get(), &MachinesNotifier::changed, this, [&phases, &marks](const MachinesState& s) {
            phases << s.phase;
            marks << s.reloading;
        });
        runTask(notifier->load(true));
        // Nothing in between: the list stayed on show, marked as reloading, until the end.
        QCOMPARE(phases, (QList<MachinesState::Phase>{MachinesState::Phase::data, MachinesState::Phase::data}));
        QCOMPARE(marks, (QList<bool>{true, false}));
        const MachinesState& s = notifier->state();
        QCOMPARE(s.machines.size(), 3);
        QVERIFY(!s.listFailure.isEmpty());
        QCOMPARE(s.loadedAt, loaded);
        // This computer's own record is fresh all the same.
        for (const MachineRecord& m : s.machines)
            if (m.hostname == local()) QCOMPARE(m.osName, QStringLiteral("Linux novo"));
        // The next good load clears the failure line.
        server->clearScripts();
        runTask(notifier->load(true));
        QVERIFY(notifier->state().listFailure.isEmpty());
        QCOMPARE(notifier->state().loadedAt, clock.now());
    }

    void aNonSilentLoadShowsLoadingFirst() {
        runTask(notifier->load());
        QList<MachinesState::Phase> phases;
        connect(notifier.get(), &MachinesNotifier::changed, this,
                [&phases](const MachinesState& s) { phases << s.phase; });
        // Data is already present, yet a load without the silent flag still passes through the
        // loading phase.
        runTask(notifier->load());
        QCOMPARE(phases, (QList<MachinesState::Phase>{MachinesState::Phase::loading, MachinesState::Phase::data}));
    }

    void aFailedCollectionLeavesThisComputerOut() {
        executor->throwing = true;
        runTask(notifier->load());
        // The load still succeeds with the server's machines alone.
        QCOMPARE(describe(notifier->state().machines), QStringLiteral("srv-a:servidor,SRV-B:servidor"));
    }

    void nothingToShowIsTheErrorState() {
        executor->throwing = true;
        DevScript refused;
        refused.status = 403;
        refused.detail = QStringLiteral("Sem permissão para o inventário de máquinas.");
        server->script("GET", QStringLiteral("/api/machines"), refused);
        runTask(notifier->load());
        // With neither a list nor a local record, the phase becomes error, and the server's detail
        // text is its message.
        QVERIFY(notifier->state().hasError());
        QCOMPARE(notifier->state().error->message(), QStringLiteral("Sem permissão para o inventário de máquinas."));
    }

    void theLaterOfTwoOverlappingLoadsWins() {
        DevScript slow;
        slow.delay = 300ms;
        server->script("GET", QStringLiteral("/api/machines"), slow);
        auto first = notifier->load();
        server->clearScripts();
        // Removes srv-a, so the newer list gives SRV-B plus this computer, two machines; the
        // earlier one would give three.
        server->seed().machines.machines.removeLast();
        runTask(notifier->load(true));
        QCOMPARE(notifier->state().machines.size(), 2);
        // The count is checked again once the first load has also ended, since a late finish must
        // not replace the newer result.
        runTask(std::move(first));
        QCOMPARE(notifier->state().machines.size(), 2);
    }

    void ensureLoadedStartsOneLoad() {
        notifier->ensureLoaded();
        notifier->ensureLoaded();
        QVERIFY(notifier->loadInFlight());
        waitForLoads();
        QCOMPARE(server->requestsTo(QStringLiteral("/api/machines")).size(), 1);
        // With data present, the call starts nothing. Checking at once is enough, because the
        // earlier calls showed loadInFlight() turning true before the event loop ran.
        notifier->ensureLoaded();
        QVERIFY(!notifier->loadInFlight());
    }
};

QTEST_GUILESS_MAIN(TestMachinesNotifier)
#include "tst_machines_notifier.moc"
