#include "audit_stand_in.h"
#include "features/agent_tools/agent_audit.h"
#include "support/async_test.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString kPath = AuditStandIn::kPath;
const QString kAna = AuditStandIn::kUser;

// The quotes in the command and the accented letters in the reason are there to exercise JSON
// escaping and UTF-8 output.
AgentAuditEntry sampleEntry() {
    AgentAuditEntry e;
    e.actionId = QStringLiteral("act_1");
    e.tool = QStringLiteral("run_powershell");
    e.command = QStringLiteral("Get-Service | Where-Object { $_.Status -eq \"Running\" }");
    e.reason = QStringLiteral("Ver serviços em execução");
    e.verdict = PolicyVerdict::needsApproval;
    e.status = ToolExitStatus::cancelled;
    e.approvedByUser = false;
    e.user = kAna;
    e.chatId = QStringLiteral("chat-42");
    e.hostname = QStringLiteral("NB-ANA");
    // The 89 milliseconds must come out padded as ".089". Local time keeps the expected text the
    // same in whatever zone the test runs.
    e.at = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::LocalTime);
    return e;
}

const QByteArray kSampleBytes =
    QByteArrayLiteral("{\"action_id\":\"act_1\",\"tool\":\"run_powershell\",")
    + QByteArrayLiteral("\"command\":\"Get-Service | Where-Object { $_.Status -eq \\\"Running\\\" }\",")
    + QStringLiteral("\"reason\":\"Ver serviços em execução\",").toUtf8()
    + QByteArrayLiteral("\"verdict\":\"needsApproval\",\"status\":\"cancelled\",\"approved_by_user\":false,")
    + QByteArrayLiteral("\"user\":\"ana.souza@grupodornell.com.br\",\"chat_id\":\"chat-42\",")
    + QByteArrayLiteral("\"hostname\":\"NB-ANA\",\"at\":\"2026-03-04T05:06:07.089\"}");

}  // namespace

class TestAgentAudit : public QObject {
    Q_OBJECT

    AuditStandIn standIn;
    // Borrowed from standIn and set again by init; both pointers dangle once cleanup has stopped
    // it.
    DevServer* server = nullptr;
    ApiClient* api = nullptr;

private Q_SLOTS:
    void init() {
        QVERIFY(standIn.start());
        server = standIn.server.get();
        api = standIn.api.get();
    }
    // A failed check inside waitForPosts returns only from that helper, so stop still runs.
    void cleanup() {
        standIn.waitForPosts();
        standIn.stop();
    }

    void entryKeepsItsKeysInOrder() { QCOMPARE(json::dump(sampleEntry().toJson()), kSampleBytes); }

    // Enums travel as int columns, which need no metatype declaration. The cancelled status has no
    // row here because the sample entry already covers it.
    void everyVerdictAndStatusHasItsWireName_data() {
        QTest::addColumn<int>("verdict");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("verdictName");
        QTest::addColumn<QString>("statusName");
        QTest::newRow("auto ok") << int(PolicyVerdict::allowAuto) << int(ToolExitStatus::ok) << "allowAuto" << "ok";
        QTest::newRow("approval error") << int(PolicyVerdict::needsApproval) << int(ToolExitStatus::error)
                                        << "needsApproval" << "error";
        QTest::newRow("deny denied") << int(PolicyVerdict::deny) << int(ToolExitStatus::denied) << "deny"
                                     << "denied";
        QTest::newRow("timeout") << int(PolicyVerdict::allowAuto) << int(ToolExitStatus::timeout) << "allowAuto"
                                 << "timeout";
    }
    void everyVerdictAndStatusHasItsWireName() {
        QFETCH(int, verdict);
        QFETCH(int, status);
        QFETCH(QString, verdictName);
        QFETCH(QString, statusName);
        AgentAuditEntry e = sampleEntry();
        e.verdict = PolicyVerdict(verdict);
        e.status = ToolExitStatus(status);
        const Json j = e.toJson();
        QCOMPARE(lenient::text(j, "verdict"), verdictName);
        QCOMPARE(lenient::text(j, "status"), statusName);
    }

    void timestampIsLocalWithoutZone() {
        const QDateTime utc(QDate(2026, 12, 31), QTime(23, 59, 59, 5), Qt::UTC);
        // The expected value is itself converted to local time, so the test holds in any zone. At
        // UTC-3, for instance, it is 2026-12-31T20:59:59.005.
        QCOMPARE(auditTimestamp(utc), utc.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        QVERIFY(!auditTimestamp(utc).endsWith(QLatin1Char('Z')));
    }

    void recordReturnsAtOnceAndTheStandInKeepsTheEntry() {
        // With the answer held back 300 ms, the empty check right after record shows that the call
        // did not wait for delivery.
        server->script("POST", kPath, DevScript{.delay = 300ms, .times = 1});
        AgentAudit audit(*api);
        audit.record(sampleEntry());
        QVERIFY(server->seed().agentAudit.isEmpty());
        QTRY_COMPARE(server->seed().agentAudit.size(), 1);
        QCOMPARE(server->seed().agentAudit.first().first, kAna);
        QCOMPARE(json::dump(server->seed().agentAudit.first().second), kSampleBytes);
        const QList<DevRequest> posts = server->requestsTo(kPath);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().body, kSampleBytes);
    }

    void aFailedPostIsDroppedQuietly_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("drop");
        QTest::newRow("server error") << 500 << false;
        QTest::newRow("connection dropped") << 0 << true;
    }
    void aFailedPostIsDroppedQuietly() {
        QFETCH(int, status);
        QFETCH(bool, drop);
        DevScript failure;
        failure.status = status;
        failure.drop = drop;
        // The dropped row has status 0 and sends no response, so there is no detail to set.
        if (status) failure.detail = QStringLiteral("falhou");
        server->script("POST", kPath, failure);
        AgentAudit audit(*api);
        audit.record(sampleEntry());
        QTRY_VERIFY(!server->requestsTo(kPath).isEmpty());
        // Not retried once the post has failed (the transport itself may
        // resend once over a dropped connection).
        QTest::qWait(300);
        // One post plus one resend by the transport makes two at most. The same count 300 ms later
        // shows that nothing further is sent.
        const qsizetype sent = server->requestsTo(kPath).size();
        QVERIFY(sent <= 2);
        QTest::qWait(300);
        QCOMPARE(server->requestsTo(kPath).size(), sent);
        QVERIFY(server->seed().agentAudit.isEmpty());
    }

    void theStandInRefusesRecordsWithoutASession() {
        // Only the client forgets the token; the session stays in the server's seed, so the
        // refusal comes from the request lacking it.
        api->setSessionToken(std::nullopt);
        AgentAudit audit(*api);
        audit.record(sampleEntry());
        QTRY_COMPARE(server->requestsTo(kPath).size(), 1);
        // The count above only shows that the post was made. The pause gives a wrongly accepted
        // record time to turn up in the seed.
        QTest::qWait(50);
        QVERIFY(server->seed().agentAudit.isEmpty());
    }
};

// Runs on a core application: the network needs an event loop but no display.
QTEST_GUILESS_MAIN(TestAgentAudit)
#include "tst_agent_audit.moc"
