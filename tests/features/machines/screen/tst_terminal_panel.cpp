// The console of a machine card: local commands through the real shell,
// remote ones through the stand-in, and one audit record for each.
#include "app/startup.h"
#include "core/auth/auth_controller.h"
#include "design_system/keyboard_and_text_checks.h"
#include "design_system/molecules/chat_button.h"
#include "features/machines/data/machine_collector.h"
#include "features/machines/screen/machine_pieces.h"
#include "features/machines/screen/terminal_panel.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"
#include "widgets/paint_test_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

using namespace std::chrono_literals;
using namespace machines_screen;

// Lets a Brightness value be held as test data, which the column in screenshots_data and the
// QFETCH in screenshots rely on.
Q_DECLARE_METATYPE(Brightness)

namespace {

const QString kOperator = QStringLiteral("thiago.albuquerque@grupodornell.com.br");  // holds "machines"
const QString kRemote = QStringLiteral("DORNELL-RH-003");                           // in the stand-in's seed

// Only the host name is set and the other fields keep their defaults, so the name alone decides
// whether a panel built from this record treats the machine as local or remote.
MachineRecord recordOf(const QString& host) {
    MachineRecord r;
    r.hostname = host;
    return r;
}

}  // namespace

class TestTerminalPanel : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;
    // Declared after env so that it is destroyed first, because its services come from that
    // fixture. cleanup keeps the same order by hand.
    std::unique_ptr<TerminalPanel> panel;

    // Takes the console's dependencies from the machines screen's own wiring and changes only the
    // time limit. The default of 20 s is longer than the 15 s of waitForRun, so a stuck command
    // fails the wait before the limit could end it and pass for a result.
    ConsoleServices services(std::chrono::milliseconds limit = 20s) {
        ConsoleServices console = machinesScreenDeps(env->services(), {}).console;
        console.timeLimit = limit;
        return console;
    }
    // Replaces any panel already open, so a test may call it twice to move to another machine or
    // to reopen the console. The panel must really be shown, because the isVisible checks on its
    // parts hold only inside a visible window.
    void open(const QString& host, std::chrono::milliseconds limit = 20s) {
        panel = std::make_unique<TerminalPanel>(recordOf(host), services(limit));
        panel->resize(640, 300);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    }
    // Goes through key events and Return, so it covers the link between the input and run(), which
    // runNow skips. It returns without waiting for the command, so callers can look at the running
    // state first.
    void type(const QString& command) {
        panel->input()->setFocus();
        QTest::keyClicks(panel->input(), command);
        QTest::keyClick(panel->input(), Qt::Key_Return);
    }
    void waitForRun() { QTRY_VERIFY_WITH_TIMEOUT(!panel->isRunning(), 15000); }
    // Gives the record bodies alone, in the order they arrived. The session each record came under
    // is dropped here; theAuditBelongsToWhoRanTheCommand reads the seed directly because it needs
    // that half too.
    QList<Json> audits() {
        QList<Json> out;
        for (const auto& [email, body] : env->server().seed().agentAudit) out << body;
        return out;
    }
    // Waits first, since a record may reach the server after the panel has stopped running. The
    // wait sits in a lambda because the QTRY macros leave with a plain return, which does not
    // compile in a function that returns a Json.
    Json lastAudit() {
        [this] { QTRY_VERIFY_WITH_TIMEOUT(!env->server().seed().agentAudit.isEmpty(), 5000); }();
        return env->server().seed().agentAudit.last().second;
    }
    static QString local() { return MachineCollector::localHostname(); }
    static QString commandPath(const QString& host) {
        return QStringLiteral("/api/machines/") + host + QStringLiteral("/command");
    }
    // Runs `command` as the send button does, and waits for its end.
    void runNow(const QString& command) {
        panel->input()->setText(command);
        panel->run();
        waitForRun();
    }

    // What the lines show, one block each: its text and its one colour (0
    // when a block mixes colours).
    struct Shown {
        QString text;
        QRgb ink = 0;
        bool operator==(const Shown&) const = default;
    };
    // Reads the view's document itself rather than lines(), so a comparison with expectedShown
    // proves that the two agree in text, order and colour.
    QList<Shown> shown() const {
        QList<Shown> out;
        const QTextDocument* document = panel->lineView()->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            // An entry of several lines is one block whose lines are parted by U+2028. Turning
            // that into a newline makes the text comparable with TermLine::text, which holds
            // newlines.
            Shown line{block.text().replace(QChar::LineSeparator, u'\n'), 0};
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QRgb ink = it.fragment().charFormat().foreground().color().rgba();
                // The first fragment sets the colour and each later one must repeat it. Red then
                // red stays red; red then grey gives 0 and ends the loop. An opaque colour has
                // alpha 0xFF and so cannot be mistaken for 0. A block with no fragments keeps the
                // 0 it started with.
                line.ink = it == block.begin() || line.ink == ink ? ink : 0;
                if (line.ink == 0) break;
            }
            out << line;
        }
        return out;
    }
    // What the lines should show for the entries kept.
    QList<Shown> expectedShown(const QString& notice = {}) const {
        QList<Shown> out;
        // The notice about retired entries belongs to the view alone and is no entry of lines(),
        // so it has to be put in front by hand, with its own colour.
        if (!notice.isEmpty()) out << Shown{notice, 0xFF8B949E};
        for (const TermLine& line : panel->lines())
            out << Shown{line.text, line.isCommand ? TerminalPanel::kCommandInk
                                    : line.isError ? TerminalPanel::kErrorInk
                                                   : TerminalPanel::kOutputInk};
        return out;
    }

private Q_SLOTS:
    void init() {
        // Set before every test because the theme is shared by the whole process, and the dark row
        // of screenshots changes it.
        painttest::useTheme(Brightness::Light);
        env = std::make_unique<SignedInFixture>();
        QVERIFY(env->ready());
        QVERIFY(env->signIn(kOperator));
    }
    void cleanup() {
        // The order matters: the panel goes first, then the event loop turns for 50 ms so that
        // work still queued can finish while the services exist, and only then does the fixture
        // go.
        panel.reset();
        QTest::qWait(50);
        env.reset();
    }

    void blankInputDoesNothing() {
        open(local());
        type(QStringLiteral("   "));
        QVERIFY(!panel->isRunning());
        QVERIFY(panel->lines().isEmpty());
        QVERIFY(!panel->lineView()->isVisible());
        QVERIFY(!panel->clearButton()->isVisible());
        // An absence can only be checked after giving a wrongly sent record time to arrive;
        // without this pause the list would be empty whatever the panel did.
        QTest::qWait(100);
        QVERIFY(audits().isEmpty());
    }

    void aLocalCommandRunsHereAndIsAudited_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("status");
        QTest::newRow("silent") << "exit 0" << "(sem output)" << "ok";
        QTest::newRow("prints") << "echo tessuro" << "tessuro" << "ok";
        // A local run always gives a text: its audit is ok whatever its exit.
        QTest::newRow("fails") << "echo quebrou 1>&2; exit 3" << "[STDERR]\nquebrou" << "ok";
    }
    // The host is this computer's name in the other letter case: Desk-1 is opened as DESK-1, and
    // DESK-1 as desk-1. The title and the audit record must keep the spelling given, while the
    // choice of local or remote ignores it.
    void aLocalCommandRunsHereAndIsAudited() {
        QFETCH(QString, command);
        QFETCH(QString, shown);
        QFETCH(QString, status);
        // Another letter case of this computer's name is this computer.
        const QString host = local().toUpper() == local() ? local().toLower() : local().toUpper();
        open(host);
        QVERIFY(panel->isLocalMachine());
        QCOMPARE(panel->titleLabel()->text(), QStringLiteral("PowerShell — ") + host);
        QVERIFY(!panel->remoteBadge()->isVisible());
        type(command);
        // Checked before waitForRun turns the event loop, so the run must have begun, and the
        // input been locked, within the key press itself.
        QVERIFY(panel->isRunning());
        QVERIFY(!panel->input()->isEnabled());
        QCOMPARE(panel->input()->placeholderText(), QStringLiteral("executando…"));
        waitForRun();
        QCOMPARE(panel->lines(), (QList<TermLine>{{QStringLiteral("> ") + command, true, false}, {shown, false, false}}));
        QVERIFY(panel->input()->isEnabled());
        QVERIFY(panel->input()->hasFocus());
        const Json audit = lastAudit();
        QCOMPARE(audits().size(), 1);
        QCOMPARE(lenient::text(audit, "tool"), QStringLiteral("terminal_local"));
        QCOMPARE(lenient::text(audit, "status"), status);
        QCOMPARE(lenient::text(audit, "hostname"), host);
        // The remote command route must stay unused: a local machine's command never reaches the
        // server, only its audit record does.
        QVERIFY(env->server().seed().machines.commands.isEmpty());
    }

    // The limit of 300 ms falls well inside the 5 s sleep. What was printed before the cut is
    // kept, the note on the time limit is added to that same entry, and the result still counts as
    // output rather than as an error.
    void aLocalCommandPastItsLimitIsAuditedAsOk() {
        open(local(), 300ms);
        type(QStringLiteral("echo antes; sleep 5"));
        waitForRun();
        QCOMPARE(panel->lines().size(), 2);
        const TermLine out = panel->lines().last();
        QVERIFY(!out.isError);
        QVERIFY2(out.text.startsWith(QStringLiteral("antes")), qPrintable(out.text));
        QVERIFY2(out.text.contains(QStringLiteral("tempo limite")), qPrintable(out.text));
        QCOMPARE(lenient::text(lastAudit(), "status"), QStringLiteral("ok"));
    }

    void theAuditRecordHasItsKeysInOrder() {
        // Fixes the clock before the command runs, because both action_id and at are taken from
        // it. The expected text can then be computed exactly, milliseconds included.
        env->fakes().clock->current = QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5, 120));
        open(kRemote);
        type(QStringLiteral("  whoami  "));
        waitForRun();
        [this] { QTRY_COMPARE_WITH_TIMEOUT(env->server().requestsTo(QStringLiteral("/api/agent/audit")).size(), 1, 5000); }();
        const QByteArray body = env->server().requestsTo(QStringLiteral("/api/agent/audit")).last().body;
        const QString expected =
            QString::fromUtf8(R"json({"action_id":"term_%1","tool":"terminal_remoto","command":"whoami",)json"
                              R"json("reason":"Terminal admin (DORNELL-RH-003)","verdict":"needsApproval","status":"ok",)json"
                              R"json("approved_by_user":true,"user":"%2","chat_id":"terminal","hostname":"DORNELL-RH-003",)json"
                              R"json("at":"2026-12-15T09:30:05.120"})json")
                .arg(env->fakes().clock->current.toMSecsSinceEpoch())
                .arg(kOperator);
        // Compares the raw body as text, since parsing it would hide the order of the keys and any
        // added spacing. The command was typed with blanks on both sides and must be recorded as
        // plain whoami.
        QCOMPARE(QString::fromUtf8(body), expected);
        QCOMPARE(panel->lines().last().text, QStringLiteral("DORNELL-RH-003> whoami"));
    }

    void remoteFailuresShowAsErrors_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("shown");
        QTest::newRow("unknown machine") << "NOWHERE" << 0 << "" << "[ERRO] Máquina não encontrada.";
        QTest::newRow("no right") << kRemote << 403 << "Sem permissão para o inventário de máquinas."
                                  << "[ERRO] Sem permissão para o inventário de máquinas.";
        // An empty expected text selects the looser check below: with no detail to show, the entry
        // need only start with the error prefix and contain 502.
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
        const Json audit = lastAudit();
        QCOMPARE(lenient::text(audit, "status"), QStringLiteral("error"));
        QCOMPARE(lenient::text(audit, "tool"), QStringLiteral("terminal_remoto"));
        QCOMPARE(lenient::text(audit, "command"), QStringLiteral("Restart-Computer -Force"));
    }

    // An object without an output key is still a valid answer. It gives the same placeholder as a
    // silent local command and is audited as ok, unlike the bodies in
    // aReplyThatIsNotAnObjectIsAFailure.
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

    void aHugeRemoteOutputIsCutByTheConsole_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("shown");
        // Of 100,000 characters the first 20,000 stay, and the note is added after them, so the
        // entry as a whole is slightly longer than the bound.
        QTest::newRow("past the bound") << QByteArray(100000, 'x')
                                        << QString(20000, u'x') +
                                               "\n…[resposta cortada pelo console: os primeiros 20.000 de 100.000 caracteres]";
        // What the machine cut itself, within the bound, shows as it came.
        const QByteArray machineCut = QByteArray(19000, 'y') + "\\n…[saída truncada]";
        // 19,000 characters and the machine's own 18-character mark make 19,018, under 20,000, so
        // the console adds no second note. The doubled backslash in the data is a JSON escape,
        // which arrives as one real newline.
        QTest::newRow("cut by the machine") << machineCut << QString(19000, u'y') + "\n…[saída truncada]";
    }
    void aHugeRemoteOutputIsCutByTheConsole() {
        QFETCH(QByteArray, output);
        QFETCH(QString, shown);
        DevScript huge;
        huge.status = 200;
        // The output is placed between the quotes unescaped, so a data row must already be valid
        // inside a JSON string.
        huge.rawBody = QByteArray(R"({"output":")") + output + QByteArray(R"("})");
        env->server().script("POST", commandPath(kRemote), huge);
        open(kRemote);
        type(QStringLiteral("Get-EventLog System"));
        waitForRun();
        QCOMPARE(panel->lines().last().text, shown);
    }

    // A success status is not enough: the body has to be a JSON object. Valid JSON of another
    // kind, other text and no body at all must end in the same error, whatever the content type
    // says.
    void aReplyThatIsNotAnObjectIsAFailure_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("a list") << 200 << QByteArray(R"(["ok"])") << QByteArray("application/json");
        QTest::newRow("a bare string") << 200 << QByteArray(R"("ok")") << QByteArray("application/json");
        QTest::newRow("plain text") << 200 << QByteArray("tudo certo") << QByteArray("text/plain");
        QTest::newRow("an HTML page") << 200 << QByteArray("<html><body>Bad gateway</body></html>")
                                      << QByteArray("text/html");
        QTest::newRow("an empty body") << 200 << QByteArray() << QByteArray("application/json");
        QTest::newRow("no content") << 204 << QByteArray() << QByteArray("application/json");
    }
    void aReplyThatIsNotAnObjectIsAFailure() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        env->server().script("POST", commandPath(kRemote), DevScript::answer(status, body, contentType));
        open(kRemote);
        type(QStringLiteral("whoami"));
        waitForRun();
        QCOMPARE(panel->lines().last(),
                 (TermLine{QStringLiteral("[ERRO] Resposta inválida do servidor ao comando remoto."), false, true}));
        QCOMPARE(shown().last().ink, TerminalPanel::kErrorInk);
        QCOMPARE(lenient::text(lastAudit(), "status"), QStringLiteral("error"));
    }

    // The record names who ran the command, and goes only under that
    // person's session: an answer that lands after a change of person
    // leaves none.
    void theAuditBelongsToWhoRanTheCommand_data() {
        QTest::addColumn<QString>("signedInAtTheAnswer");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("signed out") << QString() << false;
        QTest::newRow("another person") << SignedInFixture::kAdmin << false;
        QTest::newRow("the same person again") << kOperator << true;
    }
    void theAuditBelongsToWhoRanTheCommand() {
        QFETCH(QString, signedInAtTheAnswer);
        QFETCH(bool, recorded);
        DevScript held;
        // Far longer than any wait in this test, so the answer lands only when answerDelayedNow
        // releases it, after the change of session.
        held.delay = 60s;
        env->server().script("POST", commandPath(kRemote), held);
        open(kRemote);
        type(QStringLiteral("Get-LocalUser"));
        // The command must have reached the server before the sign-out. Otherwise the test could
        // sign out before anything was under way and would prove nothing about a late answer.
        QTRY_COMPARE_WITH_TIMEOUT(env->server().seed().machines.commands.size(), 1, 5000);
        runTask(env->auth().signOut());
        if (!signedInAtTheAnswer.isEmpty()) QVERIFY(env->signIn(signedInAtTheAnswer));
        // Besides silencing the line, this makes the test fail if the message never comes, so a
        // dropped record has to be logged. It must be registered before the answer is released.
        if (!recorded)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral(
                                                 "^console audit of Get-LocalUser on DORNELL-RH-003 dropped: .+")));
        env->server().answerDelayedNow();
        waitForRun();
        QCOMPARE(panel->lines().last().text, QStringLiteral("DORNELL-RH-003> Get-LocalUser"));
        if (recorded) {
            QTRY_COMPARE_WITH_TIMEOUT(env->server().seed().agentAudit.size(), 1, 5000);
            const auto& [session, body] = env->server().seed().agentAudit.first();
            // Both halves have to name the operator: the session that carried the record and the
            // user written inside it.
            QCOMPARE(session, kOperator);
            QCOMPARE(lenient::text(body, "user"), kOperator);
        } else {
            QTest::qWait(300);
            QVERIFY(env->server().requestsTo(QStringLiteral("/api/agent/audit")).isEmpty());
        }
    }

    // Each entry is one block in its colour, in order, however many lines
    // it holds; a new one is added below the others.
    void theLinesShowEachEntryInOrderInItsColour() {
        DevScript lines;
        lines.status = 200;
        lines.rawBody = QByteArray(R"({"output":"linha 1\r\nlinha 2\nlinha 3"})");
        lines.times = 1;
        env->server().script("POST", commandPath(kRemote), lines);
        open(kRemote);
        runNow(QStringLiteral("Get-Content notas.txt"));
        DevScript refused;
        refused.status = 403;
        refused.detail = QStringLiteral("Sem permissão para o inventário de máquinas.");
        refused.times = 1;
        env->server().script("POST", commandPath(kRemote), refused);
        runNow(QStringLiteral("Restart-Service spooler"));
        runNow(QStringLiteral("hostname"));
        const QList<Shown> expected{
            {QStringLiteral("> Get-Content notas.txt"), TerminalPanel::kCommandInk},
            {QStringLiteral("linha 1\nlinha 2\nlinha 3"), TerminalPanel::kOutputInk},
            {QStringLiteral("> Restart-Service spooler"), TerminalPanel::kCommandInk},
            {QStringLiteral("[ERRO] Sem permissão para o inventário de máquinas."), TerminalPanel::kErrorInk},
            {QStringLiteral("> hostname"), TerminalPanel::kCommandInk},
            {QStringLiteral("DORNELL-RH-003> hostname"), TerminalPanel::kOutputInk}};
        QCOMPARE(shown(), expected);
        // The view follows the newest entry.
        QScrollBar* bar = panel->lineView()->verticalScrollBar();
        // Retried rather than compared once, as the scroll position may settle only after the
        // event loop has turned.
        QTRY_COMPARE(bar->value(), bar->maximum());
        // "limpar" empties it; what comes next starts afresh.
        QTest::mouseClick(panel->clearButton(), Qt::LeftButton);
        QVERIFY(!panel->lineView()->isVisible());
        runNow(QStringLiteral("whoami"));
        QCOMPARE(shown(), (QList<Shown>{{QStringLiteral("> whoami"), TerminalPanel::kCommandInk},
                                        {QStringLiteral("DORNELL-RH-003> whoami"), TerminalPanel::kOutputInk}}));
    }

    // Past either bound of the kept history the oldest entries go, from the
    // list and from the view, and a line at the top says how many.
    void theKeptHistoryIsBounded_data() {
        QTest::addColumn<int>("outputChars");
        QTest::addColumn<int>("commands");
        QTest::addColumn<QString>("notice");
        // 201 commands: 402 entries, two past the count.
        QTest::newRow("entries") << 0 << 201 << QStringLiteral("… 2 entradas mais antigas foram retiradas do console.");
        // 50 outputs of 20,000 characters and their commands: past a million.
        QTest::newRow("characters") << 20000 << 50
                                    << QStringLiteral("… 2 entradas mais antigas foram retiradas do console.");
    }
    void theKeptHistoryIsBounded() {
        QFETCH(int, outputChars);
        QFETCH(int, commands);
        QFETCH(QString, notice);
        if (outputChars > 0) {
            DevScript big;
            big.status = 200;
            big.rawBody = QByteArray(R"({"output":")") + QByteArray(outputChars, 'z') + QByteArray(R"("})");
            env->server().script("POST", commandPath(kRemote), big);
        }
        open(kRemote);
        for (int i = 1; i <= commands; ++i) runNow(QStringLiteral("echo %1").arg(i));
        QVERIFY(panel->lines().size() <= TerminalPanel::kMaxEntries);
        qsizetype kept = 0;
        for (const TermLine& line : panel->lines()) kept += line.text.size();
        QVERIFY(kept <= TerminalPanel::kMaxKeptChars);
        QCOMPARE(panel->retiredCount(), 2);
        // The first command and its output went; the second is the oldest kept.
        QCOMPARE(panel->lines().first(), (TermLine{QStringLiteral("> echo 2"), true, false}));
        // Compares the whole view with the kept entries, so an old block left behind, or a notice
        // added twice, fails here.
        QCOMPARE(shown(), expectedShown(notice));
        // One more: the count on the top line grows, nothing else is there twice.
        runNow(QStringLiteral("echo fim"));
        // The same sum holds again: 980,433 plus the 10 characters of "> echo fim" and 20,000 of
        // output passes the million, and two more entries have to go. In the other row two new
        // entries push out two.
        QCOMPARE(panel->retiredCount(), 4);
        QCOMPARE(panel->lines().first(), (TermLine{QStringLiteral("> echo 3"), true, false}));
        QCOMPARE(shown(), expectedShown(QStringLiteral("… 4 entradas mais antigas foram retiradas do console.")));
        QCOMPARE(panel->lines().last().isCommand, false);
        // The view stands at its most and follows the newest entry.
        QCOMPARE(panel->lineView()->height(), TerminalPanel::kMaxLinesHeight);
        QScrollBar* bar = panel->lineView()->verticalScrollBar();
        // Without this, a view with nothing to scroll would pass the next check with 0 equal to 0.
        QVERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());
        painttest::shoot(panel.get(), QStringLiteral("console-bounded-") + QString::fromLatin1(QTest::currentDataTag()));
    }

    void clearingWhileRunningLeavesOnlyTheResult() {
        DevScript slow;
        slow.delay = 400ms;
        env->server().script("POST", QStringLiteral("/api/machines/DORNELL-RH-003/command"), slow);
        open(kRemote);
        type(QStringLiteral("ipconfig"));
        QVERIFY(panel->isRunning());
        QVERIFY(panel->clearButton()->isVisible());
        // Clearing removes the command's own line but does not stop the run, so its result later
        // stands alone in the list.
        QTest::mouseClick(panel->clearButton(), Qt::LeftButton);
        QVERIFY(panel->lines().isEmpty());
        // A second command cannot start while one runs.
        panel->input()->setEnabled(true);
        panel->input()->setText(QStringLiteral("whoami"));
        // The input was enabled by hand and run() is called directly, so the refusal has to come
        // from run() itself and not from the disabled field.
        panel->run();
        panel->input()->clear();
        waitForRun();
        QCOMPARE(panel->lines(), (QList<TermLine>{{QStringLiteral("DORNELL-RH-003> ipconfig"), false, false}}));
        QCOMPARE(env->server().seed().machines.commands.size(), 1);
    }

    void closingDuringARemoteCommandAuditsOnceAndAppendsNothing() {
        DevScript slow;
        slow.delay = 300ms;
        env->server().script("POST", QStringLiteral("/api/machines/DORNELL-RH-003/command"), slow);
        open(kRemote);
        type(QStringLiteral("Get-Process"));
        QVERIFY(panel->isRunning());
        // Destroys the panel while the answer is pending. The audit must outlive it, and the late
        // answer must not touch the widget that is gone.
        panel.reset();
        QTRY_COMPARE_WITH_TIMEOUT(audits().size(), 1, 5000);
        // Leaves time for a second record to arrive, as the wait above ends at the first one.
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
        QCOMPARE(panel->lines().size(), 2);
        // The send button runs it too, and is reached by Tab.
        panel->activateWindow();
        // Keyboard focus moves by Tab only in the active window, so tabTo depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(panel.get()));
        QTest::keyClicks(panel->input(), QStringLiteral("hostname"));
        QVERIFY(uichecks::tabTo(panel.get(), panel->sendButton()));
        QTest::keyClick(panel->sendButton(), Qt::Key_Return);
        // A quick command may already be over at this point. Either state shows that it started:
        // still running, or a second command counted by the server.
        QTRY_VERIFY(panel->isRunning() || env->server().seed().machines.commands.size() == 2);
        waitForRun();
        QCOMPARE(env->server().seed().machines.commands.size(), 2);
    }

    void nobodySignedInIsUnknown() {
        ConsoleServices console = services();
        // Only the panel's view of the user is emptied. The fixture's session stays signed in, so
        // the record can still be sent and its user field read.
        console.userEmail = [] { return QString(); };
        panel = std::make_unique<TerminalPanel>(recordOf(kRemote), console);
        panel->show();
        type(QStringLiteral("whoami"));
        waitForRun();
        QCOMPARE(lenient::text(lastAudit(), "user"), QStringLiteral("desconhecido"));
    }

    void outputIsPlainText() {
        open(local());
        // The single quotes keep the shell from reading the angle brackets as redirections. If the
        // view took the text as HTML, toPlainText would return it without the tags.
        type(QStringLiteral("echo '<b>negrito</b>'"));
        waitForRun();
        QCOMPARE(panel->lines().last().text, QStringLiteral("<b>negrito</b>"));
        QVERIFY(panel->lineView()->toPlainText().contains(QStringLiteral("<b>negrito</b>")));
    }

    void screenshots_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void screenshots() {
        QFETCH(Brightness, brightness);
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
        // No times is set, so this answer stays in force until the HTML page is scripted for the
        // same path below and takes its place.
        env->server().script("POST", QStringLiteral("/api/machines/") + kRemote + QStringLiteral("/command"), down);
        type(QStringLiteral("Restart-Computer -Force"));
        waitForRun();
        QVERIFY(panel->lines().last().isError);
        env->server().script("POST", commandPath(kRemote),
                             DevScript::answer(200, "<html><body>Bad gateway</body></html>", "text/html"));
        type(QStringLiteral("Get-Service"));
        waitForRun();
        QCOMPARE(panel->lines().last().text, QStringLiteral("[ERRO] Resposta inválida do servidor ao comando remoto."));
        painttest::shoot(panel.get(), QStringLiteral("console-remote-") + theme);
        painttest::useTheme(Brightness::Light);
    }
};

// Supplies main with the application object that the widgets need. The class with Q_OBJECT is
// defined in a .cpp file, so its generated .moc has to be included after it.
QTEST_MAIN(TestTerminalPanel)
#include "tst_terminal_panel.moc"
