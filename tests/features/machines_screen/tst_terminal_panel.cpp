// The console of a machine card: local commands through the real shell,
// remote ones through the stand-in, and one audit record for each.
#include "app/startup.h"
#include "core/auth/auth_controller.h"
#include "design_system/keyboard_and_text_checks.h"
#include "design_system/molecules/chat_button.h"
#include "features/machines/machine_collector.h"
#include "features/machines_screen/machine_pieces.h"
#include "features/machines_screen/terminal_panel.h"
#include "support/signed_in_fixture.h"
#include "widgets/paint_test_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QtTest>

using namespace std::chrono_literals;
using namespace machines_screen;

// Qt Test keeps column values in QVariant, so the Brightness column of screenshots_data() needs
// this. The macro specializes a Qt template and must stand outside any namespace.
Q_DECLARE_METATYPE(Brightness)

namespace {

const QString kOperator = QStringLiteral("thiago.albuquerque@grupodornell.com.br");  // holds "machines"
const QString kRemote = QStringLiteral("DORNELL-RH-003");                           // in the stand-in's seed

// Fills in the name alone. Whether the panel takes the machine for this computer or a remote one
// can then depend on nothing else in the record.
MachineRecord recordOf(const QString& host) {
    MachineRecord r;
    r.hostname = host;
    return r;
}

}  // namespace

class TestTerminalPanel : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;
    // Declared after env, so it is destroyed before the fixture whose services it was built from.
    std::unique_ptr<TerminalPanel> panel;

    // Takes the console's services as the machines screen would get them and changes the time
    // limit alone. The default of 20 s is longer than the 15 s of waitForRun(), so a hung command
    // fails the test instead of ending as a timeout.
    ConsoleServices services(std::chrono::milliseconds limit = 20s) {
        ConsoleServices console = machinesScreenDeps(env->services(), {}).console;
        console.timeLimit = limit;
        return console;
    }
    // The new panel is built before the assignment destroys the previous one, so a test may call
    // this twice. A failed QVERIFY here leaves this helper, not the calling test.
    void open(const QString& host, std::chrono::milliseconds limit = 20s) {
        panel = std::make_unique<TerminalPanel>(recordOf(host), services(limit));
        panel->resize(640, 300);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    }
    // Goes through real key events, so the field's own Return handling starts the command.
    // Characters are added to what the field already holds, so it should be empty before the call.
    void type(const QString& command) {
        panel->input()->setFocus();
        QTest::keyClicks(panel->input(), command);
        QTest::keyClick(panel->input(), Qt::Key_Return);
    }
    // Polls while the event loop runs, so process output and replies can arrive. It also succeeds
    // at once if nothing was started, which is why tests that care check isRunning() first.
    void waitForRun() { QTRY_VERIFY_WITH_TIMEOUT(!panel->isRunning(), 15000); }
    // Drops the e-mail stored beside each record and keeps the order of the list.
    QList<Json> audits() {
        QList<Json> out;
        for (const auto& [email, body] : env->server().seed().agentAudit) out << body;
        return out;
    }
    // The record may arrive after the panel has stopped running, so this waits for one. The macro
    // contains a bare return, which would not compile in a function returning Json; the void
    // lambda gives it a place to return from.
    Json lastAudit() {
        [this] { QTRY_VERIFY_WITH_TIMEOUT(!env->server().seed().agentAudit.isEmpty(), 5000); }();
        return env->server().seed().agentAudit.last().second;
    }
    // Asks the collector for the name, so the local tests work on whatever computer runs them.
    static QString local() { return MachineCollector::localHostname(); }

private Q_SLOTS:
    // Each test starts with its own server and signed-in operator, so counts of audits and
    // commands begin at zero. If a check fails here, Qt Test skips the test function.
    void init() {
        painttest::useTheme(Brightness::Light);
        env = std::make_unique<SignedInFixture>();
        QVERIFY(env->ready());
        QVERIFY(env->signIn(kOperator));
    }
    // The order matters: the panel goes first, then the event loop runs for 50 ms so that pending
    // events are handled while the fixture still exists, then the fixture goes.
    void cleanup() {
        panel.reset();
        QTest::qWait(50);
        env.reset();
    }

    // Three blanks count as no command: nothing is run, echoed or audited, and the line view and
    // clear button stay hidden.
    void blankInputDoesNothing() {
        open(local());
        type(QStringLiteral("   "));
        QVERIFY(!panel->isRunning());
        QVERIFY(panel->lines().isEmpty());
        QVERIFY(!panel->lineView()->isVisible());
        QVERIFY(!panel->clearButton()->isVisible());
        // An audit would arrive asynchronously, so an immediate check for its absence would prove
        // nothing.
        QTest::qWait(100);
        QVERIFY(audits().isEmpty());
    }

    // A command without output gets a placeholder text. Error output is shown under a [STDERR]
    // heading without its final newline, and exit code 3 turns the audit status into "error".
    void aLocalCommandRunsHereAndIsAudited_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("status");
        QTest::newRow("silent") << "exit 0" << "(sem output)" << "ok";
        QTest::newRow("prints") << "echo tessuro" << "tessuro" << "ok";
        QTest::newRow("fails") << "echo quebrou 1>&2; exit 3" << "[STDERR]\nquebrou" << "error";
    }
    void aLocalCommandRunsHereAndIsAudited() {
        QFETCH(QString, command);
        QFETCH(QString, shown);
        QFETCH(QString, status);
        // Another letter case of this computer's name is this computer.
        const QString host = local().toUpper() == local() ? local().toLower() : local().toUpper();
        open(host);
        QVERIFY(panel->isLocalMachine());
        // The title, like the audit below, keeps the spelling of the record, not the one the
        // collector returns.
        QCOMPARE(panel->titleLabel()->text(), QStringLiteral("PowerShell — ") + host);
        QVERIFY(!panel->remoteBadge()->isVisible());
        type(command);
        // Checked before waitForRun() turns the event loop, while the command is still in flight
        // and the field must be locked.
        QVERIFY(panel->isRunning());
        QVERIFY(!panel->input()->isEnabled());
        QCOMPARE(panel->input()->placeholderText(), QStringLiteral("executando…"));
        waitForRun();
        // The echoed command has the first flag set. The result line is not marked as an error
        // even in the row with exit code 3; that failure shows in the audit status alone.
        QCOMPARE(panel->lines(), (QList<TermLine>{{QStringLiteral("> ") + command, true, false}, {shown, false, false}}));
        QVERIFY(panel->input()->isEnabled());
        QVERIFY(panel->input()->hasFocus());
        const Json audit = lastAudit();
        QCOMPARE(audits().size(), 1);
        QCOMPARE(lenient::text(audit, "tool"), QStringLiteral("terminal_local"));
        QCOMPARE(lenient::text(audit, "status"), status);
        QCOMPARE(lenient::text(audit, "hostname"), host);
        // The command must not also have gone out through the remote route.
        QVERIFY(env->server().seed().machines.commands.isEmpty());
    }

    // The 300 ms limit ends the 5 s sleep early. What was printed before, "antes", is kept and
    // followed by the time limit notice, and the line is not marked as an error.
    void aLocalCommandPastItsLimitIsAuditedAsTimeout() {
        open(local(), 300ms);
        type(QStringLiteral("echo antes; sleep 5"));
        waitForRun();
        QCOMPARE(panel->lines().size(), 2);
        const TermLine out = panel->lines().last();
        QVERIFY(!out.isError);
        QVERIFY2(out.text.startsWith(QStringLiteral("antes")), qPrintable(out.text));
        QVERIFY2(out.text.contains(QStringLiteral("tempo limite")), qPrintable(out.text));
        QCOMPARE(lenient::text(lastAudit(), "status"), QStringLiteral("timeout"));
    }

    void theAuditRecordHasItsKeysInOrder() {
        // A fixed clock makes both time fields predictable: action_id carries it as milliseconds
        // since the epoch, "at" as local time with milliseconds and no zone.
        env->fakes().clock->current = QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5, 120));
        open(kRemote);
        // The blanks around the command must be gone in both the audit and the command sent.
        type(QStringLiteral("  whoami  "));
        waitForRun();
        [this] { QTRY_COMPARE_WITH_TIMEOUT(env->server().requestsTo(QStringLiteral("/api/agent/audit")).size(), 1, 5000); }();
        const QByteArray body = env->server().requestsTo(QStringLiteral("/api/agent/audit")).last().body;
        // Compared as text, not as parsed JSON, so a changed key order or added spacing fails the
        // test.
        const QString expected =
            QString::fromUtf8(R"json({"action_id":"term_%1","tool":"terminal_remoto","command":"whoami",)json"
                              R"json("reason":"Terminal admin (DORNELL-RH-003)","verdict":"needsApproval","status":"ok",)json"
                              R"json("approved_by_user":true,"user":"%2","chat_id":"terminal","hostname":"DORNELL-RH-003",)json"
                              R"json("at":"2026-12-15T09:30:05.120"})json")
                .arg(env->fakes().clock->current.toMSecsSinceEpoch())
                .arg(kOperator);
        QCOMPARE(QString::fromUtf8(body), expected);
        QCOMPARE(panel->lines().last().text, QStringLiteral("DORNELL-RH-003> whoami"));
    }

    // Status 0 scripts nothing, so "NOWHERE" gets the server's own refusal. An empty "shown"
    // leaves the wording open: the test then asks for the [ERRO] prefix and the number 502.
    void remoteFailuresShowAsErrors_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("shown");
        QTest::newRow("unknown machine") << "NOWHERE" << 0 << "" << "[ERRO] Máquina não encontrada.";
        QTest::newRow("no right") << kRemote << 403 << "Sem permissão para o inventário de máquinas."
                                  << "[ERRO] Sem permissão para o inventário de máquinas.";
        QTest::newRow("server error without detail") << kRemote << 502 << "" << "";
    }
    void remoteFailuresShowAsErrors() {
        QFETCH(QString, host);
        QFETCH(int, status);
        QFETCH(QString, detail);
        QFETCH(QString, shown);
        if (status) {
            DevScript refusal;
            refusal.status = status;
            refusal.detail = detail;
            // Scripted by method and path before the command is typed, so that the request meets
            // the refusal.
            env->server().script("POST", QStringLiteral("/api/machines/") + host + QStringLiteral("/command"), refusal);
        }
        open(host);
        QVERIFY(!panel->isLocalMachine());
        QCOMPARE(panel->titleLabel()->text(), QStringLiteral("Remoto — ") + host);
        QVERIFY(panel->remoteBadge()->isVisible());
        type(QStringLiteral("Restart-Computer -Force"));
        waitForRun();
        const TermLine last = panel->lines().last();
        QVERIFY(last.isError);
        if (shown.isEmpty())
            QVERIFY2(last.text.startsWith(QStringLiteral("[ERRO] ")) && last.text.contains(QStringLiteral("502")),
                     qPrintable(last.text));
        else
            QCOMPARE(last.text, shown);
        // A refused command is audited too, with its full text.
        const Json audit = lastAudit();
        QCOMPARE(lenient::text(audit, "status"), QStringLiteral("error"));
        QCOMPARE(lenient::text(audit, "tool"), QStringLiteral("terminal_remoto"));
        QCOMPARE(lenient::text(audit, "command"), QStringLiteral("Restart-Computer -Force"));
    }

    // A successful reply lacking the "output" key is treated like a silent command, not as a
    // failure.
    void aRemoteReplyWithoutOutputShowsNoOutput() {
        DevScript empty;
        empty.status = 200;
        empty.rawBody = QByteArray(R"({"ok":true})");
        env->server().script("POST", QStringLiteral("/api/machines/DORNELL-RH-003/command"), empty);
        open(kRemote);
        type(QStringLiteral("hostname"));
        waitForRun();
        QCOMPARE(panel->lines().last(), (TermLine{QStringLiteral("(sem output)"), false, false}));
        QCOMPARE(lenient::text(lastAudit(), "status"), QStringLiteral("ok"));
    }

    // Of 100000 characters the first 20000 stay, and the notice is added after them on its own
    // line, so the shown text is slightly longer than the limit.
    void aHugeRemoteOutputIsCut() {
        DevScript huge;
        huge.status = 200;
        huge.rawBody = QByteArray(R"({"output":")") + QByteArray(100000, 'x') + QByteArray(R"("})");
        env->server().script("POST", QStringLiteral("/api/machines/DORNELL-RH-003/command"), huge);
        open(kRemote);
        type(QStringLiteral("Get-EventLog System"));
        waitForRun();
        const QString shown = panel->lines().last().text;
        QCOMPARE(shown, QString(20000, u'x') + QStringLiteral("\n…[saída truncada]"));
    }

    // The 400 ms delay keeps the request open while the test clears. The echo of the command is
    // lost, but its result is still appended when it arrives.
    void clearingWhileRunningLeavesOnlyTheResult() {
        DevScript slow;
        slow.delay = 400ms;
        env->server().script("POST", QStringLiteral("/api/machines/DORNELL-RH-003/command"), slow);
        open(kRemote);
        type(QStringLiteral("ipconfig"));
        QVERIFY(panel->isRunning());
        QVERIFY(panel->clearButton()->isVisible());
        QTest::mouseClick(panel->clearButton(), Qt::LeftButton);
        QVERIFY(panel->lines().isEmpty());
        // A second command cannot start while one runs.
        panel->input()->setEnabled(true);
        panel->input()->setText(QStringLiteral("whoami"));
        // The field was unlocked by force and run() is called directly, so the refusal has to come
        // from run() itself.
        panel->run();
        panel->input()->clear();
        waitForRun();
        QCOMPARE(panel->lines(), (QList<TermLine>{{QStringLiteral("DORNELL-RH-003> ipconfig"), false, false}}));
        QCOMPARE(env->server().seed().machines.commands.size(), 1);
    }

    // The audit must not depend on the panel being alive: the reply arrives after the panel is
    // destroyed and is still recorded with its real status.
    void closingDuringARemoteCommandAuditsOnceAndAppendsNothing() {
        DevScript slow;
        slow.delay = 300ms;
        env->server().script("POST", QStringLiteral("/api/machines/DORNELL-RH-003/command"), slow);
        open(kRemote);
        type(QStringLiteral("Get-Process"));
        QVERIFY(panel->isRunning());
        panel.reset();
        QTRY_COMPARE_WITH_TIMEOUT(audits().size(), 1, 5000);
        // Leaves time for a second record, which the next check would catch.
        QTest::qWait(200);
        QCOMPARE(audits().size(), 1);
        QCOMPARE(lenient::text(audits().first(), "status"), QStringLiteral("ok"));
        // Reopened, the console starts empty.
        open(kRemote);
        QVERIFY(panel->lines().isEmpty());
    }

    void oneEnterRunsOneCommand() {
        open(kRemote);
        type(QStringLiteral("whoami"));
        waitForRun();
        QCOMPARE(env->server().seed().machines.commands.size(), 1);
        // One echo and one result. A command started twice by the same key press would leave more.
        QCOMPARE(panel->lines().size(), 2);
        // The send button runs it too, and is reached by Tab.
        panel->activateWindow();
        // Tab moves the focus properly only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(panel.get()));
        QTest::keyClicks(panel->input(), QStringLiteral("hostname"));
        QVERIFY(uichecks::tabTo(panel.get(), panel->sendButton()));
        QTest::keyClick(panel->sendButton(), Qt::Key_Return);
        // A quick command may be over before the first look, so the server's count of two is
        // accepted as well as a visible run.
        QTRY_VERIFY(panel->isRunning() || env->server().seed().machines.commands.size() == 2);
        waitForRun();
        QCOMPARE(env->server().seed().machines.commands.size(), 2);
    }

    // Builds the panel without open(), because the services need a user lookup that returns
    // nothing. The audit then names "desconhecido" instead of leaving the user empty.
    void nobodySignedInIsUnknown() {
        ConsoleServices console = services();
        console.userEmail = [] { return QString(); };
        panel = std::make_unique<TerminalPanel>(recordOf(kRemote), console);
        panel->show();
        type(QStringLiteral("whoami"));
        waitForRun();
        QCOMPARE(lenient::text(lastAudit(), "user"), QStringLiteral("desconhecido"));
    }

    void outputIsPlainText() {
        open(local());
        type(QStringLiteral("echo '<b>negrito</b>'"));
        waitForRun();
        QCOMPARE(panel->lines().last().text, QStringLiteral("<b>negrito</b>"));
        // Had the view read the output as HTML, the tags would be missing from its plain text.
        QVERIFY(panel->lineView()->toPlainText().contains(QStringLiteral("<b>negrito</b>")));
    }

    void screenshots_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void screenshots() {
        QFETCH(Brightness, brightness);
        // Replaces the light theme set by init() before the panel is built.
        painttest::useTheme(brightness);
        const QString theme = QString::fromLatin1(painttest::themeName(brightness));
        open(local());
        type(QStringLiteral("echo Tessuro; echo falhou 1>&2"));
        waitForRun();
        painttest::shoot(panel.get(), QStringLiteral("console-local-") + theme);
        // A remote machine: one command answered, the next one failed by the back end.
        open(kRemote);
        type(QStringLiteral("Get-Service spooler"));
        waitForRun();
        QVERIFY(!panel->lines().last().isError);
        DevScript down;
        down.status = 503;
        down.detail = QStringLiteral("Máquina não respondeu a tempo");
        // Set after the first command has been answered, so that one gets the normal reply and the
        // picture shows a success above a failure.
        env->server().script("POST", QStringLiteral("/api/machines/") + kRemote + QStringLiteral("/command"), down);
        type(QStringLiteral("Restart-Computer -Force"));
        waitForRun();
        QVERIFY(panel->lines().last().isError);
        painttest::shoot(panel.get(), QStringLiteral("console-remote-") + theme);
        painttest::useTheme(Brightness::Light);
    }
};

// The tests show real widgets, so they need a full QApplication.
QTEST_MAIN(TestTerminalPanel)
#include "tst_terminal_panel.moc"
