/*
 * Runs machine reporting and the assistant's machine tools through the whole service container
 * against a development server. Signing in starts the reports, and signing out or an expired
 * session stops them; the tests then look at what the server received. Collections take real time
 * and can outlast the stop, so the tests and the cleanup wait for them before counting reports or
 * tearing the container down.
 */
#include "core/auth/auth_controller.h"
#include "features/agent_tools/agent_tool_runner.h"
#include "features/machines/data/machine_collector.h"
#include "features/machines/data/machine_repository.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"

#include <QtTest>

// The report as the running program makes it: the container's repository
// over the real collector (the Linux scripts through the real executor),
// started and stopped by the authentication controller.

namespace {

const QString kReport = QStringLiteral("/api/machines/report");

// A short interval, so that a second report comes within a test's patience.
const QHash<QString, QString> kShortInterval{{QStringLiteral("MACHINE_REPORT_INTERVAL_MS"), QStringLiteral("200")}};

// Keeps the object's own order, so a comparison checks the order of the fields as well as their
// names.
QStringList keysOf(const Json& object) {
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys << QString::fromStdString(it.key());
    return keys;
}

}  // namespace

class TestMachineReporting : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;

    // Counts the reports the server has stored, not the requests that reached it.
    qsizetype reports() const { return env->server().seed().machines.reports.size(); }
    BackendMachineRepository& machines() { return env->services().machineRepository(); }
    // Waits out a collection started before now: one started after it ends no sooner.
    void awaitCollectionsStartedSoFar() {
        runTask(env->services().machineCollector().collect());
        // Leaves the event loop running a little longer, so that an older collection which has
        // just ended can also finish its follow-up work.
        QTest::qWait(100);
    }

private Q_SLOTS:
    void init() {
        env = std::make_unique<SignedInFixture>(kShortInterval);
        QVERIFY(env->ready());
    }
    void cleanup() {
        // The test may already have signed out or let the session expire. Signing out comes first
        // so that no new collection starts during the wait; the container goes last, because a
        // running collection uses its services.
        if (env && env->auth().state().user) runTask(env->auth().signOut());
        if (env) awaitCollectionsStartedSoFar();
        env.reset();
    }

    void signInStartsTheReportsAndSignOutStopsThem() {
        QVERIFY(!machines().isReporting());
        QVERIFY(env->signIn());
        QVERIFY(machines().isReporting());
        // Two reports show that the timer goes on after the report made at the start.
        QTRY_VERIFY_WITH_TIMEOUT(reports() >= 2, 10000);
        const auto& [email, report] = env->server().seed().machines.reports.first();
        QCOMPARE(email, SignedInFixture::kAdmin);
        QCOMPARE(lenient::text(report, "hostname"), MachineCollector::localHostname());
        QVERIFY(!lenient::array(report, "disks").empty());

        runTask(env->auth().signOut());
        QVERIFY(!machines().isReporting());
        // A collection under way at the sign-out must end before the count is taken, or a late
        // report could blur the comparison.
        awaitCollectionsStartedSoFar();
        const qsizetype sent = reports();
        QTest::qWait(600);
        QCOMPARE(reports(), sent);
    }

    void theSilentStartReportsAndAnExpiredSessionStops() {
        QVERIFY(env->signInSilently());
        QVERIFY(machines().isReporting());
        QTRY_VERIFY_WITH_TIMEOUT(reports() >= 1, 10000);
        env->auth().sessionExpired();
        // Expiry takes effect within the call: neither this check nor the next one waits.
        QVERIFY(!env->auth().state().user);
        QVERIFY(!machines().isReporting());
    }

    void aReportCollectingAtSignOutIsNeverSent() {
        QVERIFY(env->signIn());
        // The first report is still collecting (its load sample alone takes a second).
        QCOMPARE(env->server().requestsTo(kReport).size(), 0);
        runTask(env->auth().signOut());
        awaitCollectionsStartedSoFar();
        // Counts requests rather than stored reports, so even a report refused for lack of a
        // session would show.
        QCOMPARE(env->server().requestsTo(kReport).size(), 0);
    }

    void theAssistantsMachineToolCollectsThisComputer() {
        QVERIFY(env->signIn());
        AgentAction action;
        action.id = QStringLiteral("act_1");
        action.kind = AgentToolKind::machineInfo;
        action.tool = QStringLiteral("get_machine_info");
        int asked = 0;
        // Counts its calls and would refuse, so the zero below shows that the tool ran without
        // asking. The captured reference stays valid because the approver lives until the test
        // ends.
        const ToolApprover approver = [&asked](const AgentAction&, const PolicyDecision&) -> QCoro::Task<bool> {
            ++asked;
            co_return false;
        };
        const AgentToolResult result = runTask(env->services().agentToolRunner().run(
            action, AgentRunContext{SignedInFixture::kAdmin, QStringLiteral("chat-1")}, approver));
        QCOMPARE(asked, 0);
        QCOMPARE(result.status, ToolExitStatus::ok);
        // The assistant gets the record indented over several lines, unlike the compact report
        // sent to the server.
        QVERIFY(result.output.startsWith(QStringLiteral("{\n  \"hostname\": ")));
        const std::optional<Json> record = json::parse(result.output.toUtf8());
        QVERIFY(record);
        QCOMPARE(keysOf(*record), (QStringList{"hostname", "username", "os_name", "cpu_name", "cpu_usage",
                                               "ram_total_kb", "ram_free_kb", "disks", "last_boot", "apps",
                                               "last_seen"}));
        QCOMPARE(lenient::text(*record, "hostname"), MachineCollector::localHostname());
        QVERIFY(lenient::text(*record, "last_seen").endsWith(u'Z'));
        QVERIFY(lenient::integer(*record, "ram_total_kb") > 0);
        // The audit entry reaches the server separately from the tool's result, so it may still be
        // on its way here.
        QTRY_VERIFY_WITH_TIMEOUT(!env->server().seed().agentAudit.isEmpty(), 5000);
        QCOMPARE(lenient::text(env->server().seed().agentAudit.last().second, "status"), QStringLiteral("ok"));
    }

    void theAssistantsReadOnlyCommandRunsAtOnce() {
        QVERIFY(env->signIn());
        AgentAction action;
        action.id = QStringLiteral("act_2");
        action.kind = AgentToolKind::powershell;
        action.tool = QStringLiteral("run_powershell");
        action.command = QStringLiteral("hostname");
        // This approver refuses whatever it is asked, so an ok status means the command did not
        // depend on its consent.
        const ToolApprover refuse = [](const AgentAction&, const PolicyDecision&) -> QCoro::Task<bool> {
            co_return false;
        };
        const AgentToolResult result = runTask(env->services().agentToolRunner().run(
            action, AgentRunContext{SignedInFixture::kAdmin, QStringLiteral("chat-1")}, refuse));
        QCOMPARE(result.status, ToolExitStatus::ok);
        // The host name comes back without the line end that the command prints.
        QCOMPARE(result.output, MachineCollector::localHostname());
        QTRY_VERIFY_WITH_TIMEOUT(!env->server().seed().agentAudit.isEmpty(), 5000);
    }
};

QTEST_MAIN(TestMachineReporting)
#include "tst_machine_reporting.moc"
