/*
 * Drives a real home sidebar, shown in its own window, with mouse clicks and key presses, and
 * checks what it lists, counts and reports. Before each test a new fixture brings up the services
 * and a test server, and a chat list provider is built on top of them. A Stage then makes the
 * sidebar from a user and the bundled sources. Navigation is checked through the sidebar's
 * signals, so no other page is needed. Tests about a signed-in person sign in before they build
 * the Stage, since that person then takes the place of the user passed in.
 */
#include "core/auth/auth_controller.h"
#include "design_system/atoms/dornell_count_badge.h"
#include "design_system/keyboard_and_text_checks.h"
#include "design_system/molecules/dornell_sidebar_item.h"
#include "design_system/molecules/dornell_sidebar_section.h"
#include "features/agents/all_agents_provider.h"
#include "features/conversations/local_chat_store.h"
#include "features/hub/state/chat_list_provider.h"
#include "features/hub/views/home_sidebar.h"
#include "features/hub/state/hub_state.h"
#include "support/async_test.h"
#include "support/heap_peak.h"
#include "support/signed_in_fixture.h"
#include "widgets/paint_test_helpers.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Tests vary the rights, the administrator flag and the department; the address and the name stay
// fixed. The name has two words on purpose: userCardWithoutDepartment expects the initials AS from
// it.
DornellUser person(QStringList permissions, bool isAdmin = false, QString department = u"Financeiro"_qs) {
    DornellUser u;
    u.email = u"ana.souza@grupodornell.com.br"_qs;
    u.name = u"Ana Souza"_qs;
    u.department = std::move(department);
    u.permissions = std::move(permissions);
    u.isAdmin = isAdmin;
    return u;
}

// Keeps the order of the section's items, so comparing the result checks order as well as
// presence. The cast is unchecked and holds only while a section's items are DornellSidebarItem
// widgets.
QStringList labelsOf(DornellSidebarSection* section) {
    QStringList out;
    for (QWidget* w : section->items()) out << static_cast<DornellSidebarItem*>(w)->label();
    return out;
}

// The order counts: categoriesCountTheCatalogue expects operations in row 0 and specialised in row
// 1. The leading entry for all categories gets no row of its own.
const QStringList kCategories{hub::kAllCategories, agents::kOperationsCategory, agents::kSpecialisedCategory};

}  // namespace

class TestHomeSidebar : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;
    // Built from services that belong to the fixture. It is declared after fx, so it is also
    // destroyed before it if the test object goes while both are set.
    std::unique_ptr<ChatListProvider> list;

    // Dereferences both pointers, so it may be called only between init and cleanup. The inner
    // braces fill the part that the recent conversations need.
    HomeSidebarSources sources() {
        Services& s = fx->services();
        return {s.authController(), s.notificationsOpen(),
                {*list, s.allAgents(), s.chatRepository(), s.selkaRepository(), s.localChatStore()}};
    }

    // The sidebar in a window of the home screen's height.
    struct Stage {
        // The window is a plain member and owns the sidebar through its layout. The end of a Stage
        // therefore destroys the sidebar too, and the raw pointer must not be kept beyond it.
        QWidget window;
        HomeSidebar* sidebar;
        Stage(const DornellUser& user, HomeSidebarSources sources, QString selected = hub::kAllCategories) {
            auto* row = new QHBoxLayout(&window);
            row->setContentsMargins(0, 0, 0, 0);
            // Created without a parent; adding it to the row below makes the window its parent and
            // owner.
            sidebar = new HomeSidebar(user, selected, kCategories, sources);
            row->addWidget(sidebar);
            // Takes up any width beyond the sidebar's own, so the sidebar is not stretched.
            row->addStretch();
            window.resize(HomeSidebar::kWidth, 860);
            window.show();
        }
    };

private Q_SLOTS:
    // Qt Test calls this before each test function and, where there is a data table, before each
    // of its rows. Chats stored in one row are therefore not seen by the next.
    void init() {
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
        // Drops the chats the test server starts with, so that the tests see only conversations
        // they add themselves.
        fx->server().seed().chat.chats.clear();
        Services& s = fx->services();
        list = std::make_unique<ChatListProvider>(s.authController(), s.chatRepository(), s.selkaRepository(),
                                                  s.localChatStore());
    }
    void cleanup() {
        // The provider goes first because it was built from the fixture's services.
        list.reset();
        fx.reset();
        // The theme outlives a single test; without this the dark row of screenshots would colour
        // whatever runs after it.
        painttest::useTheme(Brightness::Light);
    }

    // Each row gives a user and the labels expected in the three sections, in order. The last
    // column is the fold state: rows with one to three entries in total expect open sections, rows
    // with five or more expect folded ones.
    void navigationFollowsRights_data() {
        QTest::addColumn<DornellUser>("user");
        QTest::addColumn<QStringList>("specifications");
        QTest::addColumn<QStringList>("panels");
        QTest::addColumn<QStringList>("administration");
        QTest::addColumn<bool>("expanded");
        QTest::newRow("no rights") << person({}) << QStringList{u"Nova EF"_qs} << QStringList() << QStringList()
                                   << true;
        QTest::newRow("team manager") << person({u"equipe"_qs}) << QStringList{u"Nova EF"_qs}
                                      << QStringList{u"Visão da equipe"_qs} << QStringList() << true;
        // The right to offboard is enough to show the people panel, without the separate right
        // that the next row uses for the same entry.
        QTest::newRow("offboarding grants people")
            << person({u"desligamento"_qs, u"approvals"_qs}) << QStringList{u"Nova EF"_qs, u"Aprovar EFs"_qs}
            << QStringList{u"Gente & Gestão"_qs} << QStringList() << true;
        QTest::newRow("four departments") << person({u"suggestions"_qs, u"avisos"_qs, u"machines"_qs, u"gente-gestao"_qs})
                                          << QStringList{u"Nova EF"_qs, u"EFs recebidas"_qs}
                                          << QStringList{u"Avisos"_qs, u"Máquinas"_qs, u"Gente & Gestão"_qs}
                                          << QStringList() << false;
        // The administrator flag brings nine entries with no single right given, 3 + 4 + 2. The
        // team view is not among them; the next row shows that it still needs its own right and
        // then stands third among the panels.
        QTest::newRow("administrator without team")
            << person({}, true)
            << QStringList{u"Nova EF"_qs, u"Aprovar EFs"_qs, u"EFs recebidas"_qs}
            << QStringList{u"Avisos"_qs, u"Máquinas"_qs, u"Gente & Gestão"_qs, u"Dashboard"_qs}
            << QStringList{u"Permissões"_qs, u"Aprovadores por área"_qs} << false;
        QTest::newRow("administrator with team")
            << person({u"equipe"_qs}, true)
            << QStringList{u"Nova EF"_qs, u"Aprovar EFs"_qs, u"EFs recebidas"_qs}
            << QStringList{u"Avisos"_qs, u"Máquinas"_qs, u"Visão da equipe"_qs, u"Gente & Gestão"_qs, u"Dashboard"_qs}
            << QStringList{u"Permissões"_qs, u"Aprovadores por área"_qs} << false;
    }
    void navigationFollowsRights() {
        QFETCH(DornellUser, user);
        QFETCH(QStringList, specifications);
        QFETCH(QStringList, panels);
        QFETCH(QStringList, administration);
        QFETCH(bool, expanded);
        Stage stage(user, sources());
        const QList<DornellSidebarSection*> sections = stage.sidebar->sections();
        // The three sections exist for each user, even when some are empty, so the indexes below
        // are fixed.
        QCOMPARE(sections.size(), 3);
        QCOMPARE(sections[0]->title(), u"Especificações Funcionais"_qs);
        QCOMPARE(sections[1]->title(), u"Painéis"_qs);
        QCOMPARE(sections[2]->title(), u"Administração"_qs);
        QCOMPARE(labelsOf(sections[0]), specifications);
        QCOMPARE(labelsOf(sections[1]), panels);
        QCOMPARE(labelsOf(sections[2]), administration);
        for (DornellSidebarSection* s : sections) {
            // The fold state is shared: one expected value holds for the three sections, empty
            // ones included.
            QCOMPARE(s->isExpanded(), expanded);
            // A section with nothing to show takes no room, title included.
            if (s->items().isEmpty()) QCOMPARE(s->sizeHint().height(), 0);
        }
    }

    // The ten rows match the ten entries that an administrator with the team right sees. Two of
    // them use the keyboard path instead of the mouse.
    void entriesReportWhereToGo_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("location");  // empty: the specification dialog
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("Nova EF") << u"Nova EF"_qs << QString() << false;
        QTest::newRow("Aprovar EFs") << u"Aprovar EFs"_qs << u"/approvals"_qs << false;
        QTest::newRow("EFs recebidas") << u"EFs recebidas"_qs << u"/suggestions"_qs << false;
        QTest::newRow("Avisos") << u"Avisos"_qs << u"/avisos"_qs << false;
        QTest::newRow("Máquinas") << u"Máquinas"_qs << u"/machines"_qs << true;
        QTest::newRow("Visão da equipe") << u"Visão da equipe"_qs << u"/equipe"_qs << false;
        QTest::newRow("Gente & Gestão") << u"Gente & Gestão"_qs << u"/gente-gestao"_qs << false;
        QTest::newRow("Dashboard") << u"Dashboard"_qs << u"/dashboard"_qs << false;
        QTest::newRow("Permissões") << u"Permissões"_qs << u"/permissions"_qs << false;
        QTest::newRow("Aprovadores por área") << u"Aprovadores por área"_qs << u"/approvers-config"_qs << true;
    }
    void entriesReportWhereToGo() {
        QFETCH(QString, label);
        QFETCH(QString, location);
        QFETCH(bool, keyboard);
        Stage stage(person({u"equipe"_qs}, true), sources());
        // Key presses and Tab need an active window to move the focus.
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        // This user has so many entries that the sections start folded. They are opened first, so
        // that the entry can be clicked or reached with Tab.
        for (DornellSidebarSection* s : stage.sidebar->sections())
            if (!s->isExpanded()) QTest::mouseClick(s->header(), Qt::LeftButton);
        DornellSidebarItem* item = stage.sidebar->item(label);
        QVERIFY(item);
        QSignalSpy went(stage.sidebar, &HomeSidebar::navigateRequested);
        QSignalSpy dialog(stage.sidebar, &HomeSidebar::newSuggestionRequested);
        if (keyboard) {
            QVERIFY(uichecks::tabTo(&stage.window, item, 40));
            QTest::keyClick(item, Qt::Key_Return);
        } else {
            QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
        }
        // The two counts are added on purpose: an entry that both navigated and asked for the
        // dialog would give 2 and fail.
        QTRY_COMPARE(went.size() + dialog.size(), 1);
        // With a sum of 1, no dialog request means exactly one navigation, so reading went[0]
        // below is within range.
        if (location.isEmpty()) QCOMPARE(dialog.size(), 1);
        else QCOMPARE(went[0][0].toString(), location);
    }

    // A click on the mural sets a shared flag and never clears it, unlike a toggle. Opening also
    // leaves the unread count alone: it stays at 4 until someone sets another.
    void muralOnlyOpens() {
        Stage stage(person({}), sources());
        DornellSidebarItem* mural = stage.sidebar->item(u"Mural de avisos"_qs);
        QVERIFY(mural);
        QCOMPARE(mural->toolTip(), u"Avisos vigentes para você"_qs);
        stage.sidebar->setUnreadAnnouncements(4);
        QCOMPARE(mural->badgeCount(), 4);
        QSignalSpy changes(&fx->services().notificationsOpen(), &SharedFlag::changed);
        QTest::mouseClick(mural, Qt::LeftButton, {}, mural->rect().center());
        QTest::mouseClick(mural, Qt::LeftButton, {}, mural->rect().center());
        QVERIFY(fx->services().notificationsOpen().value());
        // Two clicks, one change: the second sets a value that is already true. A toggle would
        // give two changes and end at false.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(mural->badgeCount(), 4);
    }

    // Covers the three cases that matter for the badge: the right with folded sections, the right
    // with open sections, and no right at all.
    void pendingCountOnlyForApprovers_data() {
        QTest::addColumn<DornellUser>("user");
        QTest::addColumn<int>("shown");
        QTest::newRow("administrator, collapsed") << person({}, true) << 3;
        QTest::newRow("approver, expanded") << person({u"approvals"_qs}) << 3;
        QTest::newRow("no right") << person({u"suggestions"_qs}) << 0;
    }
    void pendingCountOnlyForApprovers() {
        QFETCH(DornellUser, user);
        QFETCH(int, shown);
        Stage stage(user, sources());
        // The sidebar is given 3 for each user; whether it shows depends on the rights. Without
        // the approval right the count reads 0.
        stage.sidebar->setPendingApprovals(3);
        DornellSidebarSection* first = stage.sidebar->sections()[0];
        QCOMPARE(first->badgeCount(), shown);
        QCOMPARE(stage.sidebar->sections()[1]->badgeCount(), 0);
        // The entry is missing for a user without the right, so the lookup gives null in the third
        // row and the check is passed over.
        if (DornellSidebarItem* approve = stage.sidebar->item(u"Aprovar EFs"_qs)) QCOMPARE(approve->badgeCount(), shown);
        // The header shows it only while folded.
        QCOMPARE(first->header()->badge()->isVisibleTo(first->header()), shown > 0 && !first->isExpanded());
    }

    // Three categories go in and two rows come out. The expected counts, 1 and 3, are tied to the
    // agents on offer and change when one is added to either category.
    void categoriesCountTheCatalogue() {
        Stage stage(person({}), sources(), agents::kSpecialisedCategory);
        const QList<CategoryRow*> rows = stage.sidebar->categoryRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->category(), agents::kOperationsCategory);
        QCOMPARE(rows[0]->count(), 1);
        QCOMPARE(rows[1]->category(), agents::kSpecialisedCategory);
        QCOMPARE(rows[1]->count(), 3);
        QVERIFY(!rows[0]->isSelected());
        QVERIFY(rows[1]->isSelected());
        QSignalSpy chosen(stage.sidebar, &HomeSidebar::categorySelected);
        QTest::mouseClick(rows[0], Qt::LeftButton, {}, rows[0]->rect().center());
        // One click gives one signal, and its argument is the category key rather than the row
        // number.
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0].toString(), agents::kOperationsCategory);
    }

    // Follows one conversation from the local store through unfolding, opening and folding. The
    // sign-in comes first because the store files chats under the person's email, which must match
    // the one the sidebar looks up.
    void recentConversationsUnfoldAndFoldAway() {
        QVERIFY(fx->signIn());
        const QString email = fx->auth().state().user->email;
        fx->services().localChatStore().append(agents::kTuli, u"chat_7"_qs, ChatRole::user, u"Férias"_qs, email);
        Stage stage(person({}), sources());
        QCOMPARE(stage.sidebar->shownUser().email, email);  // the signed-in person wins over the parameter
        RecentChatsToggle* toggle = stage.sidebar->recentToggle();
        // The panel is not merely hidden while folded: it does not exist until the toggle is used.
        QVERIFY(!stage.sidebar->recentPanel());
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        QVERIFY(uichecks::tabTo(&stage.window, toggle, 40));
        QTest::keyClick(toggle, Qt::Key_Return);
        QTRY_VERIFY(stage.sidebar->recentPanel());
        QCOMPARE(toggle->chevronTurns(), 0.5);
        RecentChatsPanel* panel = stage.sidebar->recentPanel();
        // The rows come after the panel, once its list has loaded, hence the wait.
        QTRY_COMPARE(panel->rows().size(), 1);
        QSignalSpy opened(stage.sidebar, &HomeSidebar::chatOpenRequested);
        RecentChatRow* row = panel->rows()[0];
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, row->height() / 2));
        QCOMPARE(opened.size(), 1);
        // The location joins the agent key and the chat id passed to the store above.
        QCOMPARE(opened[0][0].toString(), u"/agent/tuli-v2?chat=chat_7"_qs);

        QTest::mouseClick(toggle, Qt::LeftButton);
        QTRY_VERIFY(!stage.sidebar->recentPanel());
        QCOMPARE(toggle->chevronTurns(), 0.0);
        // The panel watches the list while it exists. Zero watchers shows that folding gave the
        // watch back, so the list is not held for a panel that has gone.
        QCOMPARE(list->watchers(email), 0);
    }

    // The pictures a sidebar draws go with it: sidebars built, painted and
    // dropped again and again (each visit of the home screen builds one)
    // leave the heap where it was (they had left 670 KB over 20 visits in
    // the picture cache, under keys of icon instances long gone).
    void sidebarsBuiltAgainLeaveNothingBehind() {
#ifndef COUNTS_HEAP
        QSKIP("the heap is not counted under a sanitizer");
#else
        const DornellUser admin = person({}, true);
        // One visit: build the sidebar, paint it five times through grab, and destroy it when the
        // lambda returns.
        auto visit = [&] {
            Stage stage(admin, sources());
            for (int i = 0; i < 5; ++i) (void)stage.window.grab();
        };
        // Objects released with deleteLater wait for the event loop, which does not run here.
        // Sending those events by hand keeps them from being counted as memory still held.
        auto settled = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
        // Caches and other things made once fill up here, before counting starts, so only growth
        // from repeated visits is measured.
        for (int i = 0; i < 3; ++i) visit();
        heappeak::inUse = 0;
        heappeak::counting = true;
        for (int i = 0; i < 20; ++i) {
            visit();
            settled();
        }
        heappeak::counting = false;
        // 64 KB over 20 visits allows about 3.2 KB a visit, room for small noise but not for
        // pictures that stay behind each time.
        QVERIFY2(heappeak::inUse < 64 * 1024, qPrintable(QString::number(heappeak::inUse / 1024) + " KB kept"));
#endif
    }

    void signOutLeavesForTheLogin() {
        QVERIFY(fx->signIn());
        Stage stage(person({}), sources());
        UserCard* card = stage.sidebar->userCard();
        // The card shows the signed-in person's name, not that of the user handed to the Stage.
        QCOMPARE(card->nameLine(), fx->auth().state().user->name);
        QCOMPARE(card->signOutButton()->toolTip(), u"Sair"_qs);
        QSignalSpy went(stage.sidebar, &HomeSidebar::navigateRequested);
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        QVERIFY(uichecks::tabTo(&stage.window, card->signOutButton(), 60));
        QTest::keyClick(card->signOutButton(), Qt::Key_Return);
        // The sign-out runs through the event loop, so the request to leave comes some time after
        // the key press.
        QTRY_COMPARE(went.size(), 1);
        QCOMPARE(went[0][0].toString(), u"/login"_qs);
        QVERIFY(!fx->auth().state().signedIn());
    }

    // Nobody signs in here, so the card shows the user passed in. An empty department gives an
    // empty line, not a placeholder text.
    void userCardWithoutDepartment() {
        Stage stage(person({}, false, QString()), sources());
        UserCard* card = stage.sidebar->userCard();
        QCOMPARE(card->initials(), u"AS"_qs);
        QCOMPARE(card->departmentLine(), QString());
    }

    void screenshots_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    // Pictures for people to look at: nothing compares them here. The theme is set before the
    // Stage, so the sidebar is built and painted in it.
    void screenshots() {
        QFETCH(Brightness, brightness);
        painttest::useTheme(brightness);
        QVERIFY(fx->signIn());
        const QString email = fx->auth().state().user->email;
        fx->services().localChatStore().append(agents::kTuli, u"chat_7"_qs, ChatRole::user,
                                               u"Quantos dias de férias eu tenho?"_qs, email);
        fx->services().localChatStore().append(agents::kZarvo, u"chat_9"_qs, ChatRole::user,
                                               u"Impressora do terceiro andar sem rede"_qs, email);
        Stage stage(person({}), sources(), agents::kOperationsCategory);
        stage.sidebar->setUnreadAnnouncements(2);
        stage.sidebar->setPendingApprovals(5);
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        QTest::mouseClick(stage.sidebar->recentToggle(), Qt::LeftButton);
        // Waits for both local chats to be listed. The pointer is tested first because the panel
        // may not exist yet.
        QTRY_VERIFY(stage.sidebar->recentPanel() && stage.sidebar->recentPanel()->rows().size() == 2);
        // Moves the keyboard focus to the mural entry, so the picture is taken with the focus
        // there.
        QVERIFY(uichecks::tabTo(&stage.window, stage.sidebar->item(u"Mural de avisos"_qs), 40));
        QTest::qWait(50);
        painttest::shoot(&stage.window, QStringLiteral("home_sidebar_%1").arg(painttest::themeName(brightness)));
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it, as the
// next line does.
QTEST_MAIN(TestHomeSidebar)
#include "tst_home_sidebar.moc"
