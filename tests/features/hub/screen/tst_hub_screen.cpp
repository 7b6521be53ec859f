/*
 * Drives the home screen against an in-process server: a test adjusts the server's seed or
 * scripts, signs somebody in, builds a HubScreen and works it with clicks and keys. Results are
 * read both from the widgets and from the state in Services, which outlives a screen and lets a
 * second one take over where the first stopped. The order matters: seed changes that the first
 * load must see come before signIn(), and the screen goes before the fixture whose services it
 * uses. Checks that depend on the server or an animation poll with QTRY, while plain QCOMPARE and
 * QVERIFY demand that the change is already there.
 */
#include "app/startup.h"
#include "core/auth/auth_controller.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/keyboard_and_text_checks.h"
#include "design_system/molecules/dornell_sidebar_item.h"
#include "design_system/molecules/snack_bar.h"
#include "features/agents/all_agents_provider.h"
#include "features/agents/custom_bots_notifier.h"
#include "features/chat_atendimento/views/chat_atendimento_panel.h"
#include "features/avisos/views/announcement_card.h"
#include "features/avisos/state/announcement_list.h"
#include "features/bolinha/state/bolinha_opener.h"
#include "features/hub/views/agent_card.h"
#include "features/hub/views/chat_apontamento_fab.h"
#include "features/hub/views/home_sidebar.h"
#include "features/hub/state/hub_catalog.h"
#include "features/hub/screen/hub_screen.h"
#include "features/hub/state/hub_state.h"
#include "features/hub/views/hub_views.h"
#include "features/avisos/views/mural_overlay.h"
#include "support/animation_scale.h"
#include "support/async_test.h"
#include "support/card_column_check.h"
#include "widgets/lazy_card_column.h"
#include "support/signed_in_fixture.h"
#include "widgets/paint_test_helpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const QString kBeatriz = QStringLiteral("beatriz.fonseca@grupodornell.com.br");  // no rights, Financeiro
const QString kThiago = QStringLiteral("thiago.albuquerque@grupodornell.com.br");  // help-desk analyst

// Keeps the order of the cards, so comparisons against it check the sequence in the grid as well
// as its contents.
QStringList idsOf(const QList<AgentCard*>& cards) {
    QStringList out;
    for (AgentCard* c : cards) out << c->agent().id;
    return out;
}

}  // namespace

// Every test function and data row works on its own fixture, so server seed, scripts and signed-in
// person never leak into the next. Screens are locals of the test and are gone by the time
// cleanup() drops the fixture.
class TestHubScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;

    // Signs `email` in, with only the custom bots named (all of the seed when empty).
    void signIn(const QString& email = SignedInFixture::kAdmin, std::optional<QStringList> bots = QStringList()) {
        // There are three cases: std::nullopt leaves the seed's bots alone, a list with names
        // keeps just those, and an empty list, the default, removes all custom bots so that only
        // the built-in assistants remain.
        if (bots && !bots->isEmpty()) {
            QList<DevBot> keep;
            // The seed's order is kept whatever the order of the names, and a name that matches no
            // bot is ignored.
            for (const DevBot& b : fx->server().seed().agents.bots)
                if (bots->contains(b.id)) keep << b;
            fx->server().seed().agents.bots = keep;
        } else if (bots) {
            fx->server().seed().agents.bots.clear();
        }
        // Signing in comes last so that whatever is loaded from here on sees the reduced list.
        QVERIFY(fx->signIn(email));
    }

    // The screen at a size, shown, with the catalogue and the list settled.
    std::unique_ptr<HubScreen> hubAt(QSize size, std::optional<HubScreenDeps> given = std::nullopt) {
        // Passing dependencies lets a test replace one of them, as the detach test does with the
        // ball opener. Otherwise they come from the fixture's services.
        auto hub = std::make_unique<HubScreen>(given ? *given : hubScreenDeps(fx->services()));
        hub->resize(size);
        hub->show();
        // One round of the event loop handles the pending show and layout events before a test
        // reads any geometry.
        QCoreApplication::processEvents();
        return hub;
    }

    Services& s() { return fx->services(); }

    // Any status other than Loading ends the wait, so a caller that needs a particular outcome
    // must check it itself.
    void waitForAnnouncements() {
        QTRY_VERIFY(s().announcements().state().status != AnnouncementList::Status::Loading);
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
    }
    // The theme belongs to the whole process and not to the fixture, so a test that switched to
    // dark must not leave it that way for the next one.
    void cleanup() {
        fx.reset();
        painttest::useTheme(Brightness::Light);
    }

    // The same screen is followed through three stages: nothing while signed out, progress while
    // the login is under way, and the hub afterwards. The grid does not exist before the last
    // stage.
    void showsProgressWhileSigningInAndNothingSignedOut() {
        HubScreen hub(hubScreenDeps(s()));
        hub.resize(1280, 800);
        hub.show();
        QCOMPARE(hub.shows(), HubScreen::Shows::Nothing);
        QVERIFY(!hub.grid());
        // Holding the login answer back for 300 ms leaves time to observe the progress stage,
        // which a quick answer could skip between two polls.
        fx->server().script("POST", QStringLiteral("/api/auth/login"), DevScript{.delay = std::chrono::milliseconds(300)});
        // The dialog's answer has to be arranged before signIn() starts, since that call needs it.
        fx->answerDialogAs(SignedInFixture::kAdmin);
        // The task runs as far as its first suspension and is then held, so the screen can be
        // looked at mid-way. runTask() later waits for the rest.
        auto signing = s().authController().signIn(nullptr);
        QTRY_COMPARE(hub.shows(), HubScreen::Shows::Progress);
        runTask(std::move(signing));
        QTRY_COMPARE(hub.shows(), HubScreen::Shows::Hub);
        QVERIFY(hub.grid());
    }

    // The limit is exclusive: 900 has no sidebar and 901 does. The row for the window's minimum
    // size makes sure that a main window at its smallest still has one.
    void sidebarOnlyWiderThan900_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sidebar");
        QTest::newRow("900") << 900 << false;
        QTest::newRow("901") << 901 << true;
        QTest::newRow("window minimum") << kMainWindowMinimumSize.width() << true;
        QTest::newRow("1280") << 1280 << true;
    }
    void sidebarOnlyWiderThan900() {
        QFETCH(int, width);
        QFETCH(bool, sidebar);
        signIn();
        auto hub = hubAt(QSize(width, 800));
        QCOMPARE(hub->sidebar() != nullptr, sidebar);
        const int left = sidebar ? HomeSidebar::kWidth : 0;
        // The scroll area begins where the sidebar ends, or at 0 without one, so no gap is left
        // when the sidebar is missing.
        QCOMPARE(hub->scrollArea()->mapTo(hub.get(), QPoint(0, 0)).x(), left);
        if (sidebar) QCOMPARE(hub->sidebar()->height(), hub->content()->height());
        // Crossing the line either way follows it.
        hub->resize(sidebar ? 900 : 901, 800);
        // Each row crosses the limit once, from 901 and above down to 900 or from 900 up to 901,
        // so both directions are covered.
        QTRY_COMPARE(hub->sidebar() != nullptr, !sidebar);
    }

    // Below 460 the mural takes the full width, and from 460 on it is 400 wide: a window of 459
    // gives 459, one of 460 gives 400.
    void muralWidthFollowsTheWindow_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("mural");
        QTest::newRow("459") << 459 << 459;
        QTest::newRow("460") << 460 << 400;
        QTest::newRow("1280") << 1280 << 400;
    }
    void muralWidthFollowsTheWindow() {
        QFETCH(int, width);
        QFETCH(int, mural);
        signIn();
        auto hub = hubAt(QSize(width, 700));
        // Setting the shared flag is enough to open the mural, and the screen reacts within the
        // call, which is why the next check does not poll.
        s().notificationsOpen().set(true);
        QVERIFY(hub->mural());
        QCOMPARE(hub->mural()->width(), mural);
        // QRect::right() is left + width - 1, so a mural flush with the edge of a content 1280
        // wide ends at 1279.
        QCOMPARE(hub->mural()->geometry().right(), hub->content()->width() - 1);
        QCOMPARE(hub->mural()->height(), hub->content()->height());
        QVERIFY(hub->scrim()->isVisible());
        QCOMPARE(hub->scrim()->geometry(), hub->content()->rect());
    }

    // "Personalizados" is offered only when the catalogue holds a custom bot, while the other
    // categories come from the built-in assistants.
    void chipsFollowTheCatalogue_data() {
        QTest::addColumn<QStringList>("bots");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("built-in only") << QStringList()
                                       << QStringList{u"Todos"_qs, u"Operações"_qs, u"Especializados"_qs};
        QTest::newRow("one custom bot")
            << QStringList{u"juridico"_qs}
            << QStringList{u"Todos"_qs, u"Operações"_qs, u"Especializados"_qs, u"Personalizados"_qs};
    }
    void chipsFollowTheCatalogue() {
        QFETCH(QStringList, bots);
        QFETCH(QStringList, chips);
        signIn(SignedInFixture::kAdmin, bots);
        auto hub = hubAt(QSize(1280, 800));
        // Polls because the custom bots may reach the catalogue after the screen has been built.
        QTRY_COMPARE(hub->chips()->texts(), chips);
        QCOMPARE(hub->chips()->chips().first()->isSelected(), true);
        // The sidebar lists the same categories, without "Todos".
        QStringList rows;
        for (CategoryRow* row : hub->sidebar()->categoryRows()) rows << row->category();
        QCOMPARE(rows, chips.mid(1));

        // A chip chooses the category for the grid, the sidebar and whoever comes back.
        QTest::mouseClick(hub->chips()->chips().at(2), Qt::LeftButton);
        // Index 2 is "Especializados" in both rows. The click has to land in the shared filter,
        // since grid and sidebar follow that and not the chip.
        QCOMPARE(s().hubFilter().value(), u"Especializados"_qs);
        QCOMPARE(idsOf(hub->grid()->cards()), (QStringList{u"tuli-v2"_qs, u"quendra"_qs, u"selka"_qs}));
        QVERIFY(hub->chips()->chips().at(2)->isSelected());
        QVERIFY(!hub->chips()->chips().at(0)->isSelected());
    }

    // Category and search apply together; the search is the name and area as
    // typed, lower-cased, never trimmed.
    void searchAndCategory_data() {
        // The blanks show how the searched text is built, with name and area joined by one blank.
        // " " therefore matches every card and "  " none. " tecno" finds zarvo because its area
        // begins that way, but "tecno " does not because no blank follows.
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{u"zarvo"_qs, u"tuli-v2"_qs, u"quendra"_qs, u"selka"_qs};
        QTest::newRow("nothing typed") << u"Todos"_qs << QString() << all;
        QTest::newRow("tecno") << u"Todos"_qs << u"tecno"_qs << QStringList{u"zarvo"_qs};
        QTest::newRow("TECNO") << u"Todos"_qs << u"TECNO"_qs << QStringList{u"zarvo"_qs};
        QTest::newRow("tecno among the specialised") << u"Especializados"_qs << u"tecno"_qs << QStringList();
        QTest::newRow("two blanks") << u"Todos"_qs << u"  "_qs << QStringList();
        QTest::newRow("one blank") << u"Todos"_qs << u" "_qs << all;
        QTest::newRow("the joining blank") << u"Todos"_qs << u" tecno"_qs << QStringList{u"zarvo"_qs};
        QTest::newRow("untrimmed tecno") << u"Todos"_qs << u"tecno "_qs << QStringList();
        QTest::newRow("category only") << u"Operações"_qs << QString() << QStringList{u"zarvo"_qs};
    }
    void searchAndCategory() {
        QFETCH(QString, category);
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        signIn();
        auto hub = hubAt(QSize(1280, 800));
        // The category is set through the shared state and the search is typed, so both routes
        // into the filter are used together. An empty search sends no keys at all.
        s().hubFilter().set(category);
        QTest::keyClicks(hub->topBar()->searchField(), search);
        QCOMPARE(s().hubSearch().value(), search);
        QCOMPARE(idsOf(hub->grid()->cards()), shown);
    }

    // Without rights two of the four built-in cards are locked; an administrator has none locked.
    void accessPerCard_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QStringList>("locked");
        QTest::newRow("no rights") << kBeatriz << QStringList{u"quendra"_qs, u"selka"_qs};
        QTest::newRow("administrator") << SignedInFixture::kAdmin << QStringList();
    }
    void accessPerCard() {
        QFETCH(QString, email);
        QFETCH(QStringList, locked);
        signIn(email);
        auto hub = hubAt(QSize(1280, 800));
        // The spy has to exist before the first click, because it records only what is emitted
        // after its creation.
        QSignalSpy navigations(hub.get(), &HubScreen::navigateRequested);
        for (const QString& id : {u"zarvo"_qs, u"tuli-v2"_qs, u"quendra"_qs, u"selka"_qs}) {
            AgentCard* card = hub->grid()->card(id);
            QVERIFY2(card, qPrintable(id));
            // Every card is clicked, the locked ones included, so that the count below shows which
            // clicks led somewhere.
            QCOMPARE(card->hasAccess(), !locked.contains(id));
            QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        }
        // tuli-v2 carries this label in both rows although both people can open it. The pill on
        // its own is therefore no sign that a card is locked.
        QCOMPARE(hub->grid()->card(u"tuli-v2"_qs)->pillText(), u"Restrito"_qs);
        if (!locked.isEmpty()) QCOMPARE(hub->grid()->card(u"quendra"_qs)->pillText(), u"Sem acesso"_qs);
        // Only the open cards go anywhere; the locked ones say nothing.
        QCOMPARE(navigations.size(), 4 - locked.size());
        QVERIFY(!hub->snackBar()->isVisible());
    }

    // The card's box in window coordinates is kept for the page to grow
    // from, and the id goes into the location percent-encoded.
    void openingAnAssistant() {
        // The seed's bot is renamed before signing in, and signIn() then keeps it by its new id.
        // The slash, question mark and hash would each change the meaning of a location if left as
        // they are, and the accented letters are not ASCII.
        fx->server().seed().agents.bots.first().id = u"compras/ação?x#1"_qs;
        signIn(SignedInFixture::kAdmin, QStringList{u"compras/ação?x#1"_qs});
        // The screen sits inside a separate window here because the stored box must be relative to
        // the window. The window owns the screen and deletes it at the end of the test.
        QWidget window;
        window.resize(1280, 800);
        auto* hub = new HubScreen(hubScreenDeps(s()), &window);
        hub->setGeometry(0, 0, 1280, 800);
        window.show();
        QTRY_VERIFY(hub->grid()->card(u"compras/ação?x#1"_qs));
        AgentCard* card = hub->grid()->card(u"compras/ação?x#1"_qs);
        QSignalSpy navigations(hub, &HubScreen::navigateRequested);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        QCOMPARE(navigations.size(), 1);
        // Letters outside ASCII are encoded byte by byte from UTF-8: "ç" becomes %C3%A7 and "ã"
        // becomes %C3%A3. The "/" in the id turns into %2F, so it cannot be taken for a further
        // path segment.
        QCOMPARE(navigations.first().first().toString(), u"/agent/compras%2Fa%C3%A7%C3%A3o%3Fx%231"_qs);
        // The resting box is used because the card may be raised while it is pressed.
        // toAlignedRect() rounds outwards to whole pixels, and the corner is then mapped into the
        // window with the size unchanged.
        const QRect box = card->restingBox().toAlignedRect();
        QCOMPARE(s().agentCardRect().value(), std::optional<QRect>(QRect(card->mapTo(&window, box.topLeft()), box.size())));
    }

    // The bell has two effects depending on the mural: the first click only opens it, and the
    // second closes it and marks what was unread.
    void bellOnAnOpenMuralMarksAndCloses() {
        signIn();
        auto hub = hubAt(QSize(1280, 800));
        waitForAnnouncements();
        QCOMPARE(s().announcements().unreadCount(), 3);  // the one scheduled for later does not count
        QVERIFY(hub->topBar()->bellButton()->hasDot());
        QTest::mouseClick(hub->topBar()->bellButton(), Qt::LeftButton);
        QVERIFY(hub->mural());
        // Opening alone must not report anything as seen to the server.
        QVERIFY(fx->server().requestsTo(u"/api/announcements/av-101/visualizado"_qs).isEmpty());

        QTest::mouseClick(hub->topBar()->bellButton(), Qt::LeftButton);
        QVERIFY(!hub->mural());
        QVERIFY(!s().notificationsOpen().value());
        // The local count drops to zero at once, while the requests that tell the server arrive
        // later and are polled for below. Each of the three announcements is reported exactly
        // once.
        QCOMPARE(s().announcements().unreadCount(), 0);
        QVERIFY(!hub->topBar()->bellButton()->hasDot());
        for (const char* id : {"av-101", "av-102", "av-103"})
            QTRY_COMPARE(fx->server().requestsTo(u"/api/announcements/"_qs + QLatin1String(id) + u"/visualizado"_qs).size(), 1);
        // Checked after the other three requests have arrived, so one for av-104 would have had
        // its chance to show up.
        QVERIFY(fx->server().requestsTo(u"/api/announcements/av-104/visualizado"_qs).isEmpty());
    }

    void scrimAndCloseButtonMarkTheSidebarEntryDoesNot_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("scrim") << u"scrim"_qs;
        QTest::newRow("close button") << u"close"_qs;
    }
    // The two ways of closing share one body: both mark everything as seen, whereas the sidebar
    // entry can open the mural but neither closes it nor marks.
    void scrimAndCloseButtonMarkTheSidebarEntryDoesNot() {
        QFETCH(QString, how);
        signIn();
        auto hub = hubAt(QSize(1280, 800));
        waitForAnnouncements();
        QTest::mouseClick(hub->sidebar()->item(u"Mural de avisos"_qs), Qt::LeftButton);
        QVERIFY(hub->mural());
        // QTest delivers the click to the item itself, whatever lies on top of it. That the mural
        // stays shows that the entry does not act as a toggle.
        QTest::mouseClick(hub->sidebar()->item(u"Mural de avisos"_qs), Qt::LeftButton);  // under the scrim: nothing
        QVERIFY(hub->mural());
        QCOMPARE(s().announcements().unreadCount(), 3);
        // The point lies on the part of the scrim left of the mural, which takes the rightmost 400
        // pixels.
        if (how == u"scrim") QTest::mouseClick(hub->scrim(), Qt::LeftButton, {}, QPoint(100, 300));
        else QTest::mouseClick(hub->mural()->closeButton(), Qt::LeftButton);
        QVERIFY(!hub->mural());
        QVERIFY(!hub->scrim()->isVisible());
        QCOMPARE(s().announcements().unreadCount(), 0);
    }

    // Every action of the top bar is reached by Tab, the search first, and pressed by Enter.
    void topBarByKeyboard() {
        signIn();
        auto hub = hubAt(QSize(1280, 800));
        QVERIFY(uichecks::tabTo(hub.get(), hub->topBar()->searchField()));
        QTest::keyClick(hub->topBar()->searchField(), Qt::Key_Tab);
        // The cast gives both sides of QCOMPARE the same type, which its template needs.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(hub->topBar()->themeButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(hub->topBar()->bellButton()));
        QTest::keyClick(hub->topBar()->bellButton(), Qt::Key_Return);
        QTRY_VERIFY(hub->mural());  // Enter presses through a short animated click
        QCOMPARE(hub->topBar()->bellButton()->tip(), u"Mural de avisos"_qs);
        // Closed from its own button, the mural hands the keyboard back to the bell.
        hub->mural()->closeButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(hub->mural()->closeButton(), Qt::Key_Return);
        QTRY_VERIFY(!hub->mural());
        // Closing removes the button that had the focus. Without handing it back, somebody working
        // by keyboard would lose their place.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(hub->topBar()->bellButton()));
    }

    // The mural's cards show only once placed, at any scroll position.
    void noStrayMuralCardAtAnyScrollPosition() {
        signIn(kBeatriz);
        // Thirty entries make a list far longer than the 800 pixels of the screen, so there is
        // something to scroll through. They are added after signing in, which works because the
        // explicit load below fetches the list again.
        for (int i = 0; i < 30; ++i) {
            const QByteArray id = "av-s" + QByteArray::number(i);
            fx->server().seed().announcements.announcements << DevAnnouncementsSeed::make(
                id.constData(), "Aviso", "Texto do aviso que ocupa uma linha ou duas.", " todas ", "2025-04-01T10:00:00Z");
        }
        // load() is called on the concrete notifier, hence the cast. Finishing it before the
        // screen is built gives the mural its full list from the start.
        runTask(static_cast<AdvancedAnnouncementsNotifier&>(s().announcements()).load());
        s().notificationsOpen().set(true);
        auto hub = hubAt(QSize(1280, 800));
        QTRY_VERIFY(hub->mural() && hub->mural()->shownIds().size() > 20);
        auto* column = hub->mural()->findChild<LazyCardColumn*>();
        QVERIFY(column);
        // The helper scrolls the column and returns a description of what it found; an empty text
        // means no stray card.
        const QString problems = card_column_check::strayCardsWhileScrolling(column);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // Takes one open mural through failure, content and emptiness, and checks that a failed load
    // and an empty list give different messages.
    void muralStates() {
        // Scripted before signing in so that the first load already meets the 503.
        fx->server().script("GET", u"/api/announcements"_qs, DevScript{.status = 503, .detail = u"fora"_qs});
        signIn(kBeatriz);
        s().notificationsOpen().set(true);
        auto hub = hubAt(QSize(1280, 800));
        QTRY_COMPARE(hub->mural()->message(), MuralOverlay::kSyncFailed);
        QVERIFY(!hub->topBar()->bellButton()->hasDot());
        fx->server().clearScripts();
        fx->server().seed().announcements.announcements
            << DevAnnouncementsSeed::make("av-200", "<b>Recesso</b>", "Datas <i>do</i> recesso.", " todas ", "2025-04-01T10:00:00Z");
        // The script has been cleared and the new entry added, so this load succeeds and replaces
        // the failure message. The audience " todas " has blanks around it and must still count as
        // everybody.
        runTask(static_cast<AdvancedAnnouncementsNotifier&>(s().announcements()).load());
        // Due and for everybody, newest first; the card shows the texts as written.
        QTRY_COMPARE(hub->mural()->shownIds(), (QStringList{u"av-200"_qs, u"av-101"_qs}));
        const auto cards = hub->mural()->findChildren<AnnouncementCard*>();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.first()->titleText(), u"<b>Recesso</b>"_qs);
        QCOMPARE(cards.first()->bodyText(), u"Datas <i>do</i> recesso."_qs);
        // The markup in title and text must appear as typed characters. A label left to detect
        // rich text would turn "<b>" into bold.
        for (QLabel* label : cards.first()->findChildren<QLabel*>()) QVERIFY(uichecks::showsLiterally(label));
        QVERIFY(hub->topBar()->bellButton()->hasDot());
        fx->server().seed().announcements.announcements.clear();
        runTask(static_cast<AdvancedAnnouncementsNotifier&>(s().announcements()).load());
        QTRY_COMPARE(hub->mural()->message(), MuralOverlay::kEmpty);
    }

    // The chat button's action closes the mural unmarked and docks the
    // panel; the button itself stays out of the way while either is open.
    void chatButtonAndTheMural() {
        signIn(kThiago);
        auto hub = hubAt(QSize(1280, 800));
        waitForAnnouncements();
        QVERIFY(hub->chatButton());
        // Whether the button appears depends on the probe's first result, so the test waits until
        // there is one.
        QTRY_VERIFY(s().bolinhaViva().value().has_value());
        QVERIFY(hub->chatButton()->isShown());
        // ballRect() is in the button's own coordinates; adding the button's position puts it in
        // those of the content. The extra 1 below makes up for right() and bottom() naming the
        // last pixel inside the rectangle.
        const QRect ball = hub->chatButton()->ballRect().translated(hub->chatButton()->pos());
        QCOMPARE(hub->content()->width() - ball.right() - 1, HubScreen::kFabGap);
        QCOMPARE(hub->content()->height() - ball.bottom() - 1, HubScreen::kFabGap);

        s().notificationsOpen().set(true);
        QVERIFY(!hub->chatButton()->isShown());
        // Remembered before the chat opens, and required to be above zero, because otherwise
        // "unchanged" would prove nothing.
        const int unread = s().announcements().unreadCount();
        QVERIFY(unread > 0);
        // Called directly because the button is hidden while the mural is open and cannot be
        // clicked.
        hub->openServiceChat();
        QVERIFY(!hub->mural());
        QCOMPARE(s().announcements().unreadCount(), unread);
        QVERIFY(hub->dockedPanel());
        QCOMPARE(hub->dockedPanel()->title(), u"Atendimento"_qs);
        QCOMPARE(hub->dockedPanel()->width(), HubScreen::kPanelWidth);
        QCOMPARE(hub->dockedPanel()->geometry().right(), hub->content()->width() - 1);
        QCOMPARE(hub->dockedPanel()->closeButton()->tip(), ChatAtendimentoPanel::kCloseTip);
        QCOMPARE(hub->dockedPanel()->detachButton()->tip(), ChatAtendimentoPanel::kDetachTip);
        QVERIFY(!hub->chatButton()->isShown());
        QVERIFY(!hub->scrim()->isVisible());

        // Escape on the panel closes it and also clears the shared flag, so a screen built later
        // would not open the panel again.
        QTest::keyClick(hub->dockedPanel(), Qt::Key_Escape);
        QVERIFY(!hub->dockedPanel());
        QVERIFY(!s().serviceChatOpen().value());
        QVERIFY(hub->chatButton()->isShown());
        // The keyboard goes on from the button that docked the panel.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(hub->chatButton()));
        // Aims at the ball itself and not at the centre of the widget around it.
        QTest::mouseClick(hub->chatButton(), Qt::LeftButton, {}, hub->chatButton()->ballRect().center());
        QVERIFY(hub->dockedPanel());
    }

    // The probe is counted by its watchers: a visible screen adds one even for a person without
    // the chat button, hiding or destroying it takes it away, and at zero the probing stops.
    void noChatButtonWithoutTheRightButTheProbeRuns() {
        signIn(kBeatriz);
        auto hub = hubAt(QSize(1280, 800));
        QVERIFY(!hub->chatButton());
        QCOMPARE(s().bolinhaViva().watchers(), 1);
        QVERIFY(s().bolinhaViva().probing());
        hub->hide();
        QCOMPARE(s().bolinhaViva().watchers(), 0);
        hub->show();
        QCOMPARE(s().bolinhaViva().watchers(), 1);
        hub.reset();
        QCOMPARE(s().bolinhaViva().watchers(), 0);
        QVERIFY(!s().bolinhaViva().probing());
    }

    // Each row gives the opener's result, the message expected and whether the panel closes. Only
    // a failure leaves the panel docked, with the opener's reason added to the message; a plain
    // success says nothing.
    void detachingShowsWhatHappened_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closed");
        QTest::newRow("already open") << int(ResultadoBolinha::jaEstavaAberta) << HubScreen::kAlreadyOpen << true;
        QTest::newRow("opened") << int(ResultadoBolinha::aberta) << QString() << true;
        QTest::newRow("failed") << int(ResultadoBolinha::falhou)
                                << HubScreen::kBallOpenFailed + u"bloqueado"_qs << false;
    }
    void detachingShowsWhatHappened() {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, closed);
        signIn(kThiago);
        HubScreenDeps deps = hubScreenDeps(s());
        std::optional<QPointF> asked;
        int calls = 0;
        // Replaces the real opener with one that records its argument and finishes without
        // suspending, so no other window is started. The error text is filled in only for a
        // failure, as the expected message needs it.
        deps.abrirBolinha = [&, status](std::optional<QPointF> at) -> QCoro::Task<BallOpening> {
            asked = at;
            ++calls;
            BallOpening r;
            r.status = ResultadoBolinha(status);
            if (r.status == ResultadoBolinha::falhou) r.erro = u"bloqueado"_qs;
            co_return r;
        };
        auto hub = hubAt(QSize(1280, 800), deps);
        s().serviceChatOpen().set(true);
        QTest::mouseClick(hub->dockedPanel()->detachButton(), Qt::LeftButton);
        QTRY_COMPARE(calls, 1);
        QTRY_COMPARE(hub->dockedPanel() == nullptr, closed);
        // The shared flag has to agree with the panel: still true after a failure, false once the
        // ball has taken over.
        QCOMPARE(s().serviceChatOpen().value(), !closed);
        QCOMPARE(hub->snackBar()->isVisible(), !message.isEmpty());
        if (!message.isEmpty()) QCOMPARE(hub->snackBar()->text(), message);
        QCOMPARE(hub->snackBar()->isError(), status == int(ResultadoBolinha::falhou));
        QVERIFY(asked.has_value());  // the chat button's place on the screen
    }

    // An answer that is still on its way when the person signs out must not fill the list that the
    // next person will see.
    void lateAnnouncementsAfterSignOutAreDropped() {
        signIn();
        // The 400 ms leave room to sign out between the request and its answer.
        fx->server().script("GET", u"/api/announcements"_qs, DevScript{.delay = std::chrono::milliseconds(400)});
        QSignalSpy answered(&fx->server(), &DevServer::requestAnswered);
        s().announcements().watch();
        // Signing out before the request reached the server would leave nothing in flight and the
        // test would pass without testing anything.
        QTRY_VERIFY(!fx->server().requestsTo(u"/api/announcements"_qs).isEmpty());
        runTask(s().authController().signOut());
        QTRY_VERIFY(std::any_of(answered.cbegin(), answered.cend(), [](const QList<QVariant>& a) {
            return a.at(1).toString() == u"/api/announcements"_qs;
        }));
        // The server has answered, but the client still needs a moment to receive it. That nothing
        // happens cannot be polled for, so a short fixed wait stands before the checks.
        QTest::qWait(50);
        QCOMPARE(s().announcements().state().status, AnnouncementList::Status::Loading);
        QVERIFY(s().announcements().state().avisos.isEmpty());
        QVERIFY(!static_cast<AdvancedAnnouncementsNotifier&>(s().announcements()).polling());

        // The next person starts from nothing and gets their own list.
        fx->server().clearScripts();
        QVERIFY(fx->signIn(kBeatriz));
        QTRY_COMPARE(s().announcements().state().status, AnnouncementList::Status::Ready);
        // Balances the watch() above; no screen takes part in this test to do it.
        s().announcements().unwatch();
    }

    void comingBackKeepsFilterSearchAndPanels() {
        signIn(kThiago);
        {
            // The inner block destroys the first screen before the second is built, so whatever
            // reappears can only have come from the services.
            auto hub = hubAt(QSize(1280, 800));
            QTest::mouseClick(hub->chips()->chips().at(2), Qt::LeftButton);
            QTest::keyClicks(hub->topBar()->searchField(), u"qu"_qs);
            // Category and text narrow together: of the three specialised assistants only quendra
            // matches "qu".
            QCOMPARE(idsOf(hub->grid()->cards()), QStringList{u"quendra"_qs});
            hub->openServiceChat();
        }
        auto hub = hubAt(QSize(1280, 800));
        QCOMPARE(hub->topBar()->searchField()->text(), u"qu"_qs);
        QVERIFY(hub->chips()->chips().at(2)->isSelected());
        QCOMPARE(idsOf(hub->grid()->cards()), QStringList{u"quendra"_qs});
        QVERIFY(hub->dockedPanel());
        QVERIFY(!hub->chatButton()->isShown());
    }

    // What one person left on the home screen is not what the next finds,
    // whether the screen stayed up through the change or is built anew.
    void theNextPersonStartsClean() {
        // One screen is kept alive through the change of person and another is built afterwards,
        // since the first must clear what it shows while the second must find nothing to restore.
        signIn(kThiago);
        auto kept = hubAt(QSize(1280, 800));
        QTest::mouseClick(kept->chips()->chips().at(2), Qt::LeftButton);
        QTest::keyClicks(kept->topBar()->searchField(), u"qu"_qs);
        kept->openServiceChat();
        // The bell comes after the chat because opening the chat closes the mural; in this order
        // both are open at once.
        kept->bell();
        QVERIFY(kept->mural() && kept->dockedPanel());
        runTask(s().authController().signOut());
        QVERIFY(fx->signIn(kBeatriz));
        // The shared state is checked before a new screen is built, so the reset cannot be that
        // screen's doing.
        QCOMPARE(s().hubSearch().value(), QString());
        QCOMPARE(s().hubFilter().value(), hub::kAllCategories);
        QVERIFY(!s().notificationsOpen().value());
        QVERIFY(!s().serviceChatOpen().value());
        auto fresh = hubAt(QSize(1280, 800));
        for (HubScreen* hub : {kept.get(), fresh.get()}) {
            QCOMPARE(hub->topBar()->searchField()->text(), QString());
            QVERIFY(hub->chips()->chips().at(0)->isSelected());
            QVERIFY(!hub->mural());
            QVERIFY(!hub->scrim()->isVisible());
            QVERIFY(!hub->dockedPanel());
        }
    }

    // Cells fade in once, 60 ms apart, as they come into view.
    void cellsFadeInOnceInTurn() {
        // A scale of 1 lets the fades take real time; the check for an opacity below 1 depends on
        // catching one under way.
        AnimationScaleOverride real(1);
        signIn(SignedInFixture::kAdmin, std::nullopt);
        auto hub = hubAt(QSize(1280, 800));
        QTRY_COMPARE(hub->grid()->cards().size(), 6);
        AgentGrid* grid = hub->grid();
        QVERIFY(grid->cellStarted(0));
        QVERIFY(grid->cellOpacity(0) < 1.0);
        QTRY_COMPARE(grid->cellOpacity(0), 1.0);
        // Cell 5 starts 5 x 60 = 300 ms after cell 0, so it is waited for separately.
        QTRY_COMPARE(grid->cellOpacity(5), 1.0);
        // A filter and back does not play it again.
        s().hubFilter().set(u"Operações"_qs);
        s().hubFilter().set(hub::kAllCategories);
        // Under "Operações" only zarvo remains, so cell 1 has left and come back. It must be fully
        // opaque at once, hence no polling.
        QCOMPARE(grid->cellOpacity(1), 1.0);
    }

    // A risen card's shadow spills past its cell, where the card itself
    // cannot paint: it is drawn under the grid, and goes with the rise.
    void litShadowSpillsPastTheCell() {
        signIn(kThiago, std::nullopt);
        auto hub = hubAt(QSize(1280, 800));
        QTRY_COMPARE(hub->grid()->cards().size(), 5);
        AgentCard* card = hub->grid()->card(u"zarvo"_qs);
        // Waits for the fade to end, since otherwise the colours could change because of it and
        // not because of the shadow.
        QTRY_COMPARE(hub->grid()->cellOpacity(0), 1.0);
        // Just below the cell, in the middle, and just beside it.
        const QRect cell = QRect(card->mapTo(hub.get(), QPoint(0, 0)), card->size());
        const QList<QPoint> outside{{cell.center().x(), cell.bottom() + 4}, {cell.left() - 3, cell.center().y()}};
        // The whole screen is grabbed, because a picture of the card alone would not contain
        // points outside it.
        auto colours = [&] {
            const QImage shot = hub->grab().toImage();
            QList<QColor> out;
            for (const QPoint& at : outside) out << shot.pixelColor(at);
            return out;
        };
        const QList<QColor> resting = colours();
        painttest::enter(card);
        QTRY_COMPARE(card->liftProgress(), 1.0);
        const QList<QColor> lit = colours();
        for (int i = 0; i < outside.size(); ++i)
            QVERIFY2(lit[i] != resting[i], qPrintable(QStringLiteral("no shadow at %1,%2").arg(outside[i].x()).arg(outside[i].y())));
        painttest::leave(card);
        QTRY_COMPARE(card->liftProgress(), 0.0);
        // Exact equality with the first samples shows that nothing of the shadow remains after the
        // card has come down.
        QCOMPARE(colours(), resting);
    }

    // Two themes and two widths give four rows. Both widths are above 900, so the sidebar is in
    // every picture.
    void screenshots_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<int>("width");
        for (Brightness b : {Brightness::Light, Brightness::Dark})
            for (int w : {1280, 960}) {
                const QString name = QString::fromLatin1(painttest::themeName(b)) + u'_' + QString::number(w);
                QTest::newRow(qPrintable(name)) << b << w;
            }
    }
    void screenshots() {
        QFETCH(Brightness, brightness);
        QFETCH(int, width);
        // Set before the screen is built so that it starts out in the right theme.
        painttest::useTheme(brightness);
        signIn(kThiago, std::nullopt);
        auto hub = hubAt(QSize(width, 800));
        waitForAnnouncements();
        QTRY_COMPARE(hub->grid()->cards().size(), 5);  // the restricted bot is not his
        const QString suffix = QString::fromLatin1(painttest::themeName(brightness)) + u'_' + QString::number(width);
        painttest::enter(hub->grid()->card(u"zarvo"_qs));
        painttest::enter(hub->grid()->card(u"quendra"_qs));  // locked: no light
        QCoreApplication::processEvents();
        painttest::shoot(hub.get(), u"hub_"_qs + suffix);
        s().notificationsOpen().set(true);
        // Waits for the list, or the picture could show a mural without cards.
        QTRY_VERIFY(!hub->mural()->shownIds().isEmpty());
        painttest::shoot(hub.get(), u"hub_mural_"_qs + suffix);
        // The flag is cleared first so that the last picture shows the docked panel without the
        // mural over it.
        s().notificationsOpen().set(false);
        s().serviceChatOpen().set(true);
        painttest::shoot(hub.get(), u"hub_atendimento_"_qs + suffix);
    }
};

// The screen is made of widgets, so this main creates a full QApplication.
QTEST_MAIN(TestHubScreen)
#include "tst_hub_screen.moc"
