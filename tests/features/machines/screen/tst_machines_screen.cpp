// The machines screen over the stand-in: the merged list with its counts,
// search, cards and applications, refresh and its races, and the rights.
#include "design_system/theme/theme.h"
#include "app/router.h"
#include "app/startup.h"
#include "core/auth/auth_controller.h"
#include "design_system/keyboard_and_text_checks.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/atoms/small_spinner.h"
#include "features/machines/data/machine_collector.h"
#include "features/machines/data/machine_test_support.h"
#include "features/machines/state/machines_notifier.h"
#include "features/machines/screen/machine_card.h"
#include "features/machines/screen/machine_pieces.h"
#include "features/machines/screen/machines_screen.h"
#include "features/machines/screen/terminal_panel.h"
#include "support/signed_in_fixture.h"
#include "support/card_column_check.h"
#include "widgets/paint_test_helpers.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QDeadlineTimer>
#include <limits>
#include <QtTest>

using namespace std::chrono_literals;
using namespace machines_screen;

// The screenshots table has a Brightness column, and QTest stores and fetches its cells through
// the meta-type system.
Q_DECLARE_METATYPE(Brightness)

namespace {

const QString kOperator = QStringLiteral("thiago.albuquerque@grupodornell.com.br");  // holds "machines"
const QString kOther = QStringLiteral("beatriz.fonseca@grupodornell.com.br");       // holds nothing

// Builds one record in the shape the server lists. The last boot is set 1 day and 3 hours before
// the last contact, so an uptime read later is longer: a machine seen an hour ago shows 1d 4h.
// Both times are written in UTC with milliseconds.
Json machine(const QString& host, const QString& user, const QDateTime& seen) {
    Json m = Json::object();
    m["hostname"] = json::fromQString(host);
    m["username"] = json::fromQString(user);
    m["os_name"] = "Microsoft Windows 11 Pro";
    m["cpu_name"] = "Intel(R) Core(TM) i5-10400 CPU @ 2.90GHz";
    // As shares used, the figures below are 42% of the processor, 75% of the memory (12,582,912 of
    // 16,777,216 kB) and a hair over 90% of the disk, one for each colour band that
    // statBarColoursFollowTheShare checks.
    m["cpu_usage"] = 42.0;
    m["ram_total_kb"] = 16777216;
    m["ram_free_kb"] = 4194304;
    Json disk = Json::object();
    disk["letter"] = "C:";
    disk["size_bytes"] = 500107862016;
    disk["free_bytes"] = 50010786201;
    m["disks"] = Json::array({disk});
    m["last_boot"] = json::fromQString(seen.addDays(-1).addSecs(-3 * 3600).toUTC().toString(Qt::ISODateWithMs));
    // Three names, of which "chro" and "code" pick out one each. The application tests count on
    // both, and a test that appends a name of its own expects four.
    m["apps"] = Json::array({"7-Zip 23.01 (x64)", "Google Chrome", "Visual Studio Code"});
    m["last_seen"] = json::fromQString(seen.toUTC().toString(Qt::ISODateWithMs));
    return m;
}

// A notifier with nothing to show: the list fails and this computer cannot be read.
struct BrokenFleet {
    // The order of these members matters: they are built from top to bottom, the collector from
    // the executor and the notifier from the collector, and they are destroyed the other way
    // round.
    ScriptedExecutor executor;
    MachineCollector collector;
    MachinesNotifier machines;
    explicit BrokenFleet(SignedInFixture& env)
        : collector(executor, InventoryScripts{QStringLiteral("a"), QStringLiteral("b")}, *env.fakes().clock),
          machines(env.services().machineRepository(), collector, *env.fakes().clock) {
        executor.throwing = true;
        DevScript down;
        down.status = 500;
        down.detail = QStringLiteral("Falha geral");
        env.server().script("GET", QStringLiteral("/api/machines"), down);
    }
};

}  // namespace

class TestMachinesScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;
    // Declared after env, so it is destroyed before it: the screen works on services that belong
    // to the fixture. Tests that leave or reopen the screen reset it themselves.
    std::unique_ptr<MachinesScreen> screen;
    int backs = 0;

    // The fixture's own clock, which moves when a test advances it. Seeded ages and the states the
    // screen derives from them share it, so an edge such as exactly 20 minutes can be tested to
    // the second.
    QDateTime now() { return env->fakes().clock->current; }
    // Two online (one of them this computer), one idle, two offline.
    void seedFleet() {
        // Online ends at 20 minutes without contact and idle at 2 hours, so these ages give
        // offline, idle, online and offline. The seeding order differs from the order on screen,
        // which shows that the screen sorts. DORNELL-FIN-014 has to stay first: tests reach it as
        // machines[0] and drop it with removeFirst().
        QList<Json>& machines = env->server().seed().machines.machines;
        machines = {machine(QStringLiteral("DORNELL-FIN-014"), QStringLiteral("beatriz.fonseca"), now().addDays(-3)),
                    machine(QStringLiteral("dornell-lab-007"), QStringLiteral("rafael tavares"), now().addSecs(-3600)),
                    machine(QStringLiteral("DORNELL-TI-021"), QStringLiteral("thiago.albuquerque"), now().addSecs(-60)),
                    machine(QStringLiteral("DORNELL-RH-003"), QStringLiteral("juliana.ribeiro"), now().addDays(-9))};
    }
    void open() {
        // Uses the notifier of the fixture's services, which outlives the screen. That is why a
        // second open() can show the list kept from the first.
        screen = std::make_unique<MachinesScreen>(machinesScreenDeps(env->services(), [this] { ++backs; }));
        screen->resize(1100, 800);
        screen->show();
        // Visibility, focus and geometry are checked later, and these mean something once the
        // window is really on show.
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }
    void openOn(MachinesNotifier& machines) {
        // The same dependencies as open(), with the notifier swapped. The notifier stays the
        // caller's, so the caller has to reset the screen before the notifier goes out of scope,
        // as both tests with a BrokenFleet do.
        MachinesScreenDeps deps = machinesScreenDeps(env->services(), {});
        deps.machines = &machines;
        screen = std::make_unique<MachinesScreen>(deps);
        screen->resize(1100, 800);
        screen->show();
    }
    void openLoaded() {
        open();
        // Waits for data first and then for the end of the load, so that no answer still on its
        // way changes the list or its cards in the middle of a test.
        QTRY_VERIFY_WITH_TIMEOUT(env->services().machines().state().hasData(), 10000);
        QTRY_VERIFY(!env->services().machines().loadInFlight());
    }
    QStringList shownHosts() const {
        // Read from the list's records and not from its cards: a machine far from the view is
        // listed although it has no card yet. The result is in display order, after the search.
        QStringList hosts;
        for (const MachineRecord& r : screen->list()->shownMachines()) hosts << r.hostname;
        return hosts;
    }
    // Cards beyond the view are made in the next idle turns: waits for one.
    MachineCard* card(const QString& host) const {
        MachineCard* made = screen->list()->cardOf(host);
        // qWait() turns the event loop, which gives the list the idle turns in which it makes
        // cards. After five seconds the result is null, so callers check it before use. To prove
        // that a card is gone, call cardOf() directly, which does not wait.
        for (QDeadlineTimer until(5000); !made && !until.hasExpired(); made = screen->list()->cardOf(host))
            QTest::qWait(5);
        return made;
    }
    // Meant to be compared before and after an action, since the first load has already added to
    // the count.
    qsizetype listRequests() { return env->server().requestsTo(QStringLiteral("/api/machines")).size(); }
    // `count` machines, a few hundred pixels of cards each: a list far longer
    // than the reach where its cards are kept.
    void seedLongFleet(int count) {
        // Machine i was last seen i minutes ago, so 000 to 019 are online and 020 onwards idle.
        // The zero-padded numbers make name order equal to number order. This computer joins the
        // online ones, so with 60 machines DORNELL-S-059 is the last of 61 whatever this computer
        // is called.
        QList<Json>& machines = env->server().seed().machines.machines;
        machines.clear();
        for (int i = 0; i < count; ++i)
            machines << machine(QStringLiteral("DORNELL-S-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("x"),
                                now().addSecs(-60 * i));
    }
    // The machine whose card holds the focus, or "" .
    static QString focusedHost() {
        // Climbs from the focused widget through its parents, so a button or field deep inside a
        // card still names its machine. The focus on the search field or the refresh button, or no
        // focus at all, gives the empty string.
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (auto* card = qobject_cast<MachineCard*>(w)) return card->record().hostname;
        return {};
    }

private Q_SLOTS:
    void init() {
        // The theme is set before any widget exists, which also undoes a dark theme left by a
        // screenshot row that stopped early.
        painttest::useTheme(Brightness::Light);
        env = std::make_unique<SignedInFixture>();
        QVERIFY(env->ready());
        QVERIFY(env->signIn(kOperator));
        seedFleet();
        backs = 0;
    }
    void cleanup() {
        // The order matters: the screen goes first, then a load still under way gets time to end,
        // and the fixture whose server and services that load uses goes last.
        if (screen) screen.reset();
        if (env) QTRY_VERIFY_WITH_TIMEOUT(!env->services().machines().loadInFlight(), 10000);
        env.reset();
    }

    // The machines that are not online are not split into idle and offline: the idle
    // dornell-lab-007 comes after the offline DORNELL-RH-003, because a small "d" sorts after a
    // capital "D" in code-unit order.
    void showsThisComputerAmongTheSeededOnesWithTheCounts() {
        openLoaded();
        const QString local = MachineCollector::localHostname();
        QCOMPARE(shownHosts().size(), 5);
        // Online first in code-unit order, then the others.
        QCOMPARE(shownHosts().mid(2), (QStringList{"DORNELL-FIN-014", "DORNELL-RH-003", "dornell-lab-007"}));
        // This computer's real name decides whether it stands before or after DORNELL-TI-021, so
        // its presence among the first two is checked and not its place.
        QVERIFY(shownHosts().mid(0, 2).contains(local));
        QCOMPARE(screen->chips()[0]->text(), QStringLiteral("2 Online"));
        QCOMPARE(screen->chips()[1]->text(), QStringLiteral("1 Inativo"));
        QCOMPARE(screen->chips()[2]->text(), QStringLiteral("2 Offline"));
        QCOMPARE(screen->countText()->text(), QStringLiteral("5 máquinas"));
        QVERIFY(!screen->listFailureText()->isVisible());
        // The clock has not moved since the load, so no time has passed for the text to count.
        QCOMPARE(screen->lastRefreshText()->text(), QStringLiteral("Atualizado agora mesmo"));
        MachineCard* idle = card(QStringLiteral("dornell-lab-007"));
        QVERIFY(idle);
        QCOMPARE(idle->pill()->text(), QStringLiteral("Inativo"));
        QCOMPARE(idle->lastSeenText(), QStringLiteral("há 1h"));
        // Uptime runs from the last boot to now, not to the last contact: 1 day and 3 hours before
        // the contact, plus the hour since then, makes 1d 4h.
        QCOMPARE(idle->uptimeBox()->value(), QStringLiteral("1d 4h"));
    }

    // The chips count each machine as its own pill reads it, at the edges of the states.
    void theChipsCountEachStateAtItsEdges_data() {
        QTest::addColumn<qint64>("secondsAgo");
        // The place in chips(): 0 is online, 1 idle and 2 offline. It also picks the word expected
        // on the card's pill.
        QTest::addColumn<int>("chip");
        // A negative age is a contact ahead of this clock, as from a machine whose own clock runs
        // fast. It counts as online.
        QTest::newRow("reported from the future") << qint64(-300) << 0;
        QTest::newRow("19 min 59 s") << qint64(20 * 60 - 1) << 0;
        QTest::newRow("20 min") << qint64(20 * 60) << 1;
        QTest::newRow("1 h 59 min 59 s") << qint64(2 * 3600 - 1) << 1;
        QTest::newRow("2 h") << qint64(2 * 3600) << 2;
        QTest::newRow("9 days") << qint64(9 * 86400) << 2;
    }
    void theChipsCountEachStateAtItsEdges() {
        QFETCH(qint64, secondsAgo);
        QFETCH(int, chip);
        env->server().seed().machines.machines = {
            machine(QStringLiteral("EDGE-001"), QStringLiteral("edge"), now().addSecs(-secondsAgo))};
        openLoaded();
        // This computer, collected here, is online.
        QCOMPARE(shownHosts().size(), 2);
        // Starts from this computer as the one online machine, then adds the seeded one. An age of
        // 20 minutes gives {1, 1, 0}, and one second less gives {2, 0, 0}.
        QList<int> expected{1, 0, 0};
        ++expected[chip];
        for (int i = 0; i < 3; ++i) QCOMPARE(screen->chips()[i]->count(), expected[i]);
        MachineCard* edge = card(QStringLiteral("EDGE-001"));
        QVERIFY(edge);
        const QStringList words{"Online", "Inativo", "Offline"};
        QCOMPARE(edge->pill()->text(), words[chip]);
        // Time goes on: the counts follow the clock, not the moment the list came.
        env->fakes().clock->advance(3 * 3600 * 1000);
        // Typing makes the screen count again and leaves this computer out. Even the row dated 5
        // minutes ahead is now 2 h 55 min old, past the 2 hour edge, so each row ends with one
        // offline machine. The zeros also show that the chips count what the search leaves, not
        // the whole fleet.
        QTest::keyClicks(screen->searchField(), QStringLiteral("edge"));
        QCOMPARE(shownHosts(), QStringList{"EDGE-001"});
        QCOMPARE(screen->chips()[0]->count(), 0);
        QCOMPARE(screen->chips()[1]->count(), 0);
        QCOMPARE(screen->chips()[2]->count(), 1);
    }

    void theSearchIsLowerCaseAndUntrimmed_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("host in other case") << "fin" << QStringList{"DORNELL-FIN-014"};
        QTest::newRow("user name") << "JULIANA" << QStringList{"DORNELL-RH-003"};
        QTest::newRow("a trailing blank counts") << "rafael " << QStringList{"dornell-lab-007"};
        // Each seeded record has blanks in its system, processor and application names, yet one
        // machine matches, through its user "rafael tavares". The search therefore does not look
        // into those other fields.
        QTest::newRow("a blank matches blanks only") << " " << QStringList{"dornell-lab-007"};
        QTest::newRow("nothing matches") << "zzz" << QStringList{};
    }
    void theSearchIsLowerCaseAndUntrimmed() {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        openLoaded();
        QTest::keyClicks(screen->searchField(), typed);
        // Lower-cased but otherwise as typed: "rafael " keeps its last blank, which matches the
        // one between the two names.
        QCOMPARE(screen->searchText(), typed.toLower());
        // With no match the screen swaps the list for another view, so what is checked is the view
        // on show and not an empty list.
        if (expected.isEmpty()) {
            QCOMPARE(screen->currentContent()->objectName(), QStringLiteral("emptyView"));
            return;
        }
        QCOMPARE(shownHosts(), expected);
        QCOMPARE(screen->countText()->text(), QStringLiteral("1 máquinas"));
    }

    void statBarColoursFollowTheShare_data() {
        // The colour changes at 0.7 and at 0.9, and each bound belongs to the higher band: 0.69 is
        // still success, 0.7 already warning. The length drawn is held between 0 and 1, so 1.2
        // fills the bar and -0.5 leaves it empty.
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("role");
        QTest::addColumn<double>("shown");
        using R = StatusRole;
        QTest::newRow("0.69") << 0.69 << int(R::success) << 0.69;
        QTest::newRow("0.7") << 0.7 << int(R::warning) << 0.7;
        QTest::newRow("0.89") << 0.89 << int(R::warning) << 0.89;
        QTest::newRow("0.9") << 0.9 << int(R::danger) << 0.9;
        QTest::newRow("1.2 fills the bar") << 1.2 << int(R::danger) << 1.0;
        QTest::newRow("below zero") << -0.5 << int(R::success) << 0.0;
    }
    void statBarColoursFollowTheShare() {
        QFETCH(double, fraction);
        QFETCH(int, role);
        QFETCH(double, shown);
        StatBar bar;
        // The share and its percentage are passed apart: 0.69 goes with 69. This test looks at the
        // share alone.
        bar.set(QStringLiteral("CPU"), QString(), fraction, fraction * 100);
        QCOMPARE(bar.color(), toneOf(DornellDesignSystemX::of(nullptr).status(), StatusRole(role)).strong);
        QCOMPARE(bar.fraction(), shown);
    }

    // The processor's caption loses the "@ 2.90GHz" tail together with the blank before it. A name
    // without that tail stays as it is, its double blank included.
    void theFiguresOfACard() {
        QCOMPARE(CardFigures::cpuCaption(QStringLiteral("Intel(R) Core(TM) i5-10400 CPU @ 2.90GHz")),
                 QStringLiteral("Intel(R) Core(TM) i5-10400 CPU"));
        QCOMPARE(CardFigures::cpuCaption(QStringLiteral("Apple  M2")), QStringLiteral("Apple  M2"));
        Json zero = machine(QStringLiteral("ZERO"), QStringLiteral("z"), now());
        // A total of zero with something reported free is the awkward case: used would be 0 - 100,
        // below zero, and the share a division by zero. The card has to show 0% and 0 GB for the
        // memory, and 0% for the disk.
        zero["ram_total_kb"] = 0;
        zero["ram_free_kb"] = 100;
        zero["disks"][0]["size_bytes"] = 0;
        env->server().seed().machines.machines = {zero};
        openLoaded();
        MachineCard* c = card(QStringLiteral("ZERO"));
        QVERIFY(c);
        const QList<const StatBar*> bars = c->bars();
        // Processor, memory and the one disk, in that order; the indexes below rely on it.
        QCOMPARE(bars.size(), 3);
        QCOMPARE(bars[0]->caption(), QStringLiteral("Intel(R) Core(TM) i5-10400 CPU"));
        QCOMPARE(bars[0]->figureText(), QStringLiteral("42%"));
        QCOMPARE(bars[1]->figureText(), QStringLiteral("0%"));
        QCOMPARE(bars[1]->caption(), QStringLiteral("0 GB usado / 0 GB total"));
        QCOMPARE(bars[2]->label(), QStringLiteral("SSD/HD C:"));
        QCOMPARE(bars[2]->figureText(), QStringLiteral("0%"));
    }

    // Cards made ahead between frames show only once placed, at any scroll position.
    void noStrayCardAtAnyScrollPosition() {
        // Forty cards do not fit in a window 800 pixels high, so there are positions to scroll
        // through. The check returns a description of the stray cards it met, and an empty text
        // means none.
        QList<Json>& machines = env->server().seed().machines.machines;
        machines.clear();
        for (int i = 0; i < 40; ++i)
            machines << machine(QStringLiteral("DORNELL-S-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("x"),
                                now().addSecs(-60 * i));
        openLoaded();
        const QString problems = card_column_check::strayCardsWhileScrolling(screen->list());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // The column measures a card as it is made: the card must not settle at
    // another height once shown (each change is a second measure and a jump).
    void aCardIsMadeAtTheHeightItKeeps() {
        // A card on its own, without list or screen, so that nothing else can set its height. The
        // footer's place is tested against height - 2 because QRect::bottom() is the last row
        // inside the rectangle: in a card 200 high, row 199 is the edge and row 198 the footer's
        // last.
        const MachineRecord record =
            MachineRecord::fromJson(machine(QStringLiteral("DORNELL-X-001"), QStringLiteral("x"), now()), now());
        MachineCard card(record, false, now(), ConsoleServices{});
        const int made = card.sizeHint().height();
        card.resize(900, made);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // Gives posted layout requests a turn to run; a late change of height would come from
        // them.
        QTest::qWait(20);
        QCOMPARE(card.sizeHint().height(), made);
        // The footer closes the card, inside its edge.
        QCOMPARE(card.footer()->geometry().bottom(), card.height() - 2);
        QCOMPARE(card.consoleButton()->height(), 34);
    }

    void oneCardIsExpandedAndTheOtherLosesItsSearch() {
        // A name that looks like markup, added to the machine seeded first, brings that machine to
        // four applications.
        env->server().seed().machines.machines[0]["apps"].push_back("<b>x</b>");
        openLoaded();
        MachineCard* fin = card(QStringLiteral("DORNELL-FIN-014"));
        MachineCard* ti = card(QStringLiteral("DORNELL-TI-021"));
        QVERIFY(fin && ti);
        QCOMPARE(fin->footer()->label(), QStringLiteral("4 apps instalados"));
        QTest::mouseClick(fin->footer(), Qt::LeftButton);
        QCOMPARE(screen->expandedHost(), QStringLiteral("DORNELL-FIN-014"));
        QVERIFY(fin->appSearchField()->isVisible());
        QCOMPARE(fin->appChips()->apps().size(), 4);
        // Outside text stays as written.
        QVERIFY(fin->appChips()->apps().contains(QStringLiteral("<b>x</b>")));
        // The search ignores case, as the capitals here show, and it narrows the chips of this
        // card while the label keeps the total: "1 de 4".
        QTest::keyClicks(fin->appSearchField(), QStringLiteral("CHRO"));
        QCOMPARE(fin->appChips()->apps(), QStringList{"Google Chrome"});
        QCOMPARE(fin->appCountLabel()->text(), QStringLiteral("1 de 4 apps"));
        // A name is split into what comes before the match, the match and what comes after. The
        // match keeps the name's own spelling, "Chro", although "chro" was searched. Without a
        // match the whole name is in the first part.
        QCOMPARE(AppChip::buildHighlighted(QStringLiteral("Google Chrome"), QStringLiteral("chro")),
                 (HighlightedName{"Google ", "Chro", "me"}));
        QCOMPARE(AppChip::buildHighlighted(QStringLiteral("<b>x</b>"), QStringLiteral("zz")),
                 (HighlightedName{"<b>x</b>", "", ""}));
        // Added to the "CHRO" already in the field, this makes "chrozz". The message quotes the
        // search in lower case, and the label takes the place of the chips.
        QTest::keyClicks(fin->appSearchField(), QStringLiteral("zz"));
        QVERIFY(fin->noAppLabel()->isVisible());
        QCOMPARE(fin->noAppLabel()->text(), QStringLiteral("Nenhum app encontrado para \"chrozz\""));
        QVERIFY(!fin->appChips()->isVisible());

        // Expanding the next collapses the first and empties its search.
        QTest::mouseClick(ti->footer(), Qt::LeftButton);
        QCOMPARE(screen->expandedHost(), QStringLiteral("DORNELL-TI-021"));
        QVERIFY(!fin->isExpanded());
        // The search kept by the card and the text in the field are two things, and both have to
        // be emptied, or the next expansion would show text that filters nothing.
        QCOMPARE(fin->appSearch(), QString());
        QCOMPARE(fin->appSearchField()->text(), QString());
        // A tap on the expanded one leaves none expanded.
        QTest::mouseClick(ti->footer(), Qt::LeftButton);
        QCOMPARE(screen->expandedHost(), QString());
    }

    void aCardKeepsItsStateAcrossSearchAndRefresh() {
        openLoaded();
        MachineCard* fin = card(QStringLiteral("DORNELL-FIN-014"));
        QTest::mouseClick(fin->footer(), Qt::LeftButton);
        QTest::keyClicks(fin->appSearchField(), QStringLiteral("code"));
        fin->toggleConsole();
        QVERIFY(fin->consoleOpen());
        // Filters DORNELL-FIN-014 out of the list while it is expanded, has a search and has its
        // console open.
        QTest::keyClicks(screen->searchField(), QStringLiteral("ti-"));
        QCOMPARE(shownHosts(), QStringList{"DORNELL-TI-021"});
        screen->searchField()->clear();
        screen->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isRefreshing(), 10000);
        // The very same card object, not a new one with the state copied in. The pointer taken
        // before the search and the refresh is still good.
        QCOMPARE(card(QStringLiteral("DORNELL-FIN-014")), fin);
        QVERIFY(fin->consoleOpen());
        QCOMPARE(fin->appSearch(), QStringLiteral("code"));
        QVERIFY(fin->isVisible());
        // A machine that leaves the list takes its card with it.
        env->server().seed().machines.machines.removeFirst();
        screen->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isRefreshing(), 10000);
        // Asks cardOf() and not card(), which would wait its full five seconds for a card that is
        // not coming.
        QVERIFY(!screen->list()->cardOf(QStringLiteral("DORNELL-FIN-014")));
    }

    // A card far out of view is given back; its console's session (entries,
    // what was typed, a command under way) and its application search come
    // back with the card made again, and an answer that landed meanwhile shows.
    void aCardGivenBackComesBackWithItsConsoleAndSearch_data() {
        QTest::addColumn<bool>("answerWhileAway");
        QTest::newRow("answered before") << false;
        QTest::newRow("answer lands while away") << true;
    }
    void aCardGivenBackComesBackWithItsConsoleAndSearch() {
        QFETCH(bool, answerWhileAway);
        const QString host = QStringLiteral("DORNELL-S-001");
        seedLongFleet(60);
        if (answerWhileAway) {
            DevScript slow;
            slow.delay = 500ms;
            env->server().script("POST", QStringLiteral("/api/machines/") + host + QStringLiteral("/command"), slow);
        }
        openLoaded();
        // The list destroys this card later. A QPointer turns null when that happens, so the test
        // can wait for it without touching a dead object.
        QPointer<MachineCard> first = card(host);
        QVERIFY(first);
        QTest::mouseClick(first->footer(), Qt::LeftButton);
        QTest::keyClicks(first->appSearchField(), QStringLiteral("Chro"));
        first->toggleConsole();
        QTest::keyClicks(first->console()->input(), QStringLiteral("hostname"));
        QTest::keyClick(first->console()->input(), Qt::Key_Return);
        if (!answerWhileAway) {
            QTRY_VERIFY_WITH_TIMEOUT(!first->console()->isRunning(), 10000);
            // Typed but not sent: unfinished input is part of what has to come back with the card.
            QTest::keyClicks(first->console()->input(), QStringLiteral("whoami"));
        }
        // Makes sure each row starts as named: the command has ended in the first row and is still
        // under way in the second.
        QVERIFY(first->console()->isRunning() == answerWhileAway);
        // A card with the focus stays: the keyboard goes elsewhere first.
        QScrollBar* bar = screen->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        QVERIFY(first);
        screen->searchField()->setFocus();
        // Setting a scroll bar to the value it already has emits nothing. Going halfway and back
        // to the end gives the list a real change, on which it can let go of the card that no
        // longer has the focus.
        bar->setValue(bar->maximum() / 2);
        bar->setValue(bar->maximum());
        QTRY_VERIFY(!first);
        QVERIFY(!screen->list()->cardOf(host));
        // No card exists now, so the list itself holds the expansion, the search and the console
        // for this machine.
        QVERIFY(screen->list()->keepsStateOf(host));
        // Only a reach's worth of cards is held at the end of the list.
        QVERIFY2(screen->list()->builtCount() < 50, qPrintable(QString::number(screen->list()->builtCount())));
        if (answerWhileAway) QTRY_COMPARE_WITH_TIMEOUT(env->server().seed().agentAudit.size(), qsizetype(1), 10000);

        bar->setValue(0);
        MachineCard* again = card(host);
        QVERIFY(again);
        QVERIFY(again->isExpanded());
        // The search is kept in lower case for matching, while the field gives back the text as it
        // was typed.
        QCOMPARE(again->appSearch(), QStringLiteral("chro"));
        QCOMPARE(again->appSearchField()->text(), QStringLiteral("Chro"));
        QCOMPARE(again->appChips()->apps(), QStringList{"Google Chrome"});
        QVERIFY(again->consoleOpen());
        TerminalPanel* console = again->console();
        QTRY_VERIFY_WITH_TIMEOUT(!console->isRunning(), 10000);
        const QList<TermLine> expected{{QStringLiteral("> hostname"), true, false},
                                       {host + QStringLiteral("> hostname"), false, false}};
        QCOMPARE(console->lines(), expected);
        // Shown, not only kept: the view's text, the field ready for the next command.
        QTRY_VERIFY(console->lineView()->isVisible());
        QCOMPARE(console->lineView()->toPlainText(),
                 QStringLiteral("> hostname\n") + host + QStringLiteral("> hostname"));
        QVERIFY(console->lineView()->height() > 20);
        QVERIFY(console->input()->isEnabled());
        // In the second row the command was sent and nothing typed after it, so the field is
        // empty. In the first the unsent "whoami" is back.
        QCOMPARE(console->input()->text(), answerWhileAway ? QString() : QStringLiteral("whoami"));
        // The state has moved into the new card. The list keeps a copy just while there is no
        // card, so the two cannot drift apart.
        QVERIFY(!screen->list()->keepsStateOf(host));
        // Collapsed while given back, the search is gone when it returns.
        screen->searchField()->setFocus();
        bar->setValue(bar->maximum());
        QTRY_VERIFY(!screen->list()->cardOf(host));
        // One machine is expanded at a time, so expanding the last one collapses DORNELL-S-001
        // while it has no card. Its application search has to go then, as it would with a card on
        // show, but its open console stays.
        QTest::mouseClick(screen->list()->shownCards().last()->footer(), Qt::LeftButton);
        bar->setValue(0);
        QVERIFY(card(host));
        QVERIFY(!card(host)->isExpanded());
        QCOMPARE(card(host)->appSearch(), QString());
        QVERIFY(card(host)->consoleOpen());
    }

    // Tab walks a long list card by card to its end, the cards left behind
    // given back on the way, and Shift+Tab walks back.
    void tabWalksAListWhoseCardsAreGivenBack() {
        seedLongFleet(60);
        openLoaded();
        screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        screen->refreshButton()->setFocus(Qt::TabFocusReason);
        QStringList walked;
        // A closed card has two stops, its console button and its footer, so the first stop of the
        // last of 61 cards takes about 121 presses. The bound of 200 ends the loop if the focus
        // gets stuck.
        for (int i = 0; i < 200 && focusedHost() != QStringLiteral("DORNELL-S-059"); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const QString host = focusedHost();
            QVERIFY2(!host.isEmpty(), qPrintable(QStringLiteral("the focus left the list after ") + walked.join(u' ')));
            // A host is added when it differs from the one before, so the two stops of a card
            // count once. A jump back to an earlier card would add its host again and fail the
            // comparison with the list.
            if (walked.isEmpty() || walked.last() != host) walked << host;
        }
        // Every machine listed, this computer's among them, in the list's order.
        QStringList listed;
        for (const MachineRecord& r : screen->list()->shownMachines()) listed << r.hostname;
        QCOMPARE(listed.size(), 61);
        QCOMPARE(walked, listed);
        // The focused stop is drawn with its ring, in view.
        QWidget* focused = QApplication::focusWidget();
        // The ring is drawn around the widget, so its rectangle is widened by 5 pixels on each
        // side before it is compared and counted.
        const QRect place = QRect(focused->mapTo(screen.get(), QPoint()), focused->size()).adjusted(-5, -5, 5, 5);
        QVERIFY(screen->rect().contains(place));
        const int ringed = uichecks::pixelsNear(screen->grab().toImage(), place, FocusRing::color(focused));
        // A second picture without the focus gives the pixels that are close to the ring's colour
        // anyway. Their number is taken off, and the rest has to be at least the height of the
        // place: 44 pixels for a button 34 high.
        focused->clearFocus();
        const int plain = uichecks::pixelsNear(screen->grab().toImage(), place, FocusRing::color(focused));
        QVERIFY2(ringed - plain >= place.height(), qPrintable(QStringLiteral("%1 / %2").arg(ringed).arg(plain)));
        // The focus was taken away for the second picture. It goes back as if by Tab, so that the
        // walk back starts from the same stop.
        focused->setFocus(Qt::TabFocusReason);
        // The first machine is still listed but its card is gone, which shows that the walk really
        // passed over cards being given back.
        QVERIFY(!screen->list()->cardOf(QStringLiteral("DORNELL-S-000")));
        QVERIFY(screen->list()->builtCount() < 50);
        // Console button and footer of the last card, then back to the one before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusedHost(), QStringLiteral("DORNELL-S-058"));
    }

    // A console closed gives its room back: the card is as tall as before it opened.
    void closingTheConsoleGivesItsRoomBack() {
        openLoaded();
        MachineCard* fin = card(QStringLiteral("DORNELL-FIN-014"));
        QVERIFY(fin);
        QTest::qWait(30);  // laid out
        const int before = fin->height();
        fin->toggleConsole();
        // The panel gets its room in a later layout pass, so the height is waited for. Without
        // this step the test could pass with a console that had not opened.
        QTRY_VERIFY(fin->height() > before + 50);
        fin->console()->input()->setText(QStringLiteral("echo um"));
        // An entry in the console gives it something to have grown by before it is closed.
        fin->console()->run();
        QTRY_VERIFY_WITH_TIMEOUT(!fin->console()->isRunning(), 10000);
        fin->toggleConsole();
        QTRY_COMPARE(fin->height(), before);
        // Reaching the old height once is not enough: a later layout pass could still change it,
        // so it is read again after a pause.
        QTest::qWait(50);
        QCOMPARE(fin->height(), before);
    }

    // A command run from the keyboard: while it runs the keyboard stays with
    // the console, where Space and Enter open nothing, and what is typed
    // meanwhile waits in the field, which has the keyboard again after.
    void theConsoleKeepsTheKeyboardWhileItRuns() {
        openLoaded();
        // QApplication::focusWidget() gives a widget while one of the application's windows is
        // active, and the checks below depend on it.
        screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        const QString host = QStringLiteral("DORNELL-FIN-014");
        MachineCard* fin = card(host);
        QVERIFY(fin);
        fin->consoleButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(fin->consoleButton(), Qt::Key_Return);
        QTRY_VERIFY(fin->consoleOpen());
        TerminalPanel* console = fin->console();
        QTRY_COMPARE(QApplication::focusWidget(), console->input());
        DevScript slow;
        // Long enough for the keys below to arrive while the command is still running.
        slow.delay = 600ms;
        env->server().script("POST", QStringLiteral("/api/machines/") + host + QStringLiteral("/command"), slow);
        QTest::keyClicks(console->input(), QStringLiteral("whoami"));
        QTest::keyClick(console->input(), Qt::Key_Return);
        QVERIFY(console->isRunning());
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_L, Qt::Key_S}) {
            QWidget* focus = QApplication::focusWidget();
            // Looked at before each key, so that a failure names the widget that took the
            // keyboard.
            QVERIFY2(focus && console->isAncestorOf(focus),
                     qPrintable(QStringLiteral("the keyboard is on ") + (focus ? focus->metaObject()->className()
                                                                              : "nothing")));
            QTest::keyClick(focus, key);
        }
        QVERIFY(!fin->isExpanded());
        painttest::shoot(screen.get(), QStringLiteral("machines-console-running"));
        QTRY_VERIFY_WITH_TIMEOUT(!console->isRunning(), 10000);
        QCOMPARE(QApplication::focusWidget(), console->input());
        QCOMPARE(console->input()->text(), QStringLiteral(" ls"));
        QVERIFY(!fin->isExpanded());
        QCOMPARE(env->server().seed().machines.commands.size(), 1);
    }

    // "Atualizar" pressed from the keyboard keeps it while the list is read
    // again and after, and the list stands where it stood: at the top, or on
    // the machine first in view, however many machines the answer brings.
    void aRefreshKeepsTheKeyboardAndThePlace_data() {
        QTest::addColumn<int>("scrolled");
        QTest::newRow("from the top") << 0;
        QTest::newRow("from further down") << 1500;
    }
    void aRefreshKeepsTheKeyboardAndThePlace() {
        QFETCH(int, scrolled);
        seedLongFleet(20);
        openLoaded();
        screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        MachineList* list = screen->list();
        QScrollBar* bar = list->verticalScrollBar();
        // setValue() is cut to the bar's range, so the range has to reach past the wanted position
        // first.
        QTRY_VERIFY(bar->maximum() > scrolled);
        bar->setValue(scrolled);
        QTest::qWait(30);
        // The first machine in view and where its card stands in it.
        const auto firstInView = [list]() -> std::pair<QString, int> {
            std::pair<QString, int> first{QString(), std::numeric_limits<int>::max()};
            for (MachineCard* c : list->shownCards()) {
                const int top = c->mapTo(list->viewport(), QPoint(0, 0)).y();
                // Some of the cards the list hands out can lie outside the view. One counts if a
                // part of it is below the view's upper edge: a card 300 high at -120 does, at -400
                // it does not. Of those, the one with the smallest top is first.
                if (top + c->height() > 0 && top < first.second) first = {c->record().hostname, top};
            }
            return first;
        };
        const auto before = firstInView();
        QVERIFY(!before.first.isEmpty());
        // The answer: forty machines more, online, so listed before every one on show.
        QList<Json>& seeded = env->server().seed().machines.machines;
        for (int i = 0; i < 40; ++i)
            seeded.prepend(machine(QStringLiteral("DORNELL-N-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("y"),
                                   now()));
        DevScript slow;
        // Keeps the refresh open long enough for the checks made while it runs.
        slow.delay = 300ms;
        env->server().script("GET", QStringLiteral("/api/machines"), slow);
        screen->refreshButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(screen->refreshButton(), Qt::Key_Space);
        QVERIFY(screen->isRefreshing());
        // The button is disabled during a refresh, and Qt moves the focus on from a widget that
        // gets disabled. It must not land in a card, where the next Space would press something.
        QVERIFY(focusedHost().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isRefreshing(), 10000);
        QCOMPARE(list->shownMachines().size(), 61);
        QTest::qWait(50);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(screen->refreshButton()));
        painttest::shoot(screen.get(), QStringLiteral("machines-refreshed-from-%1").arg(scrolled));
        // A reader at the top stays at the top and sees the new machines, instead of being held at
        // the machine that used to be first.
        if (scrolled == 0) {
            QCOMPARE(bar->value(), 0);
            return;
        }
        const auto after = firstInView();
        QCOMPARE(after.first, before.first);
        // The same machine at the same height, within one pixel of rounding, although forty cards
        // now stand above it. The scroll bar's value has to grow by their height to achieve this.
        QVERIFY2(std::abs(after.second - before.second) <= 1, qPrintable(QStringLiteral("%1 -> %2").arg(before.second).arg(after.second)));
    }

    void enterDuringARefreshStartsNone() {
        openLoaded();
        const qsizetype before = listRequests();
        DevScript slow;
        slow.delay = 600ms;
        env->server().script("GET", QStringLiteral("/api/machines"), slow);
        // Enter in the search field is a second way to start a refresh, so it has to respect one
        // under way just as the button does.
        QTest::keyClick(screen->searchField(), Qt::Key_Return);
        QVERIFY(screen->isRefreshing());
        QVERIFY(!screen->refreshButton()->isEnabled());
        QTest::keyClick(screen->searchField(), Qt::Key_Return);
        // click() does nothing on a disabled button. Together with the Enter before it, this has
        // to leave the count at one request more than at the start.
        screen->refreshButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isRefreshing(), 10000);
        QCOMPARE(listRequests(), before + 1);
        QVERIFY(screen->refreshButton()->isEnabled());
    }

    void leavingMidRefreshStillReplacesTheList() {
        openLoaded();
        DevScript slow;
        slow.delay = 400ms;
        env->server().script("GET", QStringLiteral("/api/machines"), slow);
        env->server().seed().machines.machines.removeFirst();
        screen->refresh();
        // The screen goes away with its request unanswered. The load belongs to the notifier,
        // which lives on in the services and takes the answer.
        screen.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!env->services().machines().loadInFlight(), 10000);
        QCOMPARE(env->services().machines().state().machines.size(), 4);
        // Reopening shows the kept list at once, without a load of its own.
        const qsizetype before = listRequests();
        open();
        QCOMPARE(shownHosts().size(), 4);
        QCOMPARE(listRequests(), before);
    }

    void aFailedRefreshKeepsTheListUnderTheFailureLine() {
        openLoaded();
        // 90 seconds make "1min" in the text below, which counts whole minutes. A failed refresh
        // that reset the time would read "agora mesmo" instead.
        env->fakes().clock->advance(90'000);
        DevScript down;
        down.status = 503;
        // The server's own words; the failure line puts them after its fixed beginning.
        down.detail = QStringLiteral("Servidor em manutenção");
        env->server().script("GET", QStringLiteral("/api/machines"), down);
        screen->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isRefreshing(), 10000);
        QCOMPARE(shownHosts().size(), 5);
        QVERIFY(screen->listFailureText()->isVisible());
        QCOMPARE(screen->listFailureText()->text(),
                 QStringLiteral("Não foi possível atualizar a lista do servidor: Servidor em manutenção"));
        // "Atualizado" counts from the last load that read the server's list.
        QCOMPARE(screen->lastRefreshText()->text(), QStringLiteral("Atualizado há 1min"));
    }

    void theErrorViewRetriesWithANonSilentLoad() {
        // Declared before the screen is opened on its notifier. The screen is reset at the end of
        // the test, while this object is still alive.
        BrokenFleet broken(*env);
        MachinesNotifier& machines = broken.machines;
        openOn(machines);
        QTRY_VERIFY_WITH_TIMEOUT(machines.state().hasError(), 10000);
        auto* view = qobject_cast<ErrorView*>(screen->currentContent());
        QVERIFY(view);
        QCOMPARE(view->titleLabel()->text(), QStringLiteral("Erro ao carregar máquinas"));
        QCOMPARE(view->textLabel()->text(), QStringLiteral("Falha geral"));
        // Mends both sources, the server's list here and the reading of this computer on the next
        // line, so the retry can bring all five machines.
        env->server().clearScripts();
        broken.executor.throwing = false;
        QTest::mouseClick(view->retryButton(), Qt::LeftButton);
        // Checked right after the click: a silent load would have kept the error on show until its
        // answer came. This one goes back to the loading state at once, with the spinner.
        QVERIFY(machines.state().isLoading());
        QCOMPARE(screen->currentContent()->findChild<SmallSpinner*>(QStringLiteral("loadingSpinner")) != nullptr, true);
        QTRY_VERIFY_WITH_TIMEOUT(machines.state().hasData(), 10000);
        QTRY_VERIFY(!machines.loadInFlight());
        QCOMPARE(shownHosts().size(), 5);
        screen.reset();
    }

    void personChangeDropsTheListAndTheLoadOnItsWay() {
        openLoaded();
        MachinesNotifier& machines = env->services().machines();
        QVERIFY(machines.state().hasData());
        DevScript slow;
        // The sign-out has to fall between the request and its answer, so the answer is held back.
        slow.delay = 500ms;
        env->server().script("GET", QStringLiteral("/api/machines"), slow);
        screen->refresh();
        QVERIFY(machines.loadInFlight());
        env->auth().signOut();
        QTRY_VERIFY(!env->auth().state().user);
        // Back to the state before a first load, with no machine of the earlier session left in
        // it.
        QVERIFY(machines.state().isLoading());
        QVERIFY(machines.state().machines.isEmpty());
        // The late answer belongs to the person before: nothing of it shows.
        QTRY_VERIFY_WITH_TIMEOUT(!machines.loadInFlight(), 10000);
        // Checked again once the load has ended: a late answer that was taken in would have turned
        // the state to data.
        QVERIFY(machines.state().isLoading());
        QVERIFY(machines.state().machines.isEmpty());
        // The answer was dropped, but the screen's own refresh still has to end, or its button
        // would stay disabled.
        QVERIFY(!screen->isRefreshing());
    }

    void theRouteAndTheStandInKeepTheRight() {
        AuthState signedIn;
        signedIn.user = env->auth().state().user;
        QCOMPARE(Router::resolve(QStringLiteral("/machines"), signedIn), QStringLiteral("/machines"));
        // The permissions and the administrator's mark are both taken away, so nothing is left
        // that could open the route, and it leads to the hub.
        signedIn.user->permissions = {};
        signedIn.user->isAdmin = false;
        QCOMPARE(Router::resolve(QStringLiteral("/machines"), signedIn), QStringLiteral("/hub"));
        // The stand-in refuses the list and the command to a user without the right.
        env->server().seed().sessions.insert(QStringLiteral("no-right"), kOther);
        QNetworkAccessManager manager;
        const auto ask = [&](const QByteArray& method, const QString& path) {
            QNetworkRequest request(env->server().baseUrl().resolved(QUrl(path)));
            request.setRawHeader("Authorization", "Bearer no-right");
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            QNetworkReply* reply = manager.sendCustomRequest(request, method, QByteArray(R"({"command":"whoami"})"));
            // No answer within five seconds gives -1, which is no HTTP status and so fails the
            // comparison with 403.
            if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000)) return -1;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->deleteLater();
            return status;
        };
        QCOMPARE(ask("GET", QStringLiteral("/api/machines")), 403);
        QCOMPARE(ask("POST", QStringLiteral("/api/machines/DORNELL-RH-003/command")), 403);
        // A refused command must not have been recorded as run, whatever status came back.
        QVERIFY(env->server().seed().machines.commands.isEmpty());
    }

    void screenshots_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void screenshots() {
        QFETCH(Brightness, brightness);
        painttest::useTheme(brightness);
        // Has to appear in the picture as plain text, tags and accents included.
        env->server().seed().machines.machines[0]["apps"].push_back("<b>Tags não são formatação</b>");
        openLoaded();
        const QString theme = QString::fromLatin1(painttest::themeName(brightness));
        painttest::shoot(screen.get(), QStringLiteral("machines-list-") + theme);
        MachineCard* here = card(MachineCollector::localHostname());
        here->toggleConsole();
        // One line on the standard output and one on the error output, so that the picture shows
        // both kinds.
        here->console()->input()->setText(QStringLiteral("echo Tessuro; echo aviso 1>&2"));
        here->console()->run();
        QTRY_VERIFY_WITH_TIMEOUT(!here->console()->isRunning(), 10000);
        // The open console has made the card taller and may have pushed it out of view.
        screen->list()->ensureWidgetVisible(here);
        painttest::shoot(screen.get(), QStringLiteral("machines-console-") + theme);
        here->toggleConsole();
        MachineCard* fin = card(QStringLiteral("DORNELL-FIN-014"));
        QTest::mouseClick(fin->footer(), Qt::LeftButton);
        // Matches three of the four names, the one with tags among them, so the picture shows the
        // highlight in several chips.
        QTest::keyClicks(fin->appSearchField(), QStringLiteral("o"));
        screen->list()->ensureWidgetVisible(fin);
        painttest::shoot(screen.get(), QStringLiteral("machines-expanded-") + theme);
        QTest::keyClicks(screen->searchField(), QStringLiteral("nada"));
        painttest::shoot(screen.get(), QStringLiteral("machines-empty-") + theme);
        // The first screen goes before another is opened on a notifier that can load nothing, for
        // the picture of the error view.
        screen.reset();
        BrokenFleet broken(*env);
        openOn(broken.machines);
        QTRY_VERIFY_WITH_TIMEOUT(broken.machines.state().hasError(), 10000);
        QTest::qWait(30);  // laid out
        painttest::shoot(screen.get(), QStringLiteral("machines-error-") + theme);
        // Reset here, while the notifier the screen was opened on is still alive.
        screen.reset();
        painttest::useTheme(Brightness::Light);
    }

    void everyControlIsReachedByTab() {
        openLoaded();
        screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        // Taken after the load, so the order of the cards is settled and this is the card that Tab
        // meets first.
        MachineCard* first = screen->list()->shownCards().first();
        // The stops are visited in the order of the screen: search, refresh, then the first card
        // from its console button down to its footer. Each is reached by Tab and then checked for
        // its focus ring.
        QVERIFY(uichecks::tabTo(screen.get(), screen->searchField()));
        QVERIFY(uichecks::ringDrawn(screen->searchField()));
        QVERIFY(uichecks::tabTo(screen.get(), screen->refreshButton()));
        QVERIFY(uichecks::ringDrawn(screen->refreshButton()));
        QVERIFY(uichecks::tabTo(screen.get(), first->consoleButton()));
        QVERIFY(uichecks::ringDrawn(first->consoleButton()));
        QTest::keyClick(first->consoleButton(), Qt::Key_Return);
        QTRY_VERIFY(first->consoleOpen());
        // The console's field takes the focus as it opens; Tab goes on from it.
        TerminalPanel* console = first->console();
        QTRY_VERIFY(console->input()->hasFocus());
        // Leaves lines in the console, which the stops for clearing and for the lines depend on.
        QTest::keyClicks(console->input(), QStringLiteral("echo um"));
        QTest::keyClick(console->input(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!console->isRunning(), 10000);
        QTRY_VERIFY(console->input()->hasFocus());
        // On the console's dark ground the ring is the brand's gold.
        QVERIFY(uichecks::ringDrawn(console->input(), FocusRing::brandColor()));
        QVERIFY(uichecks::tabTo(screen.get(), console->sendButton()));
        QVERIFY(uichecks::ringDrawn(console->sendButton()));
        // With a line shown, "limpar" and the lines are stops too, each with its ring.
        QVERIFY(uichecks::tabTo(screen.get(), console->clearButton()));
        QVERIFY(uichecks::ringDrawn(console->clearButton(), FocusRing::brandColor()));
        QVERIFY(uichecks::tabTo(screen.get(), console->lineView()));
        QVERIFY(uichecks::ringDrawn(console->lineView(), FocusRing::brandColor()));
        QVERIFY(uichecks::tabTo(screen.get(), first->footer()));
        QVERIFY(uichecks::ringDrawn(first->footer()));
        // The application search is part of the expanded card, so the footer is opened from the
        // keyboard before Tab looks for that field.
        QTest::keyClick(first->footer(), Qt::Key_Space);
        QTRY_VERIFY(first->isExpanded());
        QVERIFY(uichecks::tabTo(screen.get(), first->appSearchField()));
        QVERIFY(uichecks::ringDrawn(first->appSearchField()));
        // With a letter typed there is something to clear, so the clear button can be looked for
        // as a stop.
        QTest::keyClicks(first->appSearchField(), QStringLiteral("g"));
        QVERIFY(uichecks::tabTo(screen.get(), first->clearAppSearchButton()));
        QVERIFY(uichecks::ringDrawn(first->clearAppSearchButton()));
        QTest::keyClick(first->clearAppSearchButton(), Qt::Key_Space);
        QCOMPARE(first->appSearch(), QString());
        QVERIFY(uichecks::tabTo(screen.get(), screen->list()->shownCards().last()->footer(), 80));
    }
};

// Provides main() with an application object for the widgets. The test class is declared in this
// source file, so the code moc makes for Q_OBJECT has to be included after it; without that the
// test would not link.
QTEST_MAIN(TestMachinesScreen)
#include "tst_machines_screen.moc"
