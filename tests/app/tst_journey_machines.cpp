// The machines screen in the program as it starts, over the stand-in's
// seeded fleet: a user with the right opens it from the sidebar, finds this
// computer among the others, searches, opens an application list and runs a
// remote and a local command, each audited; a user without the right never
// reaches it.
#include "app/router.h"
#include "app/services.h"
#include "app/startup.h"
#include "app/tessuro_app.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/dornell_sidebar_item.h"
#include "features/hub/screen/hub_screen.h"
#include "features/machines/data/machine_collector.h"
#include "features/machines/state/machines_notifier.h"
#include "features/machines/screen/machine_card.h"
#include "features/machines/screen/machine_pieces.h"
#include "features/machines/screen/machines_screen.h"
#include "features/machines/screen/terminal_panel.h"
#include "support/root_view_window.h"
#include "support/signed_in_fixture.h"
#include "widgets/paint_test_helpers.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QtTest>

using namespace machines_screen;

namespace {
const QString kOperator = QStringLiteral("thiago.albuquerque@grupodornell.com.br");  // holds "machines"
const QString kOther = QStringLiteral("beatriz.fonseca@grupodornell.com.br");       // holds nothing
// The host with the long application list; its card's footer counts 321.
const QString kManyApps = QStringLiteral("DORNELL-ENG-110");

// Types the command as a user would and submits it with Return. It does not wait for the result;
// callers wait until isRunning() is false before they read the lines.
void run(TerminalPanel* console, const QString& command) {
    console->input()->setFocus();
    QTest::keyClicks(console->input(), command);
    QTest::keyClick(console->input(), Qt::Key_Return);
}
}  // namespace

// Two accounts show both sides of the right to the machines screen: one walks from the sidebar to
// two consoles, the other is kept out. The list mixes the server's machines with the computer the
// test runs on, so the local host name is read at run time. What the widgets show is then checked
// against the server's records of requests, commands and audits.
class TestJourneyMachines : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;
    std::unique_ptr<QMainWindow> window;
    TessuroApp* root = nullptr;

    MachinesScreen* screen() const { return qobject_cast<MachinesScreen*>(root->routerView()->currentPage()); }
    // Waits for the hub for up to qWaitFor's default of five seconds and returns at once if it is
    // already current.
    bool onHub() const {
        return QTest::qWaitFor([this] { return qobject_cast<HubScreen*>(root->routerView()->currentPage()) != nullptr; });
    }
    DornellSidebarItem* sidebarItem(const QString& label) const {
        for (DornellSidebarItem* i : window->findChildren<DornellSidebarItem*>())
            if (i->label() == label && i->isVisible()) return i;
        return nullptr;
    }
    // Host names in the order of the list, after the search filter. Requires the machines screen
    // to be current.
    QStringList shownHosts() const {
        QStringList hosts;
        for (const MachineRecord& r : screen()->list()->shownMachines()) hosts << r.hostname;
        return hosts;
    }

private Q_SLOTS:
    void init() {
        env = std::make_unique<SignedInFixture>();
        QVERIFY(env->ready());
        window = openRootView(*env, root, [this](TessuroApp& app) { installMachinesScreen(app.router(), env->services()); },
                              QSize(1280, 860));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(pastSilentStart(*env));
    }
    void cleanup() {
        window.reset();
        root = nullptr;
        // A load can outlast the screen that started it, and it works on the services env owns.
        // The fixture is therefore kept until the load has ended.
        if (env) QTRY_VERIFY_WITH_TIMEOUT(!env->services().machines().loadInFlight(), 10000);
        env.reset();
    }

    void operatorRunsARemoteAndALocalCommand() {
        QVERIFY(env->signIn(kOperator));
        QVERIFY(onHub());
        DornellSidebarItem* item = nullptr;
        QTRY_VERIFY((item = sidebarItem(QStringLiteral("Máquinas"))) != nullptr);
        QTest::mouseClick(item, Qt::LeftButton);
        QTRY_VERIFY(screen());
        // Data can be there while the load is still running. The second wait makes sure that the
        // list is final before the hosts are counted.
        QTRY_VERIFY_WITH_TIMEOUT(env->services().machines().state().hasData(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!env->services().machines().loadInFlight(), 15000);

        // This computer once, under its own name: the server's copy in other letters is replaced.
        const QString local = MachineCollector::localHostname();
        int copies = 0;
        // Adds 1 for each match in any letter case: "PC-01" next to "pc-01" would give 2 and fail.
        // The contains check below respects case, so the remaining entry must have the local
        // spelling.
        for (const QString& host : shownHosts()) copies += host.compare(local, Qt::CaseInsensitive) == 0;
        QCOMPARE(copies, 1);
        QVERIFY(shownHosts().contains(local));
        QVERIFY(shownHosts().contains(kManyApps));

        // Search, then the machine's applications, searched too.
        QTest::keyClicks(screen()->searchField(), QStringLiteral("eng-"));
        // The lower-case search finds the upper-case host, so case is ignored, and it leaves this
        // machine alone.
        QCOMPARE(shownHosts(), QStringList{kManyApps});
        MachineCard* eng = screen()->list()->cardOf(kManyApps);
        QVERIFY(eng);
        QTest::mouseClick(eng->footer(), Qt::LeftButton);
        QTRY_VERIFY(eng->isExpanded());
        QCOMPARE(eng->footer()->label(), QStringLiteral("321 apps instalados"));
        QTest::keyClicks(eng->appSearchField(), QStringLiteral("tags"));
        // The application's name itself contains tags. It must come through character for
        // character, not be taken as formatting.
        QCOMPARE(eng->appChips()->apps(), QStringList{QStringLiteral("<b>Tags não são formatação</b>")});

        // A remote command, through the back end.
        QTest::mouseClick(eng->consoleButton(), Qt::LeftButton);
        QTRY_VERIFY(eng->console());
        QVERIFY(!eng->console()->isLocalMachine());
        run(eng->console(), QStringLiteral("Get-Service spooler"));
        QTRY_VERIFY_WITH_TIMEOUT(!eng->console()->isRunning(), 10000);
        // The remote answer ends with the host name as a prompt and the command, here
        // "DORNELL-ENG-110> Get-Service spooler".
        QCOMPARE(eng->console()->lines().last().text, kManyApps + QStringLiteral("> Get-Service spooler"));

        // A local one, here.
        screen()->searchField()->clear();
        MachineCard* here = nullptr;
        // The search for "eng-" had filtered this computer out, so its card is awaited after the
        // field is cleared.
        QTRY_VERIFY((here = screen()->list()->cardOf(local)) != nullptr);
        QTest::mouseClick(here->consoleButton(), Qt::LeftButton);
        QTRY_VERIFY(here->console());
        QVERIFY(here->console()->isLocalMachine());
        // This command really runs on the computer executing the test, hence a plain echo that
        // changes nothing.
        run(here->console(), QStringLiteral("echo tessuro"));
        QTRY_VERIFY_WITH_TIMEOUT(!here->console()->isRunning(), 15000);
        // The last line is the bare output, without the prompt the remote console shows.
        QCOMPARE(here->console()->lines().last().text, QStringLiteral("tessuro"));
        painttest::shoot(window.get(), QStringLiteral("journey-machines"));

        // One audit record each, in the operator's name; only the remote one reached the back end.
        const auto& audit = env->server().seed().agentAudit;
        // audit is a reference to the server's list, so the polling sees records that arrive after
        // the commands have finished.
        QTRY_COMPARE(audit.size(), 2);
        // Records are in the order the commands were run: index 0 is the remote one, index 1 the
        // local one.
        QCOMPARE(lenient::text(audit[0].second, "tool"), QStringLiteral("terminal_remoto"));
        QCOMPARE(lenient::text(audit[0].second, "hostname"), kManyApps);
        QCOMPARE(lenient::text(audit[1].second, "tool"), QStringLiteral("terminal_local"));
        QCOMPARE(lenient::text(audit[1].second, "hostname"), local);
        for (const auto& [email, body] : audit) QCOMPARE(lenient::text(body, "user"), kOperator);
        // Two commands were audited but only one was sent to the server: the local one must not
        // appear here.
        QCOMPARE(env->server().seed().machines.commands.size(), 1);
        QCOMPARE(env->server().seed().machines.commands[0].hostname, kManyApps);
    }

    void withoutTheRightTheScreenIsNeverReached() {
        QVERIFY(env->signIn(kOther));
        QVERIFY(onHub());
        // The hub is already current here, so the missing item is due to the right and not to a
        // sidebar that is not up yet.
        QVERIFY(!sidebarItem(QStringLiteral("Máquinas")));
        root->router().go(QStringLiteral("/machines"));
        QVERIFY(onHub());
        // onHub can succeed before the router has dealt with the request, so a short pause
        // precedes the final check.
        QTest::qWait(50);
        QVERIFY(!screen());
        // Being sent back is not enough: the fleet must not even have been asked for.
        QVERIFY(env->server().requestsTo(QStringLiteral("/api/machines")).isEmpty());
    }
};

QTEST_MAIN(TestJourneyMachines)
#include "tst_journey_machines.moc"
