#include "audit_stand_in.h"
#include "features/agent_tools/agent_tool_runner.h"
#include "support/async_test.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString kPath = AuditStandIn::kPath;
const QString kAna = AuditStandIn::kUser;
const QString kRefused = QStringLiteral("Execução recusada pelo colaborador.");
// Given to the runner as the reason of a deny verdict and expected back word for word as the
// result's output.
const QString kBlocked = QStringLiteral("Comando bloqueado por conter operação destrutiva ou de risco.");

// The fixed id and tool name are what the first test expects to find again in the result. Quick
// commands end far inside the 10s default, so a test of the time limit has to pass a shorter one.
AgentAction command(const QString& text, std::chrono::seconds timeout = 10s) {
    AgentAction a;
    a.id = QStringLiteral("act_1");
    a.kind = AgentToolKind::powershell;
    a.tool = QStringLiteral("run_powershell");
    a.command = text;
    a.reason = QStringLiteral("Diagnóstico");
    a.timeout = timeout;
    return a;
}

// The user at the approval card: answers after a moment, as a click does.
struct FakeApprover {
    bool answer = true;
    // Takes precedence over `answer`: the callback throws after the wait and gives no answer at
    // all.
    bool fail = false;
    // Raised before the wait, so a call that ends in an exception is counted too.
    int calls = 0;
    PolicyDecision seen;

    // The callback holds `this`, so the approver must stay in place until the run is over; the
    // tests keep it on the stack across run(). As a coroutine lambda it reads that capture from
    // the closure after resuming, so the closure has to live as long as the task.
    ToolApprover callback() {
        return [this](const AgentAction&, const PolicyDecision& decision) -> QCoro::Task<bool> {
            ++calls;
            // Copied ahead of the suspension, so nothing after it depends on the reference
            // parameter.
            seen = decision;
            QTimer click;
            click.setSingleShot(true);
            // A real timer makes the task suspend and resume from the event loop, which a callback
            // that answered at once would not exercise.
            click.start(20ms);
            co_await click;
            if (fail) throw AppError(QStringLiteral("tela fechada"));
            co_return answer;
        };
    }
};

}  // namespace

class TestAgentToolRunner : public QObject {
    Q_OBJECT

    AuditStandIn standIn;
    // Borrowed from standIn, which owns it; init() fetches it again after each start.
    DevServer* server = nullptr;
    std::unique_ptr<AgentAudit> audit;
    std::unique_ptr<PowerShellCommandExecutor> executor;
    // Its current time is what the audit entry must carry in `at`, so the test can compare the
    // timestamp exactly.
    FakeClock clock;
    // The policy's verdict for each command; anything else needs approval.
    QHash<QString, PolicyDecision> verdicts;
    // Called through a lambda that looks it up at the time of the call, so a test can assign
    // another collector without building the runner again.
    MachineInfoCollector machineInfo;
    std::unique_ptr<AgentToolRunner> runner;
    QTemporaryDir dir;

    // Kept apart from init() because the runner receives the executor at construction: after
    // replacing the executor, a test has to call this or the runner would not use the new one.
    void build() {
        runner = std::make_unique<AgentToolRunner>(
            *executor,
            [this](const AgentAction& a) {
                // Looked up by exact text, so an action that carries no command is found under an
                // empty QString.
                return verdicts.value(a.command, PolicyDecision{PolicyVerdict::needsApproval,
                                                                QStringLiteral("Requer aprovação do colaborador.")});
            },
            *audit, [this] { return machineInfo(); }, clock);
    }

    // The user and chat id given here are the ones the audit entry must show. An exception from
    // the coroutine comes out of this call, which the failing approver's test relies on.
    AgentToolResult run(const AgentAction& action, FakeApprover& approver) {
        return runTask(runner->run(action, AgentRunContext{kAna, QStringLiteral("chat-7")}, approver.callback()));
    }

    // The result can arrive before its audit post, so this processes events for up to 3000 ms
    // until an entry exists. If none comes it returns a null Json.
    Json lastAudit() {
        if (!QTest::qWaitFor([&] { return !server->seed().agentAudit.isEmpty(); }, 3000)) return Json();
        return server->seed().agentAudit.last().second;
    }

    // Commands create this file with `touch`, so its presence tells whether the shell really ran.
    QString marker() const { return dir.filePath(QStringLiteral("ran")); }

private Q_SLOTS:
    void init() {
        // Comes first because the server pointer and the api behind the audit are taken from it.
        // On failure QVERIFY leaves init() and Qt Test does not run the test.
        QVERIFY(standIn.start());
        server = standIn.server.get();
        audit = std::make_unique<AgentAudit>(*standIn.api);
        executor = std::make_unique<PowerShellCommandExecutor>(CommandShell::posix());
        verdicts.clear();
        machineInfo = basicMachineInfo;
        // The directory lasts for the whole fixture, so a marker left by an earlier test would
        // look like a command that ran.
        QFile::remove(marker());
        build();
    }
    void cleanup() {
        // Comes before the resets, while the audit and the server at both ends of a pending post
        // still exist. The runner then goes before the executor and the audit it was built with.
        standIn.waitForPosts();
        runner.reset();
        executor.reset();
        audit.reset();
        standIn.stop();
    }

    void allowedAtOnceRunsWithoutAsking() {
        // Writes to both streams to show how they are joined: `ok\n` and `aviso\n` lose their line
        // breaks and a `[STDERR]` line goes between them.
        const QString text = QStringLiteral("echo ok; echo aviso >&2");
        verdicts[text] = {PolicyVerdict::allowAuto, QStringLiteral("Comando somente-leitura pré-aprovado.")};
        FakeApprover approver;
        const AgentToolResult r = run(command(text), approver);
        QCOMPARE(approver.calls, 0);
        QCOMPARE(r.id, QStringLiteral("act_1"));
        QCOMPARE(r.tool, QStringLiteral("run_powershell"));
        QCOMPARE(r.status, ToolExitStatus::ok);
        QCOMPARE(r.output, QStringLiteral("ok\n[STDERR]\naviso"));
        QCOMPARE(r.exitCode, std::optional<int>(0));
        QVERIFY(!r.truncated);

        const Json entry = lastAudit();
        QCOMPARE(lenient::text(entry, "verdict"), QStringLiteral("allowAuto"));
        QCOMPARE(lenient::text(entry, "status"), QStringLiteral("ok"));
        // True although nobody was asked: an automatic pass is recorded as approved, and `verdict`
        // is what tells it from a click.
        QCOMPARE(entry.at("approved_by_user").get<bool>(), true);
        QCOMPARE(lenient::text(entry, "command"), text);
        QCOMPARE(lenient::text(entry, "user"), kAna);
        QCOMPARE(lenient::text(entry, "chat_id"), QStringLiteral("chat-7"));
        QCOMPARE(lenient::text(entry, "hostname"), QSysInfo::machineHostName());
        QCOMPARE(lenient::text(entry, "at"), auditTimestamp(clock.current));
    }

    void approvedRunGoesAheadAndAnExitCodeIsAnError() {
        FakeApprover approver;
        // No verdict is stored for this text, so the fallback asks for approval. The marker proves
        // that the command ran before `exit 1` turned the result into an error, and with no output
        // the text reports the code instead.
        const AgentToolResult r = run(command(QStringLiteral("touch '%1'; exit 1").arg(marker())), approver);
        QCOMPARE(approver.calls, 1);
        QCOMPARE(approver.seen.verdict, PolicyVerdict::needsApproval);
        QVERIFY(QFile::exists(marker()));
        QCOMPARE(r.status, ToolExitStatus::error);
        QCOMPARE(r.exitCode, std::optional<int>(1));
        QCOMPARE(r.output, QStringLiteral("(sem saída · código 1)"));
        const Json entry = lastAudit();
        QCOMPARE(lenient::text(entry, "verdict"), QStringLiteral("needsApproval"));
        QCOMPARE(lenient::text(entry, "status"), QStringLiteral("error"));
        QCOMPARE(entry.at("approved_by_user").get<bool>(), true);
    }

    void refusalRunsNothing() {
        FakeApprover approver;
        approver.answer = false;
        const AgentToolResult r = run(command(QStringLiteral("touch '%1'").arg(marker())), approver);
        QCOMPARE(approver.calls, 1);
        QVERIFY(!QFile::exists(marker()));
        QCOMPARE(r.status, ToolExitStatus::cancelled);
        QCOMPARE(r.output, kRefused);
        // No process was started, so there is no code to report; an empty optional differs from
        // exit code 0.
        QVERIFY(!r.exitCode);
        const Json entry = lastAudit();
        QCOMPARE(lenient::text(entry, "status"), QStringLiteral("cancelled"));
        QCOMPARE(entry.at("approved_by_user").get<bool>(), false);
    }

    void denialNeverAsksAndRunsNothing() {
        // `touch` stands before the denied word, so even a shell that failed on the rest would
        // leave the marker. The denial itself comes from the table below, not from the real
        // policy.
        const QString text = QStringLiteral("touch '%1'; diskpart").arg(marker());
        verdicts[text] = {PolicyVerdict::deny, kBlocked};
        FakeApprover approver;
        const AgentToolResult r = run(command(text), approver);
        QCOMPARE(approver.calls, 0);
        QVERIFY(!QFile::exists(marker()));
        QCOMPARE(r.status, ToolExitStatus::denied);
        QCOMPARE(r.output, kBlocked);
        const Json entry = lastAudit();
        QCOMPARE(lenient::text(entry, "verdict"), QStringLiteral("deny"));
        QCOMPARE(lenient::text(entry, "status"), QStringLiteral("denied"));
        QCOMPARE(entry.at("approved_by_user").get<bool>(), false);
    }

    void anUnknownToolIsDeniedUnderItsOwnName() {
        AgentAction a = command(QStringLiteral("ls"));
        a.kind = AgentToolKind::unknown;
        // The name differs from the one command() sets, which shows that result and audit carry
        // the name as received.
        a.tool = QStringLiteral("bash");
        const QString reason = QStringLiteral("Ferramenta não suportada: \"bash\".");
        verdicts[a.command] = {PolicyVerdict::deny, reason};
        FakeApprover approver;
        const AgentToolResult r = run(a, approver);
        QCOMPARE(r.tool, QStringLiteral("bash"));
        QCOMPARE(r.status, ToolExitStatus::denied);
        QCOMPARE(r.output, reason);
        QCOMPARE(lenient::text(lastAudit(), "tool"), QStringLiteral("bash"));
    }

    void aFailingApproverFailsTheRunUnaudited() {
        FakeApprover approver;
        approver.fail = true;
        bool threw = false;
        try {
            run(command(QStringLiteral("touch '%1'").arg(marker())), approver);
        } catch (const AppError& e) {
            threw = e.message() == QStringLiteral("tela fechada");
        }
        QVERIFY(threw);
        QVERIFY(!QFile::exists(marker()));
        // An absence cannot be waited for, so the event loop gets 100 ms in which a stray audit
        // post would reach the server.
        QTest::qWait(100);
        QVERIFY(server->requestsTo(kPath).isEmpty());
    }

    void commandOutcomes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("timeoutSeconds");
        // Held as int and cast back in the test, so the column needs no metatype for the enum.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::newRow("silent success") << "true" << 10 << int(ToolExitStatus::ok) << "(sem saída · código 0)";
        QTest::newRow("time limit") << "sleep 30 & sleep 30" << 1 << int(ToolExitStatus::timeout)
                                    << "[STDERR]\nComando excedeu o tempo limite de 1s e foi encerrado.";
        // `$$` is the shell's own process id, so the shell kills itself and leaves no exit code.
        QTest::newRow("crashed shell") << "kill -KILL $$" << 10 << int(ToolExitStatus::error)
                                       << "[STDERR]\nO PowerShell terminou de forma anormal.";
    }
    void commandOutcomes() {
        QFETCH(QString, text);
        QFETCH(int, timeoutSeconds);
        QFETCH(int, status);
        QFETCH(QString, output);
        verdicts[text] = {PolicyVerdict::allowAuto, QString()};
        FakeApprover approver;
        const AgentToolResult r = run(command(text, std::chrono::seconds(timeoutSeconds)), approver);
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.output, output);
        QCOMPARE(lenient::text(lastAudit(), "status"), toolExitStatusName(ToolExitStatus(status)));
    }

    void aShellThatCannotStartIsAnError() {
        executor = std::make_unique<PowerShellCommandExecutor>(CommandShell::posix(QStringLiteral("/nonexistent/sh")));
        // The runner made in init() was given the working shell, so it has to be rebuilt around
        // this one.
        build();
        verdicts[QStringLiteral("whoami")] = {PolicyVerdict::allowAuto, QString()};
        FakeApprover approver;
        const AgentToolResult r = run(command(QStringLiteral("whoami")), approver);
        QCOMPARE(r.status, ToolExitStatus::error);
        // Compares the start only, since the rest is the system's own error text and varies by
        // platform.
        QVERIFY(r.output.startsWith(QStringLiteral("[STDERR]\nFalha ao iniciar o PowerShell: ")));
        QVERIFY(!r.exitCode);
        QCOMPARE(lenient::text(lastAudit(), "status"), QStringLiteral("error"));
    }

    void longOutputComesBackCut() {
        // 25000 characters against a limit of 20000: the first 20000 stay, the notice follows on
        // its own line, and the status is still ok.
        const QString text = QStringLiteral("head -c 25000 /dev/zero | tr '\\0' x");
        verdicts[text] = {PolicyVerdict::allowAuto, QString()};
        FakeApprover approver;
        const AgentToolResult r = run(command(text), approver);
        QCOMPARE(r.status, ToolExitStatus::ok);
        QVERIFY(r.truncated);
        QCOMPARE(r.output, QString(20000, QLatin1Char('x')) + QStringLiteral("\n…[saída truncada]"));
    }

    void machineInfoIsTheRecordIndented() {
        // `tool` is left unset, so the name expected in both the result and the audit entry is
        // that of the kind, `machineInfo`.
        AgentAction a;
        a.id = QStringLiteral("act_2");
        a.kind = AgentToolKind::machineInfo;
        verdicts[QString()] = {PolicyVerdict::allowAuto, QStringLiteral("Coleta de informações (somente leitura).")};
        machineInfo = []() -> QCoro::Task<Json> {
            Json j = Json::object();
            // Added before `cpu_usage` and expected before it in the output: keys keep their
            // insertion order, where sorting would swap the two.
            j["hostname"] = "NB-ANA";
            j["cpu_usage"] = 12.5;
            co_return j;
        };
        FakeApprover approver;
        const AgentToolResult r = run(a, approver);
        QCOMPARE(r.tool, QStringLiteral("machineInfo"));
        QCOMPARE(r.status, ToolExitStatus::ok);
        QCOMPARE(r.output, QStringLiteral("{\n  \"hostname\": \"NB-ANA\",\n  \"cpu_usage\": 12.5\n}"));
        QVERIFY(!r.exitCode);
        QCOMPARE(lenient::text(lastAudit(), "tool"), QStringLiteral("machineInfo"));
    }

    void aFailedCollectionIsAnError() {
        AgentAction a;
        a.id = QStringLiteral("act_3");
        a.kind = AgentToolKind::machineInfo;
        verdicts[QString()] = {PolicyVerdict::allowAuto, QString()};
        machineInfo = []() -> QCoro::Task<Json> {
            throw AppError(QStringLiteral("WMI indisponível"));
            // Never reached, but it makes the lambda a coroutine: the exception is then stored in
            // the task and surfaces when it is awaited, not at the call.
            co_return Json();
        };
        FakeApprover approver;
        const AgentToolResult r = run(a, approver);
        QCOMPARE(r.status, ToolExitStatus::error);
        QCOMPARE(r.output, QStringLiteral("Falha ao coletar dados da máquina: WMI indisponível"));
    }

    void theBasicRecordHasThePartsKeysInOrder() {
        const Json record = runTask(basicMachineInfo());
        QStringList keys;
        for (auto it = record.begin(); it != record.end(); ++it) keys << QString::fromStdString(it.key());
        QCOMPARE(keys, (QStringList{"hostname", "username", "os_name", "cpu_name", "cpu_usage", "ram_total_kb",
                                    "ram_free_kb", "disks", "last_boot", "apps", "last_seen"}));
        // Checked in the dumped text because 0 and 0.0 compare equal as numbers; the value has to
        // remain a floating-point one.
        QVERIFY(json::dump(record).contains("\"cpu_usage\":0.0"));
    }

    void aLostAuditDoesNotFailTheResult_data() {
        QTest::addColumn<bool>("drop");
        QTest::newRow("server error") << false;
        QTest::newRow("connection dropped") << true;
    }
    void aLostAuditDoesNotFailTheResult() {
        QFETCH(bool, drop);
        DevScript failure;
        failure.drop = drop;
        if (!drop) {
            failure.status = 500;
            failure.detail = QStringLiteral("falhou");
        }
        server->script("POST", kPath, failure);
        verdicts[QStringLiteral("echo ok")] = {PolicyVerdict::allowAuto, QString()};
        FakeApprover approver;
        const AgentToolResult r = run(command(QStringLiteral("echo ok")), approver);
        QCOMPARE(r.status, ToolExitStatus::ok);
        QCOMPARE(r.output, QStringLiteral("ok"));
        // The result has already been compared; seeing the request arrive shows that the post was
        // attempted and not skipped.
        QTRY_VERIFY(!server->requestsTo(kPath).isEmpty());
    }

    void theResultDoesNotWaitForTheAudit() {
        // The reply takes 1500 ms and the run must end within 1200 ms, so a runner that waited for
        // the audit would miss the bound. The last check then leaves 4000 ms for the entry to
        // arrive.
        server->script("POST", kPath, DevScript{.delay = 1500ms});
        verdicts[QStringLiteral("echo ok")] = {PolicyVerdict::allowAuto, QString()};
        FakeApprover approver;
        QElapsedTimer clockTimer;
        clockTimer.start();
        const AgentToolResult r = run(command(QStringLiteral("echo ok")), approver);
        QVERIFY(clockTimer.elapsed() < 1200);
        QCOMPARE(r.status, ToolExitStatus::ok);
        QTRY_COMPARE_WITH_TIMEOUT(server->seed().agentAudit.size(), 1, 4000);
    }
};

// Processes, timers and sockets need an event loop but no display. The moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAgentToolRunner)
#include "tst_agent_tool_runner.moc"
