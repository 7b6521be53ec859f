// The route table, its redirects and guards, and the view that shows the
// current page: the pure rules on hand-made states, the refresh on the states
// a real controller publishes against the stand-in back end.
#include "../widgets/paint_test_helpers.h"
#include "design_system/tokens/motion.h"
#include "app/router.h"
#include "core/auth/auth_controller.h"
#include "core/http/api_client.h"
#include "app/services.h"
#include "app/startup.h"
#include "features/agents/all_agents_provider.h"
#include "features/hub/state/hub_state.h"
#include "features/placeholder/screen/placeholder_page.h"
#include "features/transition/page_transition_overlay.h"
#include "features/transition/puddle_morph_transition.h"
#include "support/animation_scale.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

// The data tables below carry these enums as QVariant columns, so addColumn, newRow and QFETCH
// need a metatype for both.
Q_DECLARE_METATYPE(PageTransitionKind)
Q_DECLARE_METATYPE(Brightness)

namespace {
const QString kAdmin = QStringLiteral("carolina.menezes@grupodornell.com.br");  // admin, no "equipe"
const QString kPlain = QStringLiteral("beatriz.fonseca@grupodornell.com.br");   // no rights
// A card of the home screen, in window coordinates.
const QRect kCard(100, 80, 240, 160);

// Looks in the built-in list alone, so the colours a test expects do not depend on which
// assistants the back end serves.
const DornellAgent& builtIn(const QString& id) { return agents::agentOrZarvo(agents::builtInAgents(), id); }

// The light tint's colour halfway along the box's diagonal.
QColor tintMiddle(const DornellAgent& agent) {
    // The + 1 rounds halves up: channels 10 and 13 give (10 + 13 + 1) / 2 = 12, where plain
    // integer division would give 11.
    const QColor a = agent.bgLight, b = agent.tintLight;
    return QColor((a.red() + b.red() + 1) / 2, (a.green() + b.green() + 1) / 2, (a.blue() + b.blue() + 1) / 2);
}

// An assistant's screen: one button over the whole page.
QWidget* buttonPage(const QString& id) { return new QPushButton(id); }

// Builds a state by hand, with no controller or back end behind it. The rights are stored exactly
// as given and the admin flag stands apart from them, so an admin without "equipe" can be told
// from one who has it.
AuthState signedInWith(QStringList rights, bool admin = false) {
    DornellUser user;
    user.email = QStringLiteral("pessoa@grupodornell.com.br");
    user.name = QStringLiteral("Pessoa");
    user.permissions = std::move(rights);
    user.isAdmin = admin;
    AuthState state;
    state.user = user;
    return state;
}

// Each entry becomes two rows per profile in redirects_data(), and the list is also the full reach
// of "admin with equipe". A path added here is expected to send a signed-in user to "/hub" unless
// that profile's own list names it too.
const QStringList kGuarded{"/dashboard",  "/avisos",           "/permissions", "/machines",    "/suggestions",
                           "/approvals",  "/approvers-config", "/equipe",      "/gente-gestao"};

// One user of each kind and the guarded routes each one reaches.
struct Profile {
    // Goes through the %s of addRow(), so it has to be a plain C string.
    const char* name;
    AuthState state;
    // Guarded routes missing from this list are expected to end at "/hub" for a signed-in user.
    // Signed out, the list is not consulted: the answer is "/login".
    QStringList reaches;
};

// The less obvious rows: being an admin opens everything guarded except "/equipe", which asks for
// its own right; "gente-gestao" and "desligamento" open the same route; and "equipe-infra" opens
// nothing, which shows that a right is compared as a whole name and not by its beginning.
QList<Profile> profiles() {
    return {
        {"signed out", AuthState::signedOut(), {}},
        {"no rights", signedInWith({}), {}},
        {"admin", signedInWith({}, true),
         {"/dashboard", "/avisos", "/permissions", "/machines", "/suggestions", "/approvals", "/approvers-config",
          "/gente-gestao"}},
        {"admin with equipe", signedInWith({"equipe"}, true), kGuarded},
        {"avisos", signedInWith({"avisos"}), {"/avisos"}},
        {"machines", signedInWith({"machines"}), {"/machines"}},
        {"suggestions", signedInWith({"suggestions"}), {"/suggestions"}},
        {"approvals", signedInWith({"approvals"}), {"/approvals"}},
        {"gente-gestao", signedInWith({"gente-gestao"}), {"/gente-gestao"}},
        {"desligamento", signedInWith({"desligamento"}), {"/gente-gestao"}},
        {"equipe", signedInWith({"equipe"}), {"/equipe"}},
        {"equipe-infra only", signedInWith({"equipe-infra", "analista"}), {}},
    };
}
}  // namespace

// Rules are checked through the static Router::resolve() and Router::match(); everything else runs
// a Router on the fixture's controller, mostly with a RouterView over it. The router's location
// changes at once, while the view builds the page on a later turn of the event loop, which is why
// location() is compared directly but pages and transitions are polled with QTRY. In the tests a
// router is declared before its view, so the view is destroyed first, and both go before cleanup()
// drops the fixture they use.
class TestRouter : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;

    // Valid between init() and cleanup(), as env is null outside them.
    AuthController& auth() { return env->auth(); }
    // Leaves a session to be found without taking it up. The welcome test needs that split because
    // it has to run bootstrap() itself and act inside its callback.
    void storeSession(const QString& email) { env->storeSession(email); }
    // Taken up by a silent start.
    void signInAs(const QString& email) { QVERIFY(env->signInSilently(email)); }

    // A view on screen, settled on its first page.
    std::unique_ptr<RouterView> shownView(Router& router) {
        // Failures come back as null, since QVERIFY returns without a value and cannot be used in
        // a function that returns one. Callers check the pointer themselves.
        auto view = std::make_unique<RouterView>(router);
        // The fixed pixels in the tests rely on this size: (450, 300) is the centre, and (880,
        // 580) lies near the bottom right corner, well outside kCard.
        view->resize(900, 600);
        view->show();
        // Exposure comes first, then the first page. Waiting for isAnimating() to clear as well
        // means that a transition seen later belongs to the test's own navigation.
        if (!QTest::qWaitForWindowExposed(view.get())) return nullptr;
        if (!QTest::qWaitFor([&] { return view->currentPage() && !view->isAnimating(); })) return nullptr;
        return view;
    }

    // "/agent/:id" pages grow out of the container's rectangle, as in the app.
    void useCardRects(Router& router) {
        // What the router gets is the holder of the rectangle and a function for the list, not
        // their present values. Tests can therefore set the card after this call and still have
        // the next navigation use it.
        Services& services = env->services();
        router.setAgentOpening(services.agentCardRect(), [&services] { return services.allAgents().value(); });
    }

    // Gives an empty string for a null page or one of another type, so QTRY_COMPARE can poll it
    // while pages are being swapped.
    static QString titleOf(const RouterView& view) {
        const auto* page = qobject_cast<PlaceholderPage*>(view.currentPage());
        return page ? page->title() : QString();
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so sessions, the stored card rectangle
    // and the dialog count start afresh. If the QVERIFY fails here, Qt Test does not run the test
    // itself.
    void init() {
        env = std::make_unique<SignedInFixture>();
        QVERIFY(env->ready());
    }

    void cleanup() { env.reset(); }

    void tableHoldsTheFourteenRoutesInOrder() {
        // The whole ordered list is compared, so adding, dropping or moving a route fails here
        // until the expected list is changed with it.
        QStringList paths;
        for (const RouteDefinition& route : Router::routes()) paths << route.path;
        QCOMPARE(paths, (QStringList{"/", "/login", "/hub", "/agent/:id", "/dashboard", "/avisos", "/permissions",
                                     "/machines", "/suggestions", "/approvals", "/approvers-config", "/equipe",
                                     "/gente-gestao", "/acesso-pastas"}));
    }

    // Makes 26 rows per profile: 3 for the entry paths, 5 for the open ones and 2 for each of the
    // 9 guarded ones. With 12 profiles that is 312 rows.
    void redirects_data() {
        QTest::addColumn<AuthState>("state");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("expected");
        // Open to any signed-in user, whatever the rights. "/sem-rota" matches no route and still
        // stays as requested, which is what lets the view show its not-found page; the query on
        // the assistant's path has to survive too.
        const QStringList open{"/hub", "/acesso-pastas", "/agent/zarvo?chat=c-1", "/agent/quendra", "/sem-rota"};
        for (const Profile& p : profiles()) {
            // The presence of a user is what counts as being signed in.
            const bool in = p.state.user.has_value();
            const auto row = [&](const QString& requested, const QString& expected) {
                // addRow() formats the name into its own storage, so the temporary behind
                // qPrintable() need only live until the call returns.
                QTest::addRow("%s: %s", p.name, qPrintable(requested)) << p.state << requested << expected;
            };
            row("/", in ? "/hub" : "/login");
            row("/login", in ? "/hub" : "/login");
            // A signed-out request for the login page comes back untouched, query included,
            // instead of being rewritten to a bare "/login".
            row("/login?x=1", in ? "/hub" : "/login?x=1");
            for (const QString& path : open) row(path, in ? path : "/login");
            for (const QString& path : kGuarded) {
                // Sign-in is decided before rights. For the "avisos" profile "/avisos" stays and
                // "/machines" becomes "/hub"; signed out, both become "/login".
                row(path, !in ? "/login" : p.reaches.contains(path) ? path : "/hub");
                // The query does not change the decision and goes with a refusal.
                row(path + "?de=hub", !in ? "/login" : p.reaches.contains(path) ? path + "?de=hub" : "/hub");
            }
        }
    }
    void redirects() {
        QFETCH(AuthState, state);
        QFETCH(QString, requested);
        QFETCH(QString, expected);
        QCOMPARE(Router::resolve(requested, state), expected);
    }

    // Covers what match() does with a raw location: which pattern it fits, the decoded id and the
    // decoded "chat" value. A location that fits no pattern gives an empty route.
    void matchesPathAndQuery_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("chat");  // "<none>" when absent
        QTest::newRow("document assistant with a conversation")
            << "/agent/quendra?chat=chat_1712" << "/agent/:id" << "quendra" << "chat_1712";
        QTest::newRow("no conversation") << "/agent/zarvo" << "/agent/:id" << "zarvo" << "<none>";
        QTest::newRow("empty conversation") << "/agent/zarvo?chat=" << "/agent/:id" << "zarvo" << "";
        // The location must be split before it is decoded. Decoded first, %2F would add a path
        // segment, making this fail like "/agent/a/b" below, and %26 would cut the chat short at
        // "x y".
        QTest::newRow("encoded parts") << "/agent/bot%3Aa%2Fb?chat=x%20y%26z" << "/agent/:id" << "bot:a/b"
                                       << "x y&z";
        QTest::newRow("unknown id is kept raw") << "/agent/nao-existe" << "/agent/:id" << "nao-existe" << "<none>";
        QTest::newRow("missing id") << "/agent/" << "" << "" << "<none>";
        QTest::newRow("extra segment") << "/agent/a/b" << "" << "" << "<none>";
        // The query is read for routes that make no use of it as well.
        QTest::newRow("plain route with query") << "/hub?chat=1" << "/hub" << "" << "1";
        QTest::newRow("root") << "/" << "/" << "" << "<none>";
    }
    void matchesPathAndQuery() {
        QFETCH(QString, location);
        QFETCH(QString, route);
        QFETCH(QString, id);
        QFETCH(QString, chat);
        const RouteMatch m = Router::match(location);
        QCOMPARE(m.route, route);
        QCOMPARE(m.param(QStringLiteral("id")), id);
        const std::optional<QString> c = m.queryValue(QStringLiteral("chat"));
        // Folds an absent value into the table's marker while leaving an empty string as it is, so
        // the two cases stay distinct in one QString column.
        QCOMPARE(c.value_or(QStringLiteral("<none>")), chat);
    }

    // The id and the chat hold the separators of both parts of a location: slash, colon, space,
    // question mark, ampersand and equals sign, plus a letter outside ASCII. Any of them left
    // unencoded by agentLocation() could end a part early.
    void agentLocationRoundTrips() {
        const QString location = Router::agentLocation(QStringLiteral("bot:x/y z"), QStringLiteral("c?1&2=3 é"));
        const RouteMatch m = Router::match(location);
        QCOMPARE(m.route, Router::kAgent);
        QCOMPARE(m.param(QStringLiteral("id")), QStringLiteral("bot:x/y z"));
        QCOMPARE(m.queryValue(QStringLiteral("chat")), std::optional<QString>(QStringLiteral("c?1&2=3 é")));
        // Without a conversation there must be no "chat" in the query at all: an empty one would
        // be reported as present.
        QVERIFY(!Router::match(Router::agentLocation(QStringLiteral("zarvo"))).queryValue(QStringLiteral("chat")));
    }

    // One router lives through the whole sequence, so each step starts from the location left by
    // the one before. Apart from the go() calls, the moves come from the controller's states
    // alone.
    void refreshFollowsEveryAuthState() {
        Router router(auth());
        QCOMPARE(router.location(), QStringLiteral("/login"));  // a fresh start: "/" then "/login"
        QSignalSpy moves(&router, &Router::locationChanged);

        signInAs(kAdmin);  // the silent start moves the user on by itself
        QCOMPARE(router.location(), QStringLiteral("/hub"));
        router.go(QStringLiteral("/dashboard"));
        QCOMPARE(router.location(), QStringLiteral("/dashboard"));

        // New rights in a new state re-check the screen on show.
        signInAs(kPlain);
        // The screen on show was "/dashboard", which this user may not open, so the new state
        // alone sends the router to "/hub".
        QCOMPARE(router.location(), QStringLiteral("/hub"));
        // A refused request is redirected, not ignored. Here the target is where the router
        // already stands, so the next step asks for an open route to show that go() still works
        // for this user.
        router.go(QStringLiteral("/machines"));
        QCOMPARE(router.location(), QStringLiteral("/hub"));
        router.go(QStringLiteral("/acesso-pastas"));
        QCOMPARE(router.location(), QStringLiteral("/acesso-pastas"));

        // Sign-out and session expiry need nobody to call the router.
        runTask(auth().signOut());
        QCOMPARE(router.location(), QStringLiteral("/login"));
        signInAs(kAdmin);
        router.go(QStringLiteral("/permissions"));
        // Ends the session on the server's side only; the client finds out with its next request.
        // That request has to throw, and the same failure has to sign the controller out, which
        // takes the router to "/login" with no call to go().
        env->server().seed().sessions.clear();
        QVERIFY_THROWS_EXCEPTION(ApiError, runTask(env->services().apiClient().get(QStringLiteral("/api/auth/me"))));
        QCOMPARE(router.location(), QStringLiteral("/login"));
        QCOMPARE(moves.last().first().toString(), QStringLiteral("/login"));
    }

    // Checks which builder makes the page of a location and which arguments reach it. The builders
    // write to locals captured by reference, so the values can be compared once the page is up.
    void viewShowsTheRoutesPages() {
        Router router(auth());
        std::optional<QString> quendraChat;
        QString agentId;
        std::optional<QString> agentChat;
        // A builder set for one id wins over the general one below, which gets the other ids,
        // including those that no assistant has.
        router.setAssistantScreenBuilder(QStringLiteral("quendra"), [&](const QString&, const std::optional<QString>& chat) {
            quendraChat = chat;
            return new QLabel(QStringLiteral("quendra"));
        });
        router.setAgentScreenBuilder([&](const QString& id, const std::optional<QString>& chat) {
            agentId = id;
            agentChat = chat;
            return new QLabel(QStringLiteral("agent"));
        });
        auto view = shownView(router);
        QVERIFY(view);
        QVERIFY(qobject_cast<PlaceholderLoginPage*>(view->currentPage()));

        signInAs(kAdmin);
        QTRY_COMPARE(titleOf(*view), QStringLiteral("Início"));
        QCOMPARE(qobject_cast<PlaceholderPage*>(view->currentPage())->location(), QStringLiteral("/hub"));

        router.go(QStringLiteral("/agent/quendra?chat=chat_9"));
        // Waits on shownLocation() and not on router.location(): the latter is right before the
        // page exists, and quendraChat would then be read too early.
        QTRY_COMPARE(view->shownLocation(), QStringLiteral("/agent/quendra?chat=chat_9"));
        QCOMPARE(quendraChat, std::optional<QString>(QStringLiteral("chat_9")));
        QCOMPARE(qobject_cast<QLabel*>(view->currentPage())->text(), QStringLiteral("quendra"));

        router.go(QStringLiteral("/agent/desconhecido"));
        QTRY_COMPARE(view->shownLocation(), QStringLiteral("/agent/desconhecido"));
        QCOMPARE(agentId, QStringLiteral("desconhecido"));
        // A location without "chat" hands the builder an empty optional, not an empty string.
        QVERIFY(!agentChat);

        router.go(QStringLiteral("/gente-gestao"));
        QTRY_COMPARE(titleOf(*view), QStringLiteral("Gente & Gestão"));

        // A path of no route offers the way back.
        router.go(QStringLiteral("/sem-rota"));
        QTRY_VERIFY(qobject_cast<NotFoundPage*>(view->currentPage()));
        qobject_cast<NotFoundPage*>(view->currentPage())->backButton()->click();
        QTRY_COMPARE(titleOf(*view), QStringLiteral("Início"));
    }

    void eachRouteComesInWithItsTransition_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QRect>("cardRect");  // null: none stored
        QTest::addColumn<PageTransitionKind>("kind");
        QTest::addColumn<int>("forwardMs");
        QTest::newRow("ordinary screen") << "/machines" << QRect() << PageTransitionKind::FadeThrough << 300;
        // A stored card matters to assistant pages only, so this row expects the same kind and
        // time as the one without a card.
        QTest::newRow("ordinary screen after a card") << "/machines" << kCard << PageTransitionKind::FadeThrough
                                                      << 300;
        QTest::newRow("assistant without a tapped card")
            << "/agent/zarvo" << QRect() << PageTransitionKind::AgentFade << 420;
        QTest::newRow("assistant from its card") << "/agent/zarvo" << kCard << PageTransitionKind::HubToAgent << 420;
        QTest::newRow("login") << "/login" << QRect() << PageTransitionKind::Fade << 350;
    }
    void eachRouteComesInWithItsTransition() {
        // The test measures durations with a clock, so the animations must run at their full
        // length.
        const AnimationScaleOverride realTime(1);
        QFETCH(QString, location);
        QFETCH(QRect, cardRect);
        QFETCH(PageTransitionKind, kind);
        QFETCH(int, forwardMs);
        signInAs(kAdmin);
        // Built after the sign-in, so the router starts at "/hub" and the first page shown is the
        // home page.
        Router router(auth());
        useCardRects(router);
        if (!cardRect.isNull()) env->services().agentCardRect().set(cardRect);
        auto view = shownView(router);
        QVERIFY(view);
        QCOMPARE(router.location(), QStringLiteral("/hub"));
        QVERIFY(!view->isAnimating());  // the window's first page comes in at once
        // A QPointer turns null when its widget is destroyed, which is how the deletion of the
        // covered page is noticed further down.
        QPointer<QWidget> hub = view->currentPage();

        QSignalSpy finished(view.get(), &RouterView::transitionFinished);
        QElapsedTimer clock;
        // The clock starts when the new page is shown, so the time taken to build it does not
        // count as part of the transition.
        connect(view.get(), &RouterView::pageShown, this, [&] { clock.start(); });
        // go() cannot lead to the login page here, because a signed-in user asking for "/login" is
        // redirected to "/hub". Signing out is the way there.
        if (location == Router::kLogin)
            runTask(auth().signOut());
        else
            router.go(location);
        QTRY_VERIFY(view->isAnimating());
        QCOMPARE(view->transition()->kind(), kind);
        QTRY_VERIFY(!hub);  // the covered page is gone; only its picture is shown
        QVERIFY(finished.wait(2000));
        // The 40 ms below allow for timer steps and the 400 ms above for a busy machine: an
        // expected 420 ms passes from 380 up to 819.
        QVERIFY2(clock.elapsed() >= forwardMs - 40, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(clock.elapsed() < forwardMs + 400, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!view->isAnimating());
        QCOMPARE(view->shownLocation(), router.location());
    }

    // The page grows out of the card tinted with its assistant's colours (the
    // IT assistant's for an id nobody has), is live once whole, and shrinks
    // back into the card when the home page returns.
    void assistantPageGrowsOutOfTheCardAndBackInto_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("tintOf");
        QTest::newRow("IT assistant") << "zarvo" << "zarvo";
        QTest::newRow("HR assistant") << "tuli-v2" << "tuli-v2";
        QTest::newRow("unknown id") << "nao-existe" << "zarvo";
    }
    void assistantPageGrowsOutOfTheCardAndBackInto() {
        const AnimationScaleOverride realTime(1);
        QFETCH(QString, id);
        QFETCH(QString, tintOf);
        // tintMiddle() mixes the light theme's colours, so the page has to be painted in that
        // theme.
        painttest::useTheme(Brightness::Light);
        signInAs(kAdmin);
        Router router(auth());
        useCardRects(router);
        router.setAgentScreenBuilder([](const QString& agent, const std::optional<QString>&) { return buttonPage(agent); });
        auto view = shownView(router);
        QVERIFY(view);
        // Taken before the navigation, from a point the card does not cover. It is the reference
        // for the home screen around the box and, at the end, for the place where the card was.
        const QColor home = view->grab().toImage().pixelColor(880, 580);
        env->services().agentCardRect().set(kCard);

        router.go(Router::agentLocation(id));
        QTRY_VERIFY(view->isAnimating());
        QCOMPARE(view->transition()->kind(), PageTransitionKind::HubToAgent);
        // Sets the progress by hand, so the picture does not depend on how much time has passed.
        view->transition()->setValue(0.2);
        const QImage growing = painttest::shoot(view.get(), QStringLiteral("router-hub-to-agent-2"));
        // The box comes from the same function of card, size and progress as the transition's own
        // frame. Its centre lies halfway along the diagonal of the tint, hence the comparison with
        // tintMiddle().
        const auto f = HubToAgentTransition::frameAt(QRectF(kCard), QSizeF(view->size()), 0.2);
        COMPARE_COLOR(growing.pixelColor(f.box.center().toPoint()), tintMiddle(builtIn(tintOf)));
        COMPARE_COLOR(growing.pixelColor(880, 580), home);  // the home screen's picture around it

        // Must exist before finish(), which emits the signal within the call: the count is
        // compared on the very next line, with no event loop in between.
        QSignalSpy finished(view.get(), &RouterView::transitionFinished);
        view->transition()->finish();
        QCOMPARE(finished.count(), 1);
        QTRY_VERIFY(!view->transition());
        // The live page takes the pointer where the picture was.
        auto* button = qobject_cast<QPushButton*>(view->currentPage());
        QVERIFY(button);
        // childAt() gives the topmost visible child, so an overlay left behind would be found here
        // in place of the button.
        QCOMPARE(view->childAt(QPoint(450, 300)), button);
        QSignalSpy clicked(button, &QPushButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(450, 300));
        QCOMPARE(clicked.count(), 1);

        router.go(Router::kHub);
        QTRY_VERIFY(view->isAnimating());
        QCOMPARE(view->transition()->kind(), PageTransitionKind::HubToAgent);
        QVERIFY(view->transition()->isReversed());
        QCOMPARE(titleOf(*view), QStringLiteral("Início"));  // the live page under it is already home
        // When closing, the value runs from 1 down to 0, so 0.1 is a box nearly back in its card
        // and not one that has just begun to shrink.
        view->transition()->setValue(0.1);
        const QImage shrinking = painttest::shoot(view.get(), QStringLiteral("router-agent-to-hub-1"));
        const auto back = HubToAgentTransition::frameAt(QRectF(kCard), QSizeF(view->size()), 0.1);
        COMPARE_COLOR(shrinking.pixelColor(back.box.center().toPoint()), tintMiddle(builtIn(tintOf)));
        COMPARE_COLOR(shrinking.pixelColor(880, 580), home);
        view->transition()->finish();
        QTRY_VERIFY(!view->isAnimating());
        // The card's centre is (219, 159), the last place the shrinking box covered. The home
        // colour there means no tint remains.
        COMPARE_COLOR(view->grab().toImage().pixelColor(kCard.center()), home);
    }

    void closingRunsBackwardsInItsOwnTime() {
        const AnimationScaleOverride realTime(1);
        signInAs(kAdmin);
        Router router(auth());
        useCardRects(router);
        env->services().agentCardRect().set(kCard);
        // Asked for before a view exists, so the view starts on this assistant page and the next
        // one opens over it.
        router.go(QStringLiteral("/agent/zarvo"));
        auto view = shownView(router);  // the first page: no transition
        QVERIFY(view);
        router.go(QStringLiteral("/agent/tuli-v2?chat=c-1"));
        QTRY_VERIFY(view->isAnimating());
        view->transition()->finish();
        QTRY_VERIFY(!view->isAnimating());

        QList<double> values;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] {
            // The sampler also fires before the transition starts and after it is gone, when there
            // is no overlay to read.
            if (view->transition()) values << view->transition()->value();
        });
        sampler.start(10);
        QSignalSpy finished(view.get(), &RouterView::transitionFinished);
        QElapsedTimer clock;
        clock.start();
        router.go(Router::kHub);
        QVERIFY(finished.wait(2000));
        // This clock starts before go() and so includes building the page. It gives a lower bound
        // for the closing; the upper one is the 2000 ms of the wait.
        QVERIFY2(clock.elapsed() >= 260, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(values.size() >= 3);
        // Sorted when read from the end means the values do not rise over time, though repeats are
        // allowed. A stuck run such as 1, 1, 1 would pass here, so the next check also asks that
        // the last value be below the first.
        QVERIFY(std::is_sorted(values.rbegin(), values.rend()));  // from 1 down to 0
        QVERIFY(values.first() <= 1 && values.last() >= 0 && values.last() < values.first());
        QCOMPARE(titleOf(*view), QStringLiteral("Início"));
    }

    void assistantPageOpenedWithoutACardFadesBackToHome() {
        const AnimationScaleOverride realTime(1);
        signInAs(kAdmin);
        Router router(auth());
        useCardRects(router);
        auto view = shownView(router);
        QVERIFY(view);
        router.go(QStringLiteral("/agent/zarvo"));
        QTRY_VERIFY(view->isAnimating());
        QCOMPARE(view->transition()->kind(), PageTransitionKind::AgentFade);
        view->transition()->finish();
        QTRY_VERIFY(!view->isAnimating());
        env->services().agentCardRect().set(kCard);  // written later: not where this page came from
        router.go(Router::kHub);
        QTRY_VERIFY(view->isAnimating());
        // The way back depends on how the page came in, not on the rectangle stored at the moment
        // of leaving. Reading the holder again here would wrongly shrink the page into a card.
        QCOMPARE(view->transition()->kind(), PageTransitionKind::FadeThrough);
    }

    // The real chat screen growing over the signed-in page, in both themes:
    // pictures to look at, and the last frame is the live page itself.
    void chatScreenGrowsInBothThemes_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void chatScreenGrowsInBothThemes() {
        const AnimationScaleOverride realTime(1);
        QFETCH(Brightness, brightness);
        painttest::useTheme(brightness);
        signInAs(kAdmin);
        Router router(auth());
        useCardRects(router);
        installAgentScreen(router, env->services());
        auto view = shownView(router);
        QVERIFY(view);
        // Enlarged once the home page has settled and before the card is set, so the whole
        // animation runs at this size.
        view->resize(1280, 800);
        env->services().agentCardRect().set(QRect(64, 180, 260, 200));
        router.go(QStringLiteral("/agent/zarvo"));
        QTRY_VERIFY(view->isAnimating());
        QCOMPARE(view->transition()->kind(), PageTransitionKind::HubToAgent);
        // Five pictures per theme. The file name carries int(v * 10), so they end in 0, 2, 5, 9
        // and 10.
        for (const double v : {0.0, 0.2, 0.5, 0.9, 1.0}) {
            view->transition()->setValue(v);
            const QImage shot = painttest::shoot(
                view.get(), QStringLiteral("router-chat-grows-%1-%2").arg(painttest::themeName(brightness)).arg(int(v * 10)));
            // An exact comparison of doubles holds here because v is the literal from the list and
            // is not computed.
            if (v == 1.0) {
                // QImage's equality also looks at the pixel format, so the page's picture is
                // converted to that of the shot first.
                const QImage page = view->transition()->page().toImage().convertToFormat(shot.format());
                QCOMPARE(shot, page);
            }
        }
        view->transition()->finish();
        QTRY_VERIFY(!view->isAnimating());
        // The theme is not tied to this view, so it is put back for the tests that run after the
        // dark row.
        painttest::useTheme(Brightness::Light);
    }

    // Whatever happens while the page grows, the morph ends at once and the
    // page asked for last is on screen, alone and live.
    void navigationDuringTheMorphEndsItCleanly_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("lands");
        QTest::addColumn<PageTransitionKind>("next");
        QTest::addColumn<bool>("reversed");
        QTest::newRow("a second card") << "card" << "/agent/tuli-v2" << PageTransitionKind::HubToAgent << false;
        // This row expects no new transition, so its branch checks just "lands" and leaves the
        // last two columns unread.
        QTest::newRow("the same card again") << "same" << "/agent/zarvo" << PageTransitionKind::HubToAgent << false;
        QTest::newRow("sign-out") << "signOut" << "/login" << PageTransitionKind::Fade << false;
        QTest::newRow("back home") << "home" << "/hub" << PageTransitionKind::HubToAgent << true;
    }
    void navigationDuringTheMorphEndsItCleanly() {
        const AnimationScaleOverride realTime(1);
        QFETCH(QString, action);
        QFETCH(QString, lands);
        QFETCH(PageTransitionKind, next);
        QFETCH(bool, reversed);
        signInAs(kAdmin);
        Router router(auth());
        useCardRects(router);
        router.setAgentScreenBuilder([](const QString& agent, const std::optional<QString>&) { return buttonPage(agent); });
        auto view = shownView(router);
        QVERIFY(view);
        env->services().agentCardRect().set(kCard);
        router.go(QStringLiteral("/agent/zarvo"));
        QTRY_VERIFY(view->isAnimating());
        // Both are watched through QPointers because the test later waits for them to be
        // destroyed; plain pointers would dangle.
        QPointer<PageTransitionOverlay> opening = view->transition();
        QPointer<QWidget> first = view->currentPage();
        opening->setValue(0.5);  // held halfway

        if (action == QLatin1String("card")) {
            // The second card's place has to be stored before go(), as a tap on it would have
            // done, or the page would grow from the first card.
            env->services().agentCardRect().set(QRect(400, 80, 240, 160));
            router.go(QStringLiteral("/agent/tuli-v2"));
        } else if (action == QLatin1String("same")) {
            router.go(QStringLiteral("/agent/zarvo"));
        } else if (action == QLatin1String("signOut")) {
            runTask(auth().signOut());
        } else {
            router.go(Router::kHub);
        }
        if (action == QLatin1String("same")) {
            // Gives the event loop time to build a page, if one had wrongly been scheduled, before
            // checking that the overlay is still the same one.
            QTest::qWait(50);
            QCOMPARE(view->transition(), opening.data());  // nothing new to show; it goes on
            opening->finish();
        } else {
            // A different overlay must be in place, then the old overlay and the half-opened page
            // must both be gone. A missing transition does not satisfy the first condition.
            QTRY_VERIFY(view->transition() && view->transition() != opening);
            QTRY_VERIFY(!opening);
            QTRY_VERIFY(!first);
            QCOMPARE(view->transition()->kind(), next);
            QCOMPARE(view->transition()->isReversed(), reversed);
            // The opening was held at 0.5 and closing lowers the value, so anything above 0.5
            // would mean the page had jumped to full size before shrinking.
            if (reversed) QVERIFY(view->transition()->value() <= 0.5);  // from where it stood
            // Created after the new transition has begun, so the end of the interrupted one is not
            // taken for it.
            QSignalSpy finished(view.get(), &RouterView::transitionFinished);
            QVERIFY(finished.wait(2000));
        }
        QTRY_VERIFY(!view->isAnimating());
        QCOMPARE(view->shownLocation(), lands);
        QCOMPARE(router.location(), lands);
        QList<QWidget*> onScreen;
        // Direct children are enough, since pages and overlays sit right under the view. One
        // visible child, the current page, means nothing was left over it.
        for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible()) onScreen << child;
        QCOMPARE(onScreen, QList<QWidget*>{view->currentPage()});
        QWidget* under = view->childAt(QPoint(450, 300));
        // childAt() returns the deepest widget at the point, which may be one inside the page.
        QVERIFY(under == view->currentPage() || view->currentPage()->isAncestorOf(under));
    }

    // Animations off: each navigation lands on its page with nothing left over it.
    void withoutAnimationEveryPageComesInAtOnce() {
        const AnimationScaleOverride off(0);
        signInAs(kAdmin);
        Router router(auth());
        auto view = shownView(router);
        QVERIFY(view);
        QSignalSpy finished(view.get(), &RouterView::transitionFinished);
        QSignalSpy shown(view.get(), &RouterView::pageShown);
        router.go(QStringLiteral("/avisos"));
        QVERIFY(shown.wait(2000));
        // The signal still comes once per navigation with animations off, so code waiting for the
        // end of a transition is not left hanging.
        QCOMPARE(finished.count(), 1);  // the fade-through played and ended in the same turn
        QVERIFY(!view->isAnimating());
        QCOMPARE(view->shownLocation(), QStringLiteral("/avisos"));
        QCOMPARE(view->currentPage()->geometry(), view->rect());

        // The reveal has to be asked for before the navigation that uses it. With no animation it
        // is used up all the same, as the cleared loginReveal() below shows, and cannot show up on
        // a later visit to the home page.
        router.requestWelcomeReveal();
        router.go(Router::kHub);
        QVERIFY(shown.wait(2000));
        QCOMPARE(finished.count(), 2);
        QVERIFY(!view->isAnimating());
        QVERIFY(!router.loginReveal());
        QCOMPARE(titleOf(*view), QStringLiteral("Início"));
    }

    // Start-up builds the first page before the window is shown, so that the
    // window's first frame carries it; the turn of the event loop that would
    // have built it then changes nothing.
    void thePendingPageIsBuiltOnRequest() {
        Router router(auth());
        RouterView view(router);
        QSignalSpy shown(&view, &RouterView::pageShown);
        // Constructing the view schedules the first page but does not build it.
        QVERIFY(!view.currentPage());
        view.showPendingPage();
        QPointer<QWidget> first = view.currentPage();
        QVERIFY(first);
        QCOMPARE(view.shownLocation(), Router::kLogin);
        QCOMPARE(shown.count(), 1);

        view.showPendingPage();  // nothing pending any more
        // Runs the turn that was scheduled at construction. The same pointer and the unchanged
        // count afterwards show that it did not build a second page.
        QCoreApplication::processEvents();
        QCOMPARE(view.currentPage(), first.data());
        QCOMPARE(shown.count(), 1);

        // A navigation after it is built on the next turn as before.
        signInAs(kAdmin);
        QTRY_COMPARE(view.shownLocation(), QStringLiteral("/hub"));
        QVERIFY(!first);
    }

    void welcomeRevealPlaysOncePerSignIn() {
        const AnimationScaleOverride realTime(1);
        Router router(auth());
        auto view = shownView(router);
        QVERIFY(view);
        // Created after the login page is up, so the count compared below covers the home page
        // alone.
        QSignalSpy shown(view.get(), &RouterView::pageShown);

        // As the login screen does after its sign-in: the state moves the
        // router first, then the screen asks for the reveal and the home page
        // in the same turn of the event loop.
        storeSession(kAdmin);
        bool done = false;
        // The callback runs once the controller has published its new state but before the event
        // loop turns again. That is why the router is already at "/hub" while the view has started
        // nothing.
        QCoro::connect(auth().bootstrap(), this, [&](bool signedIn) {
            QCOMPARE(router.location(), Router::kHub);
            QVERIFY(!view->isAnimating());
            router.requestWelcomeReveal();
            // The location is already "/hub", so this call changes nothing there; together with
            // the request it must still end in one page and one transition.
            router.go(Router::kHub);
            done = signedIn;
        });
        QTRY_VERIFY(done);
        QTRY_VERIFY(view->isAnimating());
        QCOMPARE(view->transition()->kind(), PageTransitionKind::WelcomeReveal);
        QCOMPARE(shown.count(), 1);  // one page built for both
        // The request is used up once the transition starts, which is why the second visit to the
        // home page at the end of this test plays the ordinary fade-through.
        QVERIFY(!router.loginReveal());
        // Halfway, as the window shows it: the sign-in page under the puddle.
        view->transition()->setValue(0.5);
        const QImage half = painttest::shoot(view.get(), QStringLiteral("router-welcome-reveal-5"));
        const QPointF c(450, 300);
        const double big = PuddleMorphTransition::maxRadius(QSizeF(900, 600), c);
        // Two circles grow from the centre: the page's at progress 0.5 and the puddle's slightly
        // ahead at 0.56. The band between their radii shows the puddle's colour, and the middle of
        // that band is sampled below.
        const double page = big * Motion::easeOutCubic().valueForProgress(0.5);
        const double puddle = big * Motion::easeOutCubic().valueForProgress(0.56);
        // A unit vector from the centre to the top left corner. The length of (450, 300) is about
        // 540.8, so it is roughly (-0.83, -0.55).
        const QPointF towardsCorner = -c / std::hypot(c.x(), c.y());
        COMPARE_COLOR(half.pixelColor(1, 1), view->palette().window().color());  // the corner still shows login
        COMPARE_COLOR(half.pixelColor((c + towardsCorner * (page + puddle) / 2).toPoint()),
                      PuddleMorphTransition::puddleColorFor(false));
        // 260 pixels below the centre, which is inside the page's circle at this point.
        COMPARE_COLOR(half.pixelColor(450, 560), view->palette().window().color());  // the home page
        view->transition()->finish();
        QTRY_VERIFY(!view->isAnimating());

        router.go(QStringLiteral("/avisos"));
        QTRY_COMPARE(view->shownLocation(), QStringLiteral("/avisos"));
        QTRY_VERIFY(!view->isAnimating());
        router.go(Router::kHub);
        QTRY_VERIFY(view->isAnimating());
        QCOMPARE(view->transition()->kind(), PageTransitionKind::FadeThrough);
    }

    void revealStillPlaysWhenTheHomePageIsAlreadyShown() {
        const AnimationScaleOverride realTime(1);
        Router router(auth());
        auto view = shownView(router);
        QVERIFY(view);
        signInAs(kAdmin);
        QTRY_COMPARE(titleOf(*view), QStringLiteral("Início"));
        // Kept to show that the reveal plays over the existing home page and does not build
        // another.
        QPointer<QWidget> hub = view->currentPage();

        router.requestWelcomeReveal();
        router.go(Router::kHub);
        // The fade-through of the sign-in may still be running, so isAnimating() alone could be
        // satisfied by the wrong transition; the kind is polled with it.
        QTRY_VERIFY(view->isAnimating() && view->transition()->kind() == PageTransitionKind::WelcomeReveal);
        QCOMPARE(view->currentPage(), hub.data());  // the same page, revealed
    }

    void silentStartUsesTheFadeThrough() {
        const AnimationScaleOverride realTime(1);
        Router router(auth());
        auto view = shownView(router);
        QVERIFY(view);
        signInAs(kAdmin);
        QTRY_VERIFY(view->isAnimating());
        // The move from login to home looks the same as after an interactive sign-in. What differs
        // is that nobody called requestWelcomeReveal().
        QCOMPARE(view->transition()->kind(), PageTransitionKind::FadeThrough);
    }

    void signOutReplacesAGuardedScreen() {
        signInAs(kAdmin);
        Router router(auth());
        // Moves the router before the view exists, so the guarded screen is the first page the
        // view builds.
        router.go(QStringLiteral("/machines"));
        auto view = shownView(router);
        QVERIFY(view);
        QCOMPARE(titleOf(*view), QStringLiteral("Máquinas"));
        runTask(auth().signOut());
        QTRY_VERIFY(qobject_cast<PlaceholderLoginPage*>(view->currentPage()));
    }

    void pagesArePluggedInAfterTheFact() {
        Router router(auth());
        auto view = shownView(router);
        QVERIFY(view);
        QPointer<QWidget> placeholder = view->currentPage();
        QVERIFY(qobject_cast<PlaceholderLoginPage*>(placeholder));
        // Setting a builder for the route on show must replace the page already there, with no
        // navigation. The swap has no transition, and the placeholder is destroyed afterwards.
        router.setPageBuilder(Router::kLogin, [](const RouteMatch&) { return new QLabel(QStringLiteral("login")); });
        QTRY_VERIFY(qobject_cast<QLabel*>(view->currentPage()));
        QVERIFY(!view->isAnimating());
        QTRY_VERIFY(!placeholder);
    }

    void sameRouteWithAnotherQueryIsRebuiltInPlace() {
        signInAs(kAdmin);
        Router router(auth());
        QList<std::optional<QString>> chats;
        // Appends one entry per page built, so the final comparison checks the number of builds as
        // well as the arguments.
        router.setAgentScreenBuilder([&](const QString&, const std::optional<QString>& chat) {
            chats << chat;
            return new QLabel;
        });
        router.go(QStringLiteral("/agent/tuli?chat=a"));
        auto view = shownView(router);
        QVERIFY(view);
        router.go(QStringLiteral("/agent/tuli?chat=b"));
        QTRY_COMPARE(view->shownLocation(), QStringLiteral("/agent/tuli?chat=b"));
        // The route and the id are unchanged and only the query differs, so the page is swapped
        // without a transition.
        QVERIFY(!view->isAnimating());
        router.go(QStringLiteral("/agent/tuli?chat=b"));  // the same location again builds nothing
        QTest::qWait(50);
        QCOMPARE(chats, (QList<std::optional<QString>>{QStringLiteral("a"), QStringLiteral("b")}));
    }

    void placeholderLoginSignsInThroughTheController() {
        // Has to be in place before the click, which opens the dialog.
        env->answerDialogAs({});  // the user closes the window
        Router router(auth());
        auto view = shownView(router);
        QVERIFY(view);
        auto* login = qobject_cast<PlaceholderLoginPage*>(view->currentPage());
        QVERIFY(login);
        QCOMPARE(login->signInButton()->text(), QStringLiteral("Entrar com a Microsoft"));
        login->signInButton()->click();
        QTRY_COMPARE(login->errorLabel()->text(), AuthController::kCancelado);
        QCOMPARE(env->dialogsOpened(), 1);
        // A cancelled sign-in leaves the page usable: the button can be pressed again and the
        // router has not moved.
        QVERIFY(login->signInButton()->isEnabled());
        QCOMPARE(router.location(), QStringLiteral("/login"));
    }
};

// Creates the application object that widgets need and runs the private slots in the order they
// are declared. The include after it brings in the meta-object code, as the class with Q_OBJECT is
// defined in a .cpp and not in a header.
QTEST_MAIN(TestRouter)
#include "tst_router.moc"
