/*
 * Drives the permissions screen through its widgets against an in-process server, and checks both
 * what is shown and which requests arrived. A test signs in a fixture, `open` puts the screen in a
 * window wired to that fixture, `type` or `typeKeys` enters a query, and `cardOf` waits for a
 * user's card to be built. `DevScript` replies bring the delays and failures. Order matters: seed
 * changes and scripts go in before the action that sends the request they are for, and
 * `clearRequests` runs before the step whose requests are counted. The fixture is declared ahead
 * of the page because the screen keeps pointers into its services.
 */
#include "core/auth/ad_directory_service.h"
#include "core/auth/msal_service.h"
#include "design_system/atoms/chat_icons.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/toggle_switch.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "dev_server.h"
#include "seed_dashboard.h"
#include "features/admin/data/admin_repository.h"
#include "features/admin/state/administrators_provider.h"
#include "features/admin/data/permission_catalogue.h"
#include "features/admin/state/user_search_query.h"
#include "features/admin/screen/admin_cards.h"
#include "features/admin/screen/permissions_screen.h"
#include "features/admin/screen/pieces.h"
#include "features/admin/screen/user_perm_card.h"
#include "core/auth/auth_controller.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"
#include "support/card_column_check.h"
#include "support/open_dialog.h"
#include "widgets/lazy_card_column.h"
#include "widgets/paint_test_helpers.h"
#include "widgets/question_dialog.h"
#include "widgets/tag_chip.h"
#include "widgets/text_entry_dialog.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QtTest>

using namespace std::chrono_literals;
using namespace permissions_screen;

// Lets a scripted reply be a column of test data, which `failedRulesReadBlocksSaving_data` needs
// for `addColumn<DevScript>` and QFETCH. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(DevScript)

namespace {
// Used both to script replies and to count requests, so a path that no longer matches the client's
// would make the "no request" checks pass for nothing.
const QString kUsers = u"/api/dashboard/users"_qs;
const QString kRules = u"/api/config/access-rules"_qs;
// Holds "equipe" in the seed, so this card also shows the refinement rows below that right.
const QString kRafael = u"rafael.tavares@grupodornell.com.br"_qs;
// Holds "equipe-infra" but not "equipe" in the seed, the case of a key kept while its row is
// hidden.
const QString kThiago = u"thiago.albuquerque@grupodornell.com.br"_qs;
// No administrator in the seed: the promotion tests start with her, and the administrators' list
// goes from two rows to three.
const QString kJuliana = u"juliana.ribeiro@grupodornell.com.br"_qs;

// Keeps one open screen and what it depends on. Members are destroyed in reverse order, so the
// window, and the screen with it, goes before the directory service that the screen points to.
struct Page {
    std::unique_ptr<AdDirectoryService> directory;
    std::unique_ptr<QWidget> window;
    // Owned by `window` as its child. A test may delete it by itself, which takes it out of the
    // window, but must not touch this pointer afterwards.
    PermissionsScreen* screen = nullptr;
};

// Fills in the dependencies one by one so that the directory service is the page's own and talks
// to the fixture's server. The two callbacks hold `fx` by reference, so the fixture must outlive
// the page.
std::unique_ptr<Page> open(SignedInFixture& fx) {
    auto page = std::make_unique<Page>();
    AdDirectorySettings settings;
    // Directory calls go to the server's TLS address, which is why the test certificates are added
    // to the settings below.
    settings.baseUrl = fx.server().tlsBaseUrl().toString() + u"/v1.0"_qs;
    settings.timeouts.connect = 2s;
    settings.timeouts.receive = 5s;
    settings.extraCaCertificates = DevServer::testCaCertificates();
    page->directory = std::make_unique<AdDirectoryService>(settings);
    PermissionsScreenDeps deps;
    deps.admin = &fx.services().adminRepository();
    deps.administrators = &fx.services().administrators();
    deps.bots = &fx.services().botRepository();
    deps.directory = page->directory.get();
    deps.query = &fx.services().userSearchQuery();
    deps.acquireToken = [&fx](QWidget* context) { return fx.services().msalService().acquireToken(context); };
    // Read at each call, so it follows the sign-in state of the moment; with nobody signed in the
    // address is empty.
    deps.signedInEmail = [&fx] { return fx.auth().state().user ? fx.auth().state().user->email : QString(); };
    page->window = std::make_unique<QWidget>();
    page->window->resize(1100, 1400);
    // The window takes ownership. No layout holds the screen, so a test that resizes the window
    // must resize the screen too.
    page->screen = new PermissionsScreen(std::move(deps), page->window.get());
    page->screen->resize(1100, 1400);
    // `isVisible` is true only below a shown window, and `shown` and many checks rest on it.
    page->window->show();
    return page;
}

// Types into the field by keys: each keystroke is a query of its own.
void typeKeys(PermissionsScreen* s, const QString& text) {
    // With the old text selected, the first key replaces it instead of adding to it.
    s->searchField()->selectAll();
    QTest::keyClicks(s->searchField(), text);
}

// The whole text as one edit, the way a paste arrives.
void type(PermissionsScreen* s, const QString& text) {
    // QLineEdit emits `textEdited` for the user's edits only, so after `setText` the signal is
    // sent by hand.
    s->searchField()->setText(text);
    Q_EMIT s->searchField()->textEdited(text);
}

// A click on a right's painted switch.
void clickRight(UserPermCard* card, const QString& key) {
    // The switches are painted on the pad and are no widgets of their own, so the click goes to
    // the pad at the centre of the right's rectangle. The card must have its final layout for that
    // rectangle to hold.
    QTest::mouseClick(card->rightsPad(), Qt::LeftButton, {}, card->switchRect(key).center());
}

// Waits up to ten seconds for the card of exactly this address and gives null if none comes. It
// may leave the results scrolled to the end, so a test that cares about the position must set it
// again.
UserPermCard* cardOf(PermissionsScreen* s, const QString& email) {
    UserPermCard* found = nullptr;
    // A timeout leaves `found` empty, which the caller checks.
    static_cast<void>(QTest::qWaitFor([&] {
        // The list is asked for anew at each poll, since cards come and go as the results scroll.
        for (UserPermCard* c : s->userCards())
            if (c->user().email == email) found = c;
        // Cards further down are built as the results scroll near them.
        if (!found) s->results()->verticalScrollBar()->setValue(s->results()->verticalScrollBar()->maximum());
        return found != nullptr;
    }, 10000));
    return found;
}

// Every card of the results, scrolling them to the end to have each built.
QList<UserPermCard*> allCards(PermissionsScreen* s) {
    // Meant for results short enough that all their cards stand at once: in long ones the cards
    // far behind are given back, and the list returned would lack them.
    QScrollBar* bar = s->results()->verticalScrollBar();
    // Until a scroll to the end, with the layout caught up, builds nothing more.
    for (int still = 0; still < 3;) {
        // Three rounds in a row without growth end the loop. With 3 cards at first and 5 users,
        // the rounds may go 3 to 5 (still 0), then 5 to 5 three times (still 1, 2, 3).
        const qsizetype before = s->userCards().size();
        bar->setValue(bar->maximum());
        // Building happens as the event loop turns, so without this wait each round would count
        // the same cards.
        QTest::qWait(1);
        still = s->userCards().size() == before ? still + 1 : 0;
    }
    s->results()->verticalScrollBar()->setValue(0);
    return s->userCards();
}

// Gives the first visible widget of that name, or null. Hidden ones are passed over, since several
// widgets can bear one name and some stay in the tree while hidden.
QWidget* shown(QWidget* root, const QString& name) {
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// Counts what arrived since the last `clearRequests`. The method matters because one path serves
// both, as the rules path does with GET for reading and PUT for saving.
int requestsTo(DevServer& server, const QString& path, const QByteArray& method) {
    int n = 0;
    for (const DevRequest& r : server.requestsTo(path))
        if (r.method == method) ++n;
    return n;
}
}  // namespace

// QtTest runs the private slots, and a slot ending in `_data` gives the rows for the slot of the
// same name. Each test builds its own fixture, so server, seed and sign-in start anew; the theme
// is shared by the whole process and is set again in `init`.
class TestPermissionsScreen : public QObject {
    Q_OBJECT

    static void directions() {
        // The column name must be the variable name the tests give to QFETCH.
        QTest::addColumn<bool>("forward");
        QTest::newRow("Tab") << true;
        QTest::newRow("Shift+Tab") << false;
    }
    // The screen `height` tall in its active window, searching for Rafael.
    static std::unique_ptr<Page> openActive(SignedInFixture& fx, int height) {
        // Gives null if the window does not become active, which callers check before going on.
        // The search is only started here; the caller waits for the card.
        auto page = open(fx);
        page->window->resize(1100, height);
        page->screen->resize(1100, height);
        // Key presses are sent to `QApplication::focusWidget()`, which is null while no window of
        // the application is active.
        QApplication::setActiveWindow(page->window.get());
        if (!QTest::qWaitForWindowActive(page->window.get())) return nullptr;
        type(page->screen, u"rafael"_qs);
        return page;
    }

private Q_SLOTS:
    // Runs before every test and every data row. A dark row may leave the dark theme behind, above
    // all when a failed check returns from it early.
    void init() { painttest::useTheme(Brightness::Light); }

    // One flow through the search states, where later steps rest on earlier ones: the request
    // counts run on from the start, and the screen opened second finds the query the first one
    // left.
    void searchStatesAndHeldQuery() {
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        // The counts below start from here: none for the blanks, one for the domain query, two
        // once "rafael" is asked.
        fx.server().clearRequests();
        auto page = open(fx);
        PermissionsScreen* s = page->screen;
        QVERIFY(shown(s, u"emptySearch"_qs));
        QVERIFY(s->clearButton()->isHidden());

        // Blanks only: no request, the blanks between the quotes.
        typeKeys(s, u"   "_qs);
        QVERIFY(shown(s, u"noResults"_qs));
        // The title quotes the query untrimmed, so the three blanks show between the quotes.
        QCOMPARE(shown(s, u"noResults"_qs)->findChild<QLabel*>(u"messageTitle"_qs)->text(),
                 u"Nenhum colaborador encontrado para \"   \""_qs);
        QCOMPARE(requestsTo(fx.server(), kUsers, "GET"), 0);

        // A domain fragment lists every user of the domain, in order received.
        type(s, u"GRUPODORNELL"_qs);
        // Checked without waiting: the screen must change over in the same call that takes the
        // edit, before any answer.
        QVERIFY(shown(s, u"searching"_qs));
        QVERIFY(cardOf(s, kRafael));
        // The seed's five users all have this domain. The query is in capitals and the addresses
        // are not, so this also checks that case is ignored.
        QCOMPARE(allCards(s).size(), 5);
        QVERIFY(s->clearButton()->isVisible());

        // A replaced query gives up its request; only the last one's cards show.
        DevScript slow;
        // Only the next request is held back; with `times` at 1 the one for "juliana" is answered
        // at once and overtakes it.
        slow.delay = 500ms;
        slow.times = 1;
        fx.server().script("GET", kUsers, slow);
        type(s, u"rafael"_qs);
        // Waits until the slow request has reached the server. Replacing the query sooner could
        // mean that there is no request to give up.
        QTRY_COMPARE(requestsTo(fx.server(), kUsers, "GET"), 2);
        QVERIFY(shown(s, u"searching"_qs));
        type(s, u"juliana"_qs);
        QVERIFY(cardOf(s, kJuliana));
        QCOMPARE(s->userCards().size(), 1);
        // Longer than the 500 ms delay, so a late answer for "rafael" would have had its chance to
        // put a second card in.
        QTest::qWait(600);
        QCOMPARE(s->userCards().size(), 1);
        QCOMPARE(s->userCards().first()->user().email, kJuliana);

        // The held query outlives the screen; the field starts empty.
        page.reset();
        // Same fixture, so the same held query: the new screen searches for "juliana" without a
        // key typed.
        auto again = open(fx);
        QVERIFY(again->screen->searchField()->text().isEmpty());
        QVERIFY(cardOf(again->screen, kJuliana));
        // The button goes by the held query and not by the field, which is empty here.
        QVERIFY(again->screen->clearButton()->isVisible());
        again->screen->clearButton()->click();
        QVERIFY(shown(again->screen, u"emptySearch"_qs));
        // Clearing must empty the query held in the services too, or the next screen opened would
        // search for it again.
        QCOMPARE(fx.services().userSearchQuery().text(), QString());

        // Another person's sign-in clears it.
        fx.services().userSearchQuery().set(u"rafael"_qs);
        // The query is set again first, as the clear button has just emptied it and the check
        // would otherwise prove nothing.
        runTask(fx.auth().signOut());
        QVERIFY(fx.signIn(kRafael));
        QCOMPARE(fx.services().userSearchQuery().text(), QString());
    }

    // The server's own `detail` text has to reach the message, beside the state for a failed
    // search.
    void searchFailureShowsItsText() {
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        fx.server().script("GET", kUsers, DevScript{.status = 500, .detail = u"Banco fora do ar."_qs, .times = 1});
        auto page = open(fx);
        type(page->screen, u"ana"_qs);
        QTRY_VERIFY(shown(page->screen, u"errorSearch"_qs));
        QVERIFY(shown(page->screen, u"errorSearch"_qs)->findChild<QLabel*>(u"messageDetail"_qs)->text().contains(u"Banco fora do ar."_qs));
    }

    // Follows one card's set of rights through toggles, a save and a failed save. Thiago's seed
    // has a key with no row and a refinement without its parent, so it also shows that hidden keys
    // survive editing and saving.
    void rightsSwitchAndSave() {
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        fx.server().seed().findUser(kThiago);
        // Changed before the search, so that the answer already carries the key.
        for (DevUser& u : fx.server().seed().users)
            if (u.email == kThiago) u.permissions << u"bot:antigo"_qs;  // a key the catalogue does not show
        auto page = open(fx);
        type(page->screen, u"thiago"_qs);
        UserPermCard* card = cardOf(page->screen, kThiago);
        QVERIFY(card);
        // "equipe-infra" without "equipe": its row hidden, the key kept.
        QVERIFY(!card->shownKeys().contains(u"equipe-infra"_qs));
        // Both are null until first needed. Once made they stay and are hidden, which is why later
        // checks ask for `isHidden` and not for null.
        QVERIFY(!card->saveButton() && !card->savedMark());

        // "equipe" on shows the refinement already on; Space switches.
        card->focusRight(u"equipe"_qs);
        // The pad takes the key for whichever painted switch has the focus.
        QTest::keyClick(card->rightsPad(), Qt::Key_Space);
        QVERIFY(card->perms().contains(u"equipe"_qs));
        QVERIFY(card->shownKeys().contains(u"equipe-infra"_qs) && card->perms().contains(u"equipe-infra"_qs));
        QVERIFY(card->saveButton()->isVisible());
        // "equipe" off takes the refinement with it, which is a change.
        card->toggle(u"equipe"_qs);
        // Thiago started with "equipe-infra", so losing it leaves the set different from the saved
        // one even though "equipe" itself is back to off.
        QVERIFY(!card->perms().contains(u"equipe-infra"_qs));
        QVERIFY(card->perms().contains(u"bot:antigo"_qs));
        QVERIFY(card->hasChanges());
        // A right on and off again is none.
        card->toggle(u"equipe-infra"_qs);
        // Back to the starting set, but not to its order: "equipe-infra" was taken out and added
        // at the end. No change may be reported, so the comparison must leave order aside.
        QVERIFY(!card->hasChanges());
        QVERIFY(card->saveButton()->isHidden());
        // The same on and off by mouse, through the painted switch instead of `toggle`.
        clickRight(card, u"avisos"_qs);
        clickRight(card, u"avisos"_qs);
        QVERIFY(!card->hasChanges() && card->saveButton()->isHidden());

        clickRight(card, u"avisos"_qs);
        QVERIFY(card->hasChanges());
        card->saveButton()->click();
        QTRY_VERIFY(card->isSaved());
        QVERIFY(card->savedMark()->isVisible() && card->saveButton()->isHidden());
        // The body follows the history of the edits: "bot:antigo" was appended to the seed,
        // "equipe-infra" was removed and added again behind it, and "avisos" came last. The key
        // without a row is sent along, or saving would silently take that right away.
        QCOMPARE(fx.server().requestsTo(u"/api/dashboard/users/"_qs + kThiago + u"/permissions"_qs).last().body,
                 QByteArray(R"({"permissions":["machines","analista","bot:antigo","equipe-infra","avisos"]})"));
        // The first change after a save takes the mark away and brings the button back, as the
        // card now compares with the set just saved.
        card->toggle(u"machines"_qs);
        QVERIFY(!card->isSaved() && card->saveButton()->isVisible());

        // A failed save keeps the edits and the button.
        fx.server().script("PUT", u"/api/dashboard/users/"_qs + kThiago + u"/permissions"_qs,
                           DevScript{.status = 500, .detail = u"falhou"_qs, .times = 1});
        card->saveButton()->click();
        QTRY_VERIFY(page->screen->snackBar()->text().startsWith(u"Erro ao salvar: "_qs));
        // `isSaving` must be false again too, so that the user can try the save once more.
        QVERIFY(card->hasChanges() && card->saveButton()->isVisible() && !card->isSaving());
    }

    // Tab walks from the administrator switch through the rights shown, one
    // painted switch at a time with its focus ring, to the save button, and
    // Shift+Tab walks back.
    void tabWalksTheRights() {
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        auto page = open(fx);
        // Without an active window no widget has the focus and the keys below would go nowhere.
        QApplication::setActiveWindow(page->window.get());
        QVERIFY(QTest::qWaitForWindowActive(page->window.get()));
        type(page->screen, u"rafael"_qs);
        UserPermCard* card = cardOf(page->screen, kRafael);
        QVERIFY(card);
        // A pending change makes the save button visible, which the walk needs as its last stop.
        card->toggle(u"avisos"_qs);
        QVERIFY(card->saveButton()->isVisible());
        // The card grown to hold its footer, as the event loop places it.
        QWidget* pad = card->rightsPad();
        // Showing the footer changes the card's height, and the rectangles and the picture taken
        // below hold only once the pad has its full height.
        QTRY_VERIFY(pad->height() >= pad->heightForWidth(pad->width()));
        card->adminSwitch()->setFocus(Qt::TabFocusReason);
        // The order of the shown keys is the order Tab must follow, hidden refinements left out.
        const QStringList keys = card->shownKeys();
        QVERIFY(keys.contains(u"equipe-infra"_qs));
        for (const QString& key : keys) {
            // Sent to the widget that has the focus at that moment: the administrator switch
            // first, then the pad, which moves the focus on inside itself.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(card->focusedRight(), key);
        }
        // The ring stands around the focused switch's track, in the theme's primary.
        const QRect box = card->switchRect(keys.last());
        const QImage shot = card->rightsPad()->grab().toImage();
        // The track stands centred in the switch's box, so its top lies half the spare height
        // down, and the ring is looked for 3 pixels above that. With a box of 40 and a track of
        // 24, say, that is 8 - 3 = 5 pixels below the top of the box.
        const QPoint onRing(box.center().x(), box.top() + (box.height() - ToggleSwitch::trackHeight) / 2 - 3);
        // Rectangles are in logical pixels and the picture in device pixels, hence the factor.
        const QColor ring = shot.pixelColor(onRing * shot.devicePixelRatio());
        const QColor primary = DornellDesignSystemX::of(card).colors().primary;
        // The differences of the three channels are added up and must stay under 60, which leaves
        // room for blended edges. Channels off by 10, 10 and 15 give 35 and pass.
        QVERIFY2(std::abs(ring.red() - primary.red()) + std::abs(ring.green() - primary.green()) +
                         std::abs(ring.blue() - primary.blue()) < 60,
                 qPrintable(ring.name()));
        // One Tab past the last right must leave the pad instead of going round to the first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), card->saveButton());
        // Backwards from the save button, so the first step must land on the last right and not on
        // the first.
        for (qsizetype i = keys.size() - 1; i >= 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(card->focusedRight(), keys[i]);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), card->adminSwitch());
    }

    // Tab or Shift+Tab into a card's rights, and on through them: the
    // focused switch stands in the results' view, though the card is taller.
    void theFocusedRightStaysInView_data() { directions(); }
    // Runs through the rights in either direction and, after each key, checks that the whole box
    // of the focused switch lies in the results' viewport. The scroll area cannot do this by
    // widget alone, since the switches are painted on one pad.
    void theFocusedRightStaysInView() {
        QFETCH(bool, forward);
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        // Low enough that the card is taller than the view, as is checked below; if the whole card
        // fitted, no scrolling would be tested.
        auto page = openActive(fx, 1000);
        QVERIFY(page);
        UserPermCard* card = cardOf(page->screen, kRafael);
        QVERIFY(card);
        // The change brings the save button, the starting point of the backward row.
        card->toggle(u"avisos"_qs);
        QWidget* pad = card->rightsPad();
        QTRY_VERIFY(pad->height() >= pad->heightForWidth(pad->width()));
        LazyCardColumn* results = page->screen->results();
        // The view gets its height from the layout, a little after the screen is resized.
        QTRY_VERIFY(results->viewport()->height() > 200);
        QVERIFY(results->viewport()->height() < card->height());
        // The two buttons differ in type, so one is cast to give the expression a common one.
        QWidget* from = forward ? static_cast<QWidget*>(card->adminSwitch()) : card->saveButton();
        from->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // Starts with the first stop in view; from here on only the key presses may scroll.
        results->ensureWidgetVisible(from);
        QStringList keys = card->shownKeys();
        if (!forward) std::reverse(keys.begin(), keys.end());
        for (const QString& key : std::as_const(keys)) {
            QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab);
            QCOMPARE(card->focusedRight(), key);
            const QRect box = card->switchRect(key);
            // From the pad's coordinates to the viewport's, where a box above the view has a
            // negative top. The name hides the helper `shown` within this loop.
            const QRect shown(pad->mapTo(results->viewport(), box.topLeft()), box.size());
            QVERIFY2(results->viewport()->rect().contains(shown),
                     qPrintable(u"%1 at %2..%3 in a view of 0..%4"_qs.arg(key).arg(shown.top()).arg(shown.bottom())
                                    .arg(results->viewport()->height())));
        }
        painttest::shoot(page->window.get(), forward ? u"permissions-last-right-focused"_qs : u"permissions-first-right-focused"_qs);
    }

    // The results' list is no stop of its own, where the focus would show
    // no ring: Tab from the search's clear button goes into the first card,
    // and Shift+Tab from the back button, round the window, into the last one.
    void theResultsListIsNoStop_data() { directions(); }
    // Both rows must end inside a card: forwards from the control before the list, backwards round
    // the window from the first one.
    void theResultsListIsNoStop() {
        QFETCH(bool, forward);
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        auto page = openActive(fx, 1400);
        QVERIFY(page);
        QVERIFY(cardOf(page->screen, kRafael));
        QWidget* from = forward ? page->screen->clearButton() : page->screen->backButton();
        from->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        QTest::keyClick(from, forward ? Qt::Key_Tab : Qt::Key_Backtab);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // `isAncestorOf` is false for the column itself and for the scroll area around it, so a
        // focus resting on the list fails here.
        QVERIFY2(page->screen->results()->column()->isAncestorOf(focus), focus->metaObject()->className());
    }

    // The switch on a user's card: refused for oneself, behind a question for others, and
    // corrected by the server's answer when the two disagree.
    void administratorSwitch() {
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        auto page = open(fx);
        type(page->screen, u"grupodornell"_qs);
        // The account the fixture signs in with, so this is the user's own card.
        UserPermCard* me = cardOf(page->screen, SignedInFixture::kAdmin);
        QVERIFY(me && me->isAdmin() && me->showsAdminBox());

        // Switching oneself off: refused before any question or request.
        fx.server().clearRequests();
        me->adminSwitch()->click();
        // A click flips a checkable button by itself, so the refusal has to set it back on.
        QVERIFY(me->adminSwitch()->isChecked());
        QCOMPARE(page->screen->snackBar()->text(), u"Você não pode remover o seu próprio acesso de administrador."_qs);
        // Gives a question or a request sent by mistake time to show up before the checks that
        // there is none.
        QTest::qWait(50);
        QVERIFY(!anyOpenDialog<QuestionDialog>(page->window.get()));
        for (const DevRequest& r : fx.server().requests()) QVERIFY(r.method != "PUT");

        // Promoting another: the question, then the flag; pending rights stay unsaved.
        UserPermCard* juliana = cardOf(page->screen, kJuliana);
        // Leaves an unsaved right on the card, to see that the promotion neither sends nor drops
        // it.
        juliana->toggle(u"avisos"_qs);
        juliana->adminSwitch()->click();
        auto* question = openDialog<QuestionDialog>(page->window.get());
        QVERIFY(question);
        QCOMPARE(question->textLabel()->text(),
                 kJuliana + u" passará a ter acesso TOTAL: todos os painéis, dados de pessoas, terminal remoto e a "
                            "própria tela de permissões."_qs);
        // Until the question is answered the switch must go on showing the state the server knows.
        QVERIFY(!juliana->adminSwitch()->isChecked());
        question->yesButton()->click();
        QTRY_VERIFY(juliana->isAdmin());
        QVERIFY(juliana->showsAdminBox() && juliana->hasChanges());
        // The promotion goes to the user's `/admin` path; a PUT to `/permissions` would mean that
        // it saved the pending right as well.
        QCOMPARE(requestsTo(fx.server(), u"/api/dashboard/users/"_qs + kJuliana + u"/permissions"_qs, "PUT"), 0);

        // The back end keeps someone an administrator: the switch comes back on.
        fx.server().script("PUT", u"/api/dashboard/users/"_qs + kJuliana + u"/admin"_qs,
                           DevScript::answer(200, R"({"is_admin":true})"));
        // A removal that succeeds but is answered with `is_admin` true. The card must go by the
        // answer and not by what it asked for.
        juliana->adminSwitch()->click();
        question = openDialog<QuestionDialog>(page->window.get());
        QCOMPARE(question->yesButton()->text(), u"Remover"_qs);
        question->yesButton()->click();
        // The switch and the message are only settled once the request is over.
        QTRY_VERIFY(!juliana->isTogglingAdmin());
        QTRY_COMPARE(page->screen->snackBar()->text(),
                     u"Usuário continua admin por estar no ADMIN_EMAILS do servidor (definido no .env, não removível "
                     "pelo app)."_qs);
        QVERIFY(juliana->isAdmin() && juliana->adminSwitch()->isChecked());
    }

    // Each right's row draws its own icon in its tile, and the
    // administrators' locked rows a lock.
    void eachRightDrawsItsOwnIcon_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Compares pictures: the pixels inked in each right's tile are set against the glyphs drawn
    // alone, and the nearest must be the expected one. Nearest instead of equal, since the tile's
    // ground and its blended edges keep the two from matching exactly.
    void eachRightDrawsItsOwnIcon() {
        QFETCH(bool, dark);
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        auto page = open(fx);
        type(page->screen, u"rafael"_qs);
        UserPermCard* card = cardOf(page->screen, kRafael);  // with "equipe", so its refinements show
        QVERIFY(card);
        QTest::qWait(20);
        using G = ChatIcons::Glyph;
        // Ties keys to glyphs and has to change together with the catalogue's icons. The "equipe"
        // refinements are in it, so the card must belong to someone who holds "equipe".
        const QList<QPair<QString, G>> expected = {
            {u"avisos"_qs, G::Campaign},        {u"machines"_qs, G::Monitor},   {u"suggestions"_qs, G::Lightbulb},
            {u"approvals"_qs, G::Verified},     {u"gente-gestao"_qs, G::PauseCircle},
            {u"desligamento"_qs, G::NoAccounts}, {u"equipe"_qs, G::Groups},     {u"equipe-infra"_qs, G::Dns},
            {u"equipe-sistemas"_qs, G::Terminal}, {u"analista"_qs, G::HeadsetMic}, {u"tuli-v2"_qs, G::LockOpen},
            {u"selka"_qs, G::LockOpen},
        };
        // Only the entries' colours are taken from here, to tell ink from ground.
        const QList<PermDef> catalogue = buildPermDefs({});
        // The glyph's coverage at each pixel of the tile: how far the pixel
        // stands from the tile's ground towards the entry's colour.
        const auto inkOf = [&](const QString& key) {
            QList<QPoint> ink;
            const QRect tile = card->tileRect(key);
            // A key without a tile gives no ink. Each glyph then stands 100 apart, none is nearer
            // than the shield, and as no right expects the shield the row fails with its key.
            if (tile.isEmpty()) return ink;
            QColor color;
            for (const PermDef& d : catalogue)
                if (d.key == key) color = d.color;
            const QImage shot = card->rightsPad()->grab().toImage();
            const qreal dpr = shot.devicePixelRatio();
            const QPoint origin = tile.topLeft();
            // Sampled 2 pixels below the tile's top edge, above the glyph, which starts 6 pixels
            // down.
            const QColor ground = shot.pixelColor((origin + QPoint(15, 2)) * dpr);
            const double dr = color.redF() - ground.redF(), dg = color.greenF() - ground.greenF(),
                         db = color.blueF() - ground.blueF();
            // Squared distance from ground to colour. Dividing by it below makes `toward` 0 at the
            // ground and 1 at the full colour, in either theme. On one channel with ground 0.9,
            // colour 0.1 and pixel 0.3: 0.6 * 0.8 / 0.64 = 0.75, which counts as ink.
            const double span = dr * dr + dg * dg + db * db;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 30; ++x) {
                    // Walks the tile's 30 by 30 logical pixels, taking one device pixel for each.
                    const QColor c = shot.pixelColor((origin + QPoint(x, y)) * dpr);
                    const double toward = ((c.redF() - ground.redF()) * dr + (c.greenF() - ground.greenF()) * dg +
                                           (c.blueF() - ground.blueF()) * db) / span;
                    if (toward > 0.5) ink << QPoint(x, y);
                }
            return ink;
        };
        // The glyph as drawn alone, 18 pixels square in the middle of the tile.
        const auto glyphInk = [](G glyph) {
            // Drawn at a ratio of 1, so that one image pixel is one logical pixel, like the
            // samples from the tile. The points are moved by (30 - 18) / 2 = 6 to the glyph's
            // place in it.
            const QImage alone = ChatIcons::pixmap(glyph, 18, Qt::black, 1.0).toImage();
            QList<QPoint> ink;
            for (int y = 0; y < 18; ++y)
                for (int x = 0; x < 18; ++x)
                    if (qAlpha(alone.pixel(x, y)) > 128) ink << QPoint(x + 6, y + 6);
            return ink;
        };
        // Pixels in one and not the other, in parts of a hundred of the glyph's.
        const auto apart = [](const QList<QPoint>& drawn, const QList<QPoint>& glyph) {
            // Counts misses both ways, so a glyph that merely covers another is not taken for it.
            // With 100 glyph pixels and 90 drawn, 80 of them shared, 10 + 20 gives 30. The divisor
            // is at least 1 in case a glyph has no ink.
            int off = 0;
            for (const QPoint& p : drawn) off += !glyph.contains(p);
            for (const QPoint& p : glyph) off += !drawn.contains(p);
            return 100 * off / int(std::max<qsizetype>(1, glyph.size()));
        };
        // Each tile is nearest its own glyph among all of them and the shield.
        QList<G> candidates{G::Shield};
        for (const auto& entry : expected) candidates << entry.second;
        for (const auto& [key, glyph] : expected) {
            const QList<QPoint> drawn = inkOf(key);
            G nearest = G::Shield;
            // Only a strictly smaller distance replaces the choice, so a tie stays with the
            // earlier candidate; the open lock being listed twice changes nothing.
            for (G g : candidates)
                if (apart(drawn, glyphInk(g)) < apart(drawn, glyphInk(nearest))) nearest = g;
            QVERIFY2(nearest == glyph, qPrintable(key));
        }

        AdministratorsCard* admins = page->screen->administratorsCard();
        QTRY_VERIFY(shown(admins, u"lockedAdministrator"_qs));
        auto* lock = qobject_cast<QLabel*>(shown(admins, u"lockedAdministrator"_qs));
        QVERIFY(lock);
        const QColor muted = DornellDesignSystemX::of(lock).colors().onSurfaceVariant;
        // Compared pixel for pixel, so size, colour and device pixel ratio must all be those the
        // label used.
        QCOMPARE(lock->pixmap().toImage(), ChatIcons::pixmap(G::Lock, 18, muted, lock->devicePixelRatioF()).toImage());

        // At the window's smallest size.
        page->window->resize(960, 640);
        page->screen->resize(960, 640);
        QTest::qWait(50);
        const QString theme = dark ? u"dark"_qs : u"light"_qs;
        painttest::shoot(page->screen, u"permissions_960_"_qs + theme);
        page->screen->results()->verticalScrollBar()->setValue(400);
        QTest::qWait(50);
        painttest::shoot(page->screen, u"permissions_960_rows_"_qs + theme);
        painttest::useTheme(Brightness::Light);
    }

    // The card of administrators from folding to promotion and demotion. The steps build on each
    // other: Juliana becomes the third row and is then the one to be removed.
    void administratorsCard() {
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        auto page = open(fx);
        AdministratorsCard* card = page->screen->administratorsCard();
        QTRY_VERIFY(shown(card, u"administratorRow"_qs));
        // The seed's two administrators: among them are a locked row and one for someone who has
        // never signed in.
        QCOMPARE(card->findChildren<QWidget*>(u"administratorRow"_qs).size(), 2);
        QCOMPARE(card->findChild<QLabel*>(u"administratorsCount"_qs)->text(), u"2"_qs);
        QVERIFY(card->findChild<QWidget*>(u"lockedAdministrator"_qs));
        QVERIFY(card->findChild<QWidget*>(u"neverSignedIn"_qs));

        // The header folds the body away; its arrow turns from down to right and back.
        QVERIFY(card->isExpanded() && card->arrow()->pointsDown());
        // An angle of 0 points down and -90 points right. The angles are compared straight after
        // the click, so the turn must already be at its end then.
        QCOMPARE(card->arrow()->angle(), 0.0);
        card->header()->click();
        QVERIFY(!card->isExpanded() && !card->emailField()->isVisible());
        QCOMPARE(card->arrow()->angle(), -90.0);
        // The same fold by keyboard, which needs the header to take the focus and answer to Space.
        card->header()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card->header(), Qt::Key_Space);
        QVERIFY(card->isExpanded() && card->emailField()->isVisible());
        QCOMPARE(card->arrow()->angle(), 0.0);

        // An invalid address: refused before any question.
        fx.server().clearRequests();
        // No dot follows the at sign, and the form must turn the address down by itself, with no
        // question and no request.
        QTest::keyClicks(card->emailField(), u"ana@localhost"_qs);
        QTest::keyClick(card->emailField(), Qt::Key_Return);
        QCOMPARE(page->screen->snackBar()->text(), u"Informe um e-mail válido."_qs);
        QTest::qWait(50);
        QVERIFY(!anyOpenDialog<QuestionDialog>(page->window.get()));

        // A promotion is tested and sent trimmed and lower-cased.
        card->emailField()->setText(u"  Juliana.Ribeiro@GrupoDornell.com.br "_qs);
        // From here on the question, the request's path and the message must all carry the cleaned
        // address.
        card->promoteButton()->click();
        auto* question = openDialog<QuestionDialog>(page->window.get());
        QVERIFY(question->textLabel()->text().startsWith(kJuliana + u" passará a ter acesso TOTAL"_qs));
        question->yesButton()->click();
        QTRY_COMPARE(page->screen->snackBar()->text(), kJuliana + u" agora é administrador."_qs);
        QCOMPARE(page->screen->snackBar()->look(), SnackLook::Success);
        // Emptied after a success only; for someone the server does not know the address stays, as
        // checked further down.
        QVERIFY(card->emailField()->text().isEmpty());
        // Found under the lower-cased path and just once, so the text as typed was not sent.
        QVERIFY(fx.server().requestsTo(u"/api/dashboard/users/"_qs + kJuliana + u"/admin"_qs).size() == 1);
        // The third row comes with the list read after the promotion, hence the wait.
        QTRY_COMPARE(card->findChildren<QWidget*>(u"administratorRow"_qs).size(), 3);
        QVERIFY(card->removeButtonFor(kJuliana));

        // Someone the back end does not know.
        card->emailField()->setText(u"novo.colaborador@grupodornell.com.br"_qs);
        card->promoteButton()->click();
        openDialog<QuestionDialog>(page->window.get())->yesButton()->click();
        QTRY_COMPARE(page->screen->snackBar()->text(),
                     u"novo.colaborador@grupodornell.com.br ainda não abriu o Tessuro. Peça para entrar uma vez e promova "
                     "depois."_qs);
        // Kept, so the same address can be sent again once that person has signed in.
        QCOMPARE(card->emailField()->text(), u"novo.colaborador@grupodornell.com.br"_qs);

        // A demotion the back end answers with true: the ADMIN_EMAILS text, the list read again.
        const int reads = requestsTo(fx.server(), u"/api/admin/administrators"_qs, "GET");
        fx.server().script("PUT", u"/api/dashboard/users/"_qs + kJuliana + u"/admin"_qs,
                           DevScript::answer(200, R"({"is_admin":true})"));
        card->removeButtonFor(kJuliana)->click();
        openDialog<QuestionDialog>(page->window.get())->yesButton()->click();
        QTRY_COMPARE(page->screen->snackBar()->text(), kJuliana + u" continua admin pelo ADMIN_EMAILS do servidor."_qs);
        QTRY_COMPARE(requestsTo(fx.server(), u"/api/admin/administrators"_qs, "GET"), reads + 1);
    }

    // Calls `rebaixar` directly with one's own record, so the refusal is checked in the method
    // itself and not only in a button that may not be offered.
    void selfDemotionRefusedFirst() {
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        auto page = open(fx);
        AdministratorsCard* card = page->screen->administratorsCard();
        QTRY_VERIFY(shown(card, u"administratorRow"_qs));
        fx.server().clearRequests();
        // The address in capitals: the comparison with the signed-in one must ignore case, or one
        // could demote oneself through a differently written record.
        AdminRecord me{SignedInFixture::kAdmin.toUpper(), {}, u"app"_qs, true, true};
        // Runs the task to its end, so the refusal has been given by the next line and no wait is
        // needed.
        runTask(card->rebaixar(me));
        QCOMPARE(page->screen->snackBar()->text(), u"Você não pode remover o seu próprio acesso de administrador."_qs);
        QVERIFY(!anyOpenDialog<QuestionDialog>(page->window.get()));
        for (const DevRequest& r : fx.server().requests()) QVERIFY(r.method != "PUT");
    }

    // Edits the rules by hand and from the directory's names, saves them, and edits again during a
    // save. All of it works on the target "quendra", which has no departments in the seed.
    void departmentRules() {
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        auto page = open(fx);
        DepartmentRulesCard* card = page->screen->rulesCard();
        QVERIFY(!card->isExpanded());
        card->header()->click();
        // Rules can only be edited once they have been read, so every step below waits for this.
        QTRY_VERIFY(!card->isLoading());
        QVERIFY(!card->readFailed());
        // Null while there is nothing to save; an edit brings it.
        QVERIFY(!card->saveButton());

        // Before a directory load: the note and no chips.
        card->addButtonFor(u"quendra"_qs)->click();
        auto* dialog = openDialog<TextEntryDialog>(page->window.get());
        QVERIFY(dialog->findChild<QLabel*>(u"entryNote"_qs));
        QVERIFY(dialog->chips().isEmpty());
        // Typed with a blank on each side, which the stored rule must not have.
        QTest::keyClicks(dialog->field(), u" Pesquisa & Desenvolvimento "_qs);
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        QTRY_VERIFY(card->isDirty());
        QCOMPARE(card->rules().departmentsFor(u"quendra"_qs), QStringList{u"Pesquisa & Desenvolvimento"_qs});

        // The directory's names; the dialog offers only those the target lacks, ignoring case.
        card->loadDepartmentsButton()->click();
        // Filled from the page's own directory service, so this also covers the token and the TLS
        // connection set up in `open`.
        QTRY_VERIFY(!card->departments().isEmpty());
        QVERIFY(!card->isLoadingDepartments());
        QVERIFY(card->loadDepartmentsButton()->text().endsWith(u" departamentos carregados"_qs));
        QVERIFY(card->departments().contains(u"Pesquisa & Desenvolvimento"_qs));
        card->addButtonFor(u"quendra"_qs)->click();
        dialog = openDialog<TextEntryDialog>(page->window.get());
        QStringList offered;
        for (ChatButton* chip : dialog->chips()) offered << chip->text();
        // One fewer than all the names: the department typed above is already on the target.
        QCOMPARE(offered.size(), card->departments().size() - 1);
        QVERIFY(!offered.contains(u"Pesquisa & Desenvolvimento"_qs));
        QVERIFY(!dialog->findChild<QLabel*>(u"entryNote"_qs));
        // A chip is an answer by itself; the second department arrives without the dialog being
        // confirmed.
        dialog->chips().first()->click();
        QTRY_COMPARE(card->rules().departmentsFor(u"quendra"_qs).size(), 2);

        // Saving sends the keys no target shows unchanged.
        card->saveButton()->click();
        QTRY_VERIFY(!card->isDirty());
        QCOMPARE(page->screen->snackBar()->text(), u"Regras por departamento salvas."_qs);
        const QByteArray body = fx.server().requestsTo(kRules).last().body;
        // The two rules from the seed come first and unchanged, then the new one. The expected
        // text stops at the comma because the second department is whichever chip came first.
        QVERIFY(body.startsWith(QByteArray("{\"rules\":{\"machines\":[\"Tecnologia da Informação\"],\"avisos\":[\"Recursos "
                                           "Humanos\"],\"quendra\":[\"Pesquisa & Desenvolvimento\",")));

        // An edit made while a save runs stays unsaved.
        DevScript slow;
        // Holds the save open long enough for an edit to be made while it runs.
        slow.delay = 400ms;
        slow.times = 1;
        fx.server().script("PUT", kRules, slow);
        // The second target is "quendra". The name is given in capitals, as a removal has to match
        // without regard to case.
        card->removeDepartment(card->targets().at(1), u"PESQUISA & DESENVOLVIMENTO"_qs);
        card->saveButton()->click();
        // The second edit must come after the rules to send were taken; made earlier it would
        // simply be part of the save.
        QTRY_VERIFY(card->isSaving());
        card->removeDepartment(card->targets().at(1), card->rules().departmentsFor(u"quendra"_qs).value(0));
        QVERIFY(card->rules().departmentsFor(u"quendra"_qs).isEmpty());
        QTRY_VERIFY(!card->isSaving());
        // The server now has one department for "quendra" and the card none. Taking the end of the
        // save for "all saved" would lose that last removal without a word.
        QVERIFY(card->isDirty() && card->saveButton());
        QVERIFY(fx.server().requestsTo(kRules).last().body.contains("quendra"));
    }

    void failedRulesReadBlocksSaving_data() {
        QTest::addColumn<DevScript>("reply");
        // Answers once only, as the two rows below do, so that the retry reads the seed's rules.
        // Those two have status 200 and a `rules` value of the wrong shape, which must count as a
        // failed read and not as an empty set.
        QTest::newRow("server error") << DevScript{.status = 500, .detail = u"falhou"_qs, .times = 1};
        DevScript list = DevScript::answer(200, R"({"rules":[["machines",["TI"]]]})");
        list.times = 1;
        QTest::newRow("rules a list") << list;
        DevScript text = DevScript::answer(200, R"({"rules":"machines"})");
        text.times = 1;
        QTest::newRow("rules a text") << text;
    }
    // A save sends the whole set of rules, so one made after a failed read could replace the
    // server's rules with nothing. The test tries both the buttons and the methods behind them.
    void failedRulesReadBlocksSaving() {
        QFETCH(DevScript, reply);
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        fx.server().script("GET", kRules, reply);
        auto page = open(fx);
        DepartmentRulesCard* card = page->screen->rulesCard();
        card->setExpanded(true);
        QTRY_VERIFY(!card->isLoading());
        QVERIFY(card->readFailed());
        QTRY_VERIFY(shown(card, u"rulesReadFailed"_qs));
        QCOMPARE(qobject_cast<QLabel*>(shown(card, u"rulesReadFailed"_qs))->text(), DepartmentRulesCard::kReadFailed);
        QVERIFY(!card->addButtonFor(u"quendra"_qs) && !card->saveButton());
        // Called directly, since there is no button left to press: the methods have to refuse by
        // themselves while the rules are unread.
        card->removeDepartment(card->targets().at(0), u"x"_qs);
        runTask(card->save());
        QVERIFY(!card->isDirty());
        QCOMPARE(requestsTo(fx.server(), kRules, "PUT"), 0);

        card->retryButton()->click();
        QTRY_VERIFY(!card->isLoading() && !card->readFailed());
        QVERIFY(card->addButtonFor(u"quendra"_qs));
        // The seed's rule is still there, so nothing was overwritten before the retry.
        QCOMPARE(card->rules().departmentsFor(u"machines"_qs), QStringList{u"Tecnologia da Informação"_qs});
    }

    void closedScreenIgnoresLateAnswers_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("rights save") << u"save"_qs;
        QTest::newRow("promotion") << u"promote"_qs;
        QTest::newRow("rules save") << u"rules"_qs;
        QTest::newRow("search") << u"search"_qs;
    }
    // Deletes the screen while a request is under way and lets the answer come in. The code that
    // waits for it must not touch the deleted widgets or raise a message any more.
    void closedScreenIgnoresLateAnswers() {
        QFETCH(QString, what);
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        auto page = open(fx);
        DevScript slow;
        slow.delay = 300ms;
        if (what == u"save"_qs) {
            type(page->screen, u"rafael"_qs);
            UserPermCard* card = cardOf(page->screen, kRafael);
            card->toggle(u"avisos"_qs);
            fx.server().script("PUT", u"/api/dashboard/users/"_qs + kRafael + u"/permissions"_qs, slow);
            card->saveButton()->click();
        } else if (what == u"promote"_qs) {
            AdministratorsCard* card = page->screen->administratorsCard();
            card->emailField()->setText(kJuliana);
            fx.server().script("PUT", u"/api/dashboard/users/"_qs + kJuliana + u"/admin"_qs, slow);
            card->promoteButton()->click();
            openDialog<QuestionDialog>(page->window.get())->yesButton()->click();
            // Busy means that the question is closed and the request has begun; deleting the
            // screen sooner would test something else.
            QTRY_VERIFY(card->isBusy());
        } else if (what == u"rules"_qs) {
            DepartmentRulesCard* card = page->screen->rulesCard();
            // Waits for the first read to end, so that the save is the request left open.
            QTRY_VERIFY(!card->isLoading());
            card->removeDepartment(card->targets().at(0), u"x"_qs);
            fx.server().script("PUT", kRules, slow);
            // Starts the save without waiting for it, where `runTask` would only return after the
            // answer. The callback is bound to the card and is dropped along with it.
            QCoro::connect(card->save(), card, [] {});
        } else {
            fx.server().script("GET", kUsers, slow);
            type(page->screen, u"rafael"_qs);
        }
        // Lets the request leave, well within the 300 ms its answer is held back.
        QTest::qWait(50);
        // Only the screen goes. The window stays, so that a message raised too late would have a
        // place to appear and be found below.
        delete page->screen;
        // With the 50 ms before it this is 550 ms, well past the delay of 300.
        QTest::qWait(500);
        QVERIFY(page->window->findChildren<SnackBar*>().isEmpty());
    }

    // Cards made ahead between frames show only once placed, at any scroll position.
    void noStrayCardAtAnyScrollPosition() {
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        // Put in before the search, so that the results are long enough to scroll.
        DevDashboardSeed::makeLarge(fx.server().seed());
        auto page = open(fx);
        page->window->resize(1100, 900);
        page->screen->resize(1100, 900);
        type(page->screen, u"usuario00"_qs);
        QTRY_VERIFY(!page->screen->userCards().isEmpty());
        // Gives a description of each stray card met on the way, and an empty text when there was
        // none.
        const QString problems = card_column_check::strayCardsWhileScrolling(page->screen->results());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // A query matching thousands of users builds the cards near the view
    // only, more as the results scroll, and keeps what a built card holds.
    void cardsAreBuiltAsTheyComeNear() {
        // Checks that few cards stand at any time, however many users match, and that an edit
        // survives its card being given back and made again.
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        DevDashboardSeed::makeLarge(fx.server().seed());
        auto page = open(fx);
        page->window->resize(1100, 900);
        page->screen->resize(1100, 900);
        type(page->screen, u"usuario"_qs);
        QTRY_VERIFY(!page->screen->userCards().isEmpty());
        QCoreApplication::processEvents();
        // How many cards the first view takes; the count reached by scrolling is measured against
        // it.
        const qsizetype first = page->screen->userCards().size();
        QVERIFY2(first < 20, qPrintable(QString::number(first)));

        // Followed by a QPointer: a card made later may take the address of one given back.
        const QPointer<UserPermCard> top = page->screen->userCards().first();
        const QString topEmail = top->user().email;
        // An edit left unsaved, so that it exists nowhere but in the screen.
        top->toggle(u"avisos"_qs);
        QVERIFY(top->hasChanges());
        QScrollBar* bar = page->screen->results()->verticalScrollBar();
        // Scrolled a step at a time, as a wheel does, the end keeps moving on;
        // cards far behind are given back, so few stand at any time.
        QSet<QString> seen;
        qsizetype most = 0;
        // 300 steps of 120 pixels make up to 36,000 pixels of scrolling, far beyond the first
        // cards and still short of the end.
        for (int i = 0; i < 300; ++i) {
            bar->setValue(bar->value() + 120);
            // One turn of the event loop, in which cards near the view are made and those far
            // behind are given back.
            QTest::qWait(0);
            // Addresses are gathered instead of pointers, since a new card may stand where a
            // deleted one was.
            for (UserPermCard* card : page->screen->userCards()) seen.insert(card->user().email);
            most = std::max(most, page->screen->userCards().size());
        }
        QVERIFY2(seen.size() > first + 15, qPrintable(QString::number(seen.size())));
        // Still short of the end, so the limit on cards seen that follows is one for a partly
        // scrolled list.
        QVERIFY(bar->value() < bar->maximum());
        QVERIFY(seen.size() < 200);
        // Cards standing at once, not cards seen: without giving any back this would grow with
        // every step.
        QVERIFY2(most < 25, qPrintable(QString::number(most)));
        // If the card was deleted the QPointer is null, which the list does not contain either, so
        // both ways of giving it back pass.
        QVERIFY(!seen.isEmpty() && !page->screen->userCards().contains(top.data()));
        // Back at the top the first user's card is made again with the edit it had.
        bar->setValue(0);
        QTest::qWait(0);
        UserPermCard* again = page->screen->userCards().first();
        QCOMPARE(again->user().email, topEmail);
        // The edit is kept apart from the widget, and the new card must take it up along with the
        // save button that goes with it.
        QVERIFY(again->hasChanges() && again->perms().contains(u"avisos"_qs) && again->saveButton()->isVisible());
    }

    void screenshots_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Takes pictures of the page and its cards in each theme, with checks along the way that each
    // state has been reached before it is shot.
    void screenshots() {
        QFETCH(bool, dark);
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        SignedInFixture fx;
        QVERIFY(fx.ready() && fx.signIn());
        // Done before the screen opens, so that its first reading already has the new
        // administrator.
        QVERIFY(runTask(fx.services().adminRepository().setAdmin(kJuliana, true)));
        // Chips on two of the shown targets.
        fx.server().seed().admin.accessRules.append(
            {u"quendra"_qs, {u"Pesquisa & Desenvolvimento"_qs, u"Assuntos Regulatórios"_qs}});
        fx.server().seed().admin.accessRules.append({u"tuli-v2"_qs, {u"Recursos Humanos"_qs}});
        auto page = open(fx);
        // The card starts folded, and its rows would not be in the picture otherwise.
        page->screen->rulesCard()->setExpanded(true);
        type(page->screen, u"a"_qs);
        QVERIFY(cardOf(page->screen, kRafael));
        QTRY_VERIFY(shown(page->screen->administratorsCard(), u"administratorRow"_qs));
        QTRY_VERIFY(!page->screen->rulesCard()->isLoading());
        page->screen->rulesCard()->addButtonFor(u"quendra"_qs);
        QTest::qWait(100);
        const QString theme = dark ? u"dark"_qs : u"light"_qs;
        painttest::shoot(page->screen, u"permissions_"_qs + theme);
        // A user card with the "equipe" rows, and an administrator's.
        painttest::shoot(cardOf(page->screen, kRafael), u"permissions_card_equipe_"_qs + theme);
        painttest::shoot(cardOf(page->screen, SignedInFixture::kAdmin), u"permissions_card_admin_"_qs + theme);
        painttest::shoot(page->screen->rulesCard(), u"permissions_rules_"_qs + theme);

        // Changes bring the save buttons, each with its icon, and a save on its way its spinner.
        UserPermCard* rafael = cardOf(page->screen, kRafael);
        rafael->toggle(u"avisos"_qs);
        // The 400 ms keep the save open long enough to be shot with its spinner 30 ms after the
        // click.
        DevScript slow{.delay = 400ms, .times = 1};
        fx.server().script("PUT", u"/api/dashboard/users/"_qs + kRafael + u"/permissions"_qs, slow);
        QTest::qWait(30);
        painttest::shoot(rafael, u"permissions_card_changed_"_qs + theme);
        rafael->saveButton()->click();
        // Disabled while busy, so a second click cannot send the save twice.
        QVERIFY(rafael->saveButton()->isBusy() && !rafael->saveButton()->isEnabled());
        QTest::qWait(30);
        painttest::shoot(rafael, u"permissions_card_saving_"_qs + theme);
        // Waits for the save to end, so that no request from this page is left when it is closed
        // below.
        QTRY_VERIFY(!rafael->isSaving());
        QVERIFY(!rafael->saveButton()->isBusy());
        DepartmentRulesCard* rules = page->screen->rulesCard();
        TagChip* chip = rules->findChild<TagChip*>();
        QVERIFY(chip);
        chip->removeButton()->click();
        QTRY_VERIFY(rules->isDirty() && rules->saveButton());
        QTest::qWait(30);
        painttest::shoot(rules, u"permissions_rules_changed_"_qs + theme);

        // The rules card after a failed read: its line and the retry, nothing to edit.
        page.reset();
        // Scripted after the old screen has gone and before the new one opens, so that the single
        // failure falls to the new screen's read.
        fx.server().script("GET", kRules, DevScript{.status = 500, .detail = u"falhou"_qs, .times = 1});
        auto failed = open(fx);
        failed->screen->rulesCard()->setExpanded(true);
        QTRY_VERIFY(shown(failed->screen->rulesCard(), u"rulesReadFailed"_qs));
        painttest::shoot(failed->screen->rulesCard(), u"permissions_rules_failed_"_qs + theme);
    }
};

// Supplies `main` with a QApplication. The `.moc` file is included because the class with Q_OBJECT
// is declared in a source file and not in a header.
QTEST_MAIN(TestPermissionsScreen)
#include "tst_permissions_screen.moc"
