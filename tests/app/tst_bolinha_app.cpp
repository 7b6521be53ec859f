// The ball's window in this process, over the real window and the stand-in:
// the face opens the panel, Escape collapses it with the conversation kept,
// the person is read again before every showing, a late answer lands in the
// hidden panel, and "Encerrar" fades out and leaves with 0.
#include "core/http/api_client.h"
#include "design_system/atoms/round_icon_button.h"
#include "core/auth/auth_controller.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "features/chat_atendimento/views/service_desk_views.h"
#include "features/chat_atendimento/views/chat_atendimento_panel.h"
#include "features/chat_atendimento/state/service_desk_chat.h"
#include "app/bolinha_app.h"
#include "features/bolinha/state/bolinha_controller.h"
#include "features/bolinha/data/bolinha_launcher.h"
#include "app/bolinha_services.h"
#include "features/bolinha/data/stored_session_person.h"
#include "platform/ball_window.h"
#include "support/async_test.h"
#include "support/ball_fakes.h"
#include "support/child_process.h"
#include "support/drawn_text.h"
#include "support/signed_in_fixture.h"
#include "widgets/composer_field.h"
#include "widgets/paint_test_helpers.h"

#include <QApplication>
#include <QBuffer>
#include <QScreen>
#include <QScrollArea>
#include <QTcpServer>
#include <QtTest>

#include <memory>
#include <optional>

using namespace painttest;
using namespace std::chrono_literals;

namespace {
const QString kBeatriz = u"beatriz.fonseca@grupodornell.com.br"_qs;

// The ball's port for one test: a free one, where the main window's
// container knocks too.
struct BallPort {
    quint16 number = freeLoopbackPort();
    BallPort() { qputenv("TESSURO_BALL_PORT", QByteArray::number(number)); }
    ~BallPort() { qunsetenv("TESSURO_BALL_PORT"); }
};

struct BallFixture {
    SignedInFixture fx;
    std::shared_ptr<QtBallWindow> window = std::make_shared<QtBallWindow>();
    std::shared_ptr<FakeDisplays> displays = std::make_shared<FakeDisplays>();
    std::unique_ptr<BolinhaServices> services;
    std::unique_ptr<BolinhaApp> app;
    QList<int> exits;
    int hubOpens = 0;
    bool faceOnScreen = false;
    std::optional<BallPort> port;
    std::unique_ptr<QTcpServer> server;

    BallFixture() {
        BolinhaQuit::instance().resetForTests();
        displays->areas = {QRect(0, 0, 1280, 800)};
        services = std::make_unique<BolinhaServices>(
            BolinhaServices::Parts{fx.fakes().services(), window, displays});
        BolinhaController& controller = services->bolinha();
        controller.setBeforeShow([this] { return services->signedInPerson().refresh(); });
        app = std::make_unique<BolinhaApp>(
            *services, BolinhaApp::Actions{[this] { ++hubOpens; }, [this](int code) { exits << code; }});
        window->attach(app.get());
        runTask(app->prepararJanela(QPointF(600, 300)));
        app->mount();
        QObject::connect(app->face(), &BolinhaFace::firstFrameShown, app.get(), [this] { faceOnScreen = true; });
        runTask(app->encolherParaBolinha());
        controller.markReady();
    }
    ~BallFixture() {
        QTRY_VERIFY(!controller().ocupado());
        server.reset();
        app.reset();
        services.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    BolinhaController& controller() { return services->bolinha(); }
    // Serves the ball's port (a free one of its own), as the process does.
    bool listen() {
        port.emplace();
        server.reset(listenAsBall(*services));
        return server != nullptr;
    }
    // The reads and the session check a showing starts in the background are done.
    void settlePerson() {
        QTRY_VERIFY_WITH_TIMEOUT(
            !services->signedInPerson().validating() && !services->signedInPerson().rechecking(), 10000);
    }
    void show() {
        runTask(controller().trazerParaFrente());
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        // The face's first frame reads the store.
        QTRY_VERIFY(faceOnScreen || controller().state() == BolinhaEstado::painel);
        settlePerson();
    }
    void tap() {
        QTest::mouseClick(app->face(), Qt::LeftButton, {}, QPoint(28, 28));
        QTRY_COMPARE(controller().state(), BolinhaEstado::painel);
        QTRY_VERIFY(!controller().ocupado());
        settlePerson();
    }
    void escape() {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : app.get(), Qt::Key_Escape);
        QTRY_COMPARE(controller().state(), BolinhaEstado::bolinha);
        QTRY_VERIFY(!controller().ocupado());
    }
};
}  // namespace

class TestBolinhaApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { useTheme(Brightness::Light); }

    // The ball goes while its window is still being placed: the rest of the
    // preparation is dropped, and nothing of it lands on the controller or
    // the window it leaves behind.
    void goingWhileBeingPlacedLeavesTheRest() {
        SignedInFixture fx;
        auto window = std::make_shared<FakeBallWindow>();
        window->latency = 40ms;
        auto displays = std::make_shared<FakeDisplays>();
        displays->areas = {QRect(0, 0, 1280, 800)};
        BolinhaServices services(BolinhaServices::Parts{fx.fakes().services(), window, displays});
        auto app = std::make_unique<BolinhaApp>(services, BolinhaApp::Actions{[] {}, [](int) {}});
        QCoro::Task<void> preparing = app->prepararJanela(QPointF(600, 300));
        app.reset();
        runTask(std::move(preparing));
        QTest::qWait(100);
        QCOMPARE(window->moves.size(), 1);  // the move that was on its way
        QVERIFY(!services.bolinha().ultimaBolinha());
        QVERIFY(!window->toolWindow);
    }

    void preparedAsTheBallWhereAsked() {
        BallFixture b;
        QVERIFY(b.fx.ready());
        QCOMPARE(b.app->windowTitle(), u"Tessuro Bolinha"_qs);
        QVERIFY(b.app->windowFlags().testFlag(Qt::Tool));
        QVERIFY(b.app->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(b.app->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(b.app->geometry(), QRect(600, 300, 56, 56));
        QVERIFY(!b.app->isVisible());  // shown only when asked
        b.show();
        QVERIFY(b.app->isVisible());
        QVERIFY(b.app->face()->isVisible());
        // The panel waits for the first opening.
        QVERIFY(!b.app->painel());
        b.tap();
        QVERIFY(b.app->painel() && b.app->painel()->isVisible());
        QVERIFY(!b.app->face()->isVisible());
    }

    // A tap opens the panel towards the screen's centre; Escape collapses
    // it, and what was typed is there at the next opening.
    void tapOpensEscapeCollapsesTextSurvives() {
        BallFixture b;
        b.fx.storeSession(kBeatriz);
        b.show();
        b.tap();
        QCOMPARE(b.app->geometry(), QRect(600, 228, 380, 560));  // kept 12 above the bottom
        ChatAtendimentoPanel* panel = b.app->panel();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->title(), u"Chat de Apontamento"_qs);
        QCOMPARE(panel->closeButton()->toolTip(), u"Recolher para a bolinha (Esc)"_qs);
        QVERIFY(panel->openHubButton() && panel->endButton());
        QVERIFY(!panel->detachButton());
        QCOMPARE(panel->chat()->email(), kBeatriz);

        panel->input()->setFocus();
        QTest::keyClicks(panel->input(), u"apontar 50 min"_qs);
        b.escape();
        QVERIFY(!panel->isVisible());
        QVERIFY(b.app->face()->isVisible());
        QCOMPARE(b.app->geometry().size(), QSize(56, 56));
        QCOMPARE(b.app->geometry().x(), 12);  // snapped to the nearer side, the left

        // Escape on the ball does nothing.
        QTest::keyClick(b.app->face(), Qt::Key_Escape);
        QCOMPARE(b.controller().state(), BolinhaEstado::bolinha);

        // Enter on the focused ball opens it again.
        b.app->face()->setFocus();
        QTest::keyClick(b.app->face(), Qt::Key_Return);
        QTRY_COMPARE(b.controller().state(), BolinhaEstado::painel);
        QCOMPARE(panel->input()->toPlainText(), u"apontar 50 min"_qs);

        QTest::mouseClick(panel->openHubButton(), Qt::LeftButton);
        QCOMPARE(b.hubOpens, 1);
    }

    // Signed out in the main window, or another person signed in: nothing of
    // the conversation before shows at the next opening.
    void anotherPersonSeesNothingOfTheLast() {
        BallFixture b;
        b.fx.storeSession(kBeatriz);
        b.show();
        b.tap();
        ChatAtendimentoPanel* panel = b.app->panel();
        panel->chat()->setEntrada(u"rascunho"_qs);
        panel->input()->setPlainText(u"rascunho"_qs);
        b.escape();

        b.fx.fakes().secureStore->values.remove(QString::fromLatin1(ApiClient::kTokenKey));
        b.tap();
        QCOMPARE(panel->chat()->email(), QString());
        QCOMPARE(panel->chat()->state().entrada, QString());
        QCOMPARE(panel->input()->toPlainText(), QString());
        b.escape();

        b.fx.storeSession(SignedInFixture::kAdmin);
        b.tap();
        QCOMPARE(panel->chat()->email(), SignedInFixture::kAdmin);
    }

    // The main window signs out while the ball's panel shows the person's
    // tickets, conversation, print and lookup: the ball drops them all at
    // once, with nobody acting in it, and nothing more goes out with the
    // person's token; another person's sign-in there is then the ball's
    // person. The main window's container and the ball's pieces talk over
    // the ball's real port, through the store they share.
    void theMainWindowsSignOutReachesAnOpenBall() {
        BallFixture b;
        QVERIFY(b.listen());
        QVERIFY(b.fx.signIn());
        const QString carolina = *b.fx.services().apiClient().sessionToken();
        b.show();
        b.tap();
        ChatAtendimentoPanel* panel = b.app->panel();
        QCOMPARE(panel->chat()->email(), SignedInFixture::kAdmin);
        QTRY_VERIFY(panel->chat()->carteira().value && !panel->chat()->carteira().loading);
        QTest::mouseClick(panel->areaToggle(), Qt::LeftButton);
        QTRY_VERIFY(!panel->rows().isEmpty());
        panel->chat()->buscarNumero(u"212300"_qs);
        QTRY_VERIFY(panel->foundCard());
        QImage print(40, 30, QImage::Format_RGB32);
        print.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        print.save(&out, "PNG");
        panel->chat()->adicionarPrint(png);
        panel->chat()->setEntrada(u"troquei o toner da impressora"_qs);
        panel->chat()->enviar();
        QTRY_COMPARE(panel->bubbleTexts().size(), 2);
        panel->chat()->adicionarPrint(png);
        panel->input()->setPlainText(u"rascunho de Carolina"_qs);
        QTRY_COMPARE(panel->thumbnails().size(), 1);

        QStringList shown;
        for (const DrawnText& t : drawnTexts(panel)) shown << t.text;
        QVERIFY(shown.join(u'\n').contains(u"Servidor de arquivos"_qs));
        QVERIFY(shown.join(u'\n').contains(u"Carolina"_qs));

        const qsizetype before = b.fx.server().requests().size();
        runTask(b.fx.auth().signOut());
        QTRY_COMPARE_WITH_TIMEOUT(panel->chat()->email(), QString(), 5000);
        QVERIFY(b.app->isVisible());
        QCOMPARE(b.controller().state(), BolinhaEstado::painel);
        QCoreApplication::processEvents();
        QVERIFY(panel->bubbleTexts().isEmpty());
        QVERIFY(panel->thumbnails().isEmpty());
        QVERIFY(!panel->foundCard());
        QVERIFY(panel->rows().isEmpty());
        QCOMPARE(panel->input()->toPlainText(), QString());
        QCOMPARE(panel->subtitle(), QString());
        // What the panel draws holds nothing of hers.
        QStringList drawn;
        for (const DrawnText& t : drawnTexts(panel)) drawn << t.text;
        const QString all = drawn.join(u'\n');
        for (const QString& hers : {u"Carolina"_qs, u"em aberto"_qs, u"toner"_qs, u"rascunho"_qs,
                                    u"Servidor de arquivos"_qs, u"Impressora do 3º"_qs})
            QVERIFY2(!all.contains(hers), qPrintable(all));
        shoot(b.app.get(), u"bolinha_signed_out_light"_qs);
        QTest::qWait(100);
        // Her token went out since only with the main window's logout.
        QStringList withHers;
        const QByteArray bearer = "Bearer " + carolina.toUtf8();
        for (qsizetype i = before; i < b.fx.server().requests().size(); ++i)
            if (const DevRequest& r = b.fx.server().requests()[i]; r.header("Authorization") == bearer) withHers << r.path;
        QCOMPARE(withHers, QStringList{u"/api/auth/logout"_qs});

        // Another person signs in there: the open ball is theirs.
        QVERIFY(b.fx.signIn(kBeatriz));
        QTRY_COMPARE_WITH_TIMEOUT(panel->chat()->email(), kBeatriz, 5000);
        QTRY_VERIFY(!panel->notEnabledBanner()->isHidden());
        QVERIFY(panel->bannerText().contains(kBeatriz));
    }

    // A liveness probe is answered at once, whatever the store takes; it
    // reads the store only while the panel is open (an expand reads it anyway).
    void aLivenessProbeReadsTheStoreOnlyWhileThePanelShows() {
        BallFixture b;
        QVERIFY(b.listen());
        b.fx.storeSession(kBeatriz);
        b.show();
        MemorySecureStore& store = *b.fx.fakes().secureStore;
        int reads = store.reads;
        QVERIFY(runTask(bolinhaViva()));
        QTest::qWait(50);
        QCOMPARE(store.reads, reads);
        b.tap();
        reads = store.reads;
        QVERIFY(runTask(bolinhaViva()));
        QTRY_COMPARE(store.reads, reads + 1);
        QCOMPARE(b.app->panel()->chat()->email(), kBeatriz);
    }

    // Any local program can knock on the ball's port as often as it likes:
    // while the store takes its time over one read, the knocks that come
    // make one more read, not one each.
    void knocksWhileAReadIsHeldMakeOneMoreRead() {
        BallFixture b;
        QVERIFY(b.listen());
        b.fx.storeSession(kBeatriz);
        b.show();
        b.tap();
        MemorySecureStore& store = *b.fx.fakes().secureStore;
        const int reads = store.reads;
        store.holding = true;
        for (int i = 0; i < 40; ++i) QVERIFY(runTask(bolinhaViva()));
        QTRY_COMPARE(store.reads, reads + 1);
        store.release();
        QTRY_COMPARE(store.reads, reads + 2);
        // The one that waited saw every knock: nothing more follows.
        QTest::qWait(100);
        QCOMPARE(store.reads, reads + 2);
        QCOMPARE(b.app->panel()->chat()->email(), kBeatriz);
        // And the next knock reads again.
        QVERIFY(runTask(bolinhaViva()));
        QTRY_COMPARE(store.reads, reads + 3);
    }

    // A knock's read that fails (a locked store, one past its time limit)
    // says nothing about who is signed in: the person, the text typed and
    // the conversation stay. A read before a showing stays fail-closed.
    void aKnocksFailedReadKeepsThePerson() {
        BallFixture b;
        QVERIFY(b.listen());
        b.fx.storeSession(SignedInFixture::kAdmin);  // an agent: the send is answered
        b.show();
        b.tap();
        ChatAtendimentoPanel* panel = b.app->panel();
        panel->input()->setFocus();
        QTest::keyClicks(panel->input(), u"troquei o toner"_qs);
        QTest::keyClick(panel->input(), Qt::Key_Return);
        QTRY_COMPARE(panel->bubbleTexts().size(), 2);
        QTest::keyClicks(panel->input(), u"rascunho"_qs);

        MemorySecureStore& store = *b.fx.fakes().secureStore;
        store.failing = true;
        const int reads = store.reads;
        for (int i = 0; i < 5; ++i) QVERIFY(runTask(bolinhaViva()));
        QTRY_VERIFY(store.reads > reads);
        QTest::qWait(50);
        QCoreApplication::processEvents();
        QCOMPARE(panel->chat()->email(), SignedInFixture::kAdmin);
        QCOMPARE(panel->bubbleTexts().size(), 2);
        QCOMPARE(panel->input()->toPlainText(), u"rascunho"_qs);

        b.escape();
        b.tap();
        QCOMPARE(panel->chat()->email(), QString());
        QVERIFY(panel->bubbleTexts().isEmpty());
    }

    // Nobody signed in: the panel says where to sign in and offers no send,
    // no ticket area, and nothing that turns for good.
    void withNobodySignedInThePanelOffersNoSend() {
        BallFixture b;
        b.show();
        b.tap();
        ChatAtendimentoPanel* panel = b.app->panel();
        QCoreApplication::processEvents();
        QStringList drawn;
        for (const DrawnText& t : drawnTexts(panel)) drawn << t.text;
        QVERIFY2(drawn.join(u' ').contains(u"janela principal"_qs), qPrintable(drawn.join(u'\n')));
        QVERIFY(!drawn.join(u' ').contains(u"Diga o que você fez"_qs));
        QVERIFY(!panel->input()->isVisible());
        QVERIFY(!panel->sendButton()->isVisible());
        QVERIFY(!panel->pasteButton()->isVisible());
        QVERIFY(!panel->areaToggle()->isVisible());
        for (SmallSpinner* spinner : panel->findChildren<SmallSpinner*>()) QVERIFY(!spinner->isVisible());
        // Nothing goes out, whatever asks.
        panel->chat()->setEntrada(u"apontar 50 min no #212145"_qs);
        panel->chat()->enviar();
        panel->chat()->setAreaAberta(true);
        panel->chat()->buscarNumero(u"212145"_qs);
        QTest::qWait(100);
        QVERIFY(panel->bubbleTexts().isEmpty());
        QVERIFY(!panel->chat()->state().enviando);
        QVERIFY(!panel->ticketArea()->isVisible());
        QVERIFY(b.fx.server().requestsTo(u"/api/chat-atendimento/mensagem"_qs).isEmpty());
        QVERIFY(b.fx.server().requestsTo(u"/api/chat-atendimento/chamado/212145"_qs).isEmpty());
        shoot(b.app.get(), u"bolinha_nobody_light"_qs);
        useTheme(Brightness::Dark);
        shoot(b.app.get(), u"bolinha_nobody_dark"_qs);
        useTheme(Brightness::Light);

        // A session stored meanwhile, its check held: the panel waits for
        // it without claiming nobody is signed in; then the person's panel.
        b.fx.storeSession(kBeatriz);
        DevScript slow;
        slow.delay = 400ms;
        b.fx.server().script("POST", u"/api/auth/validate-token"_qs, slow);
        b.escape();
        QTest::mouseClick(b.app->face(), Qt::LeftButton, {}, QPoint(28, 28));
        QTRY_COMPARE(b.controller().state(), BolinhaEstado::painel);
        QVERIFY(b.services->signedInPerson().validating());
        QCoreApplication::processEvents();
        drawn.clear();
        for (const DrawnText& t : drawnTexts(panel)) drawn << t.text;
        QVERIFY2(!drawn.join(u' ').contains(u"janela principal"_qs), qPrintable(drawn.join(u'\n')));
        QVERIFY(!panel->input()->isVisible());
        shoot(b.app.get(), u"bolinha_checking_light"_qs);
        b.settlePerson();
        QTRY_VERIFY(panel->input()->isVisible());
        QVERIFY(panel->sendButton()->isVisible());
        QVERIFY(panel->areaToggle()->isVisible());
        drawn.clear();
        for (const DrawnText& t : drawnTexts(panel)) drawn << t.text;
        QVERIFY(!drawn.join(u' ').contains(u"janela principal"_qs));
        QVERIFY(drawn.join(u' ').contains(u"Diga o que você fez"_qs));
    }

    // A show request of the ball answers at once, one of the open panel once
    // the store is read: the back end's check of the session runs on behind
    // it (a slow back end must not make the launcher give up on a running
    // ball and start a second one).
    void aShowRequestDoesNotWaitForTheBackEnd() {
        BallFixture b;
        b.fx.storeSession(kBeatriz);
        DevScript slow;
        slow.delay = 1500ms;
        b.fx.server().script("POST", u"/api/auth/validate-token"_qs, slow);
        bool answered = false;
        QObject scope;
        connect(&b.fx.server(), &DevServer::requestAnswered, &scope, [&](const QString&, const QString& path, int) {
            if (path == u"/api/auth/validate-token"_qs) answered = true;
        });
        const int reads = b.fx.fakes().secureStore->reads;
        runTask(b.controller().trazerParaFrente());
        QVERIFY(b.app->isVisible());
        // The face shows nobody's data: it waits not even for the store,
        // which is read once it is on screen.
        QCOMPARE(b.fx.fakes().secureStore->reads, reads);
        QTRY_VERIFY(b.services->signedInPerson().validating());
        QVERIFY(!answered);
        QVERIFY(!b.app->panel());  // made at the first opening
        b.settlePerson();
        QVERIFY(answered);
        b.tap();
        QCOMPARE(b.app->panel()->chat()->email(), kBeatriz);

        // With the panel open a show request reads the store first: another
        // person's session there drops hers before anything is drawn, and
        // its check runs on behind the show.
        b.fx.storeSession(SignedInFixture::kAdmin);
        b.fx.server().script("POST", u"/api/auth/validate-token"_qs, slow);
        answered = false;
        runTask(b.controller().trazerParaFrente());
        QCOMPARE(b.app->panel()->chat()->email(), QString());
        QVERIFY(b.services->signedInPerson().validating());
        QVERIFY(!answered);
        b.settlePerson();
        QCOMPARE(b.app->panel()->chat()->email(), SignedInFixture::kAdmin);
    }

    // The check got no answer, or not a session's: the next showing asks
    // again (the main window keeps the token for the same reason).
    void aCheckWithoutAnAnswerIsAskedAgain_data() {
        QTest::addColumn<bool>("drop");
        QTest::addColumn<int>("status");
        QTest::newRow("no answer") << true << 0;
        QTest::newRow("server error") << false << 500;
    }
    // (The network layer sends a request again, once, when its connection
    // closes without an answer: a check without one is two dropped in a row.)
    void aCheckWithoutAnAnswerIsAskedAgain() {
        QFETCH(bool, drop);
        QFETCH(int, status);
        BallFixture b;
        const QString token = b.fx.storeSession(kBeatriz);
        DevScript failing;
        failing.drop = drop;
        failing.status = status;
        failing.times = drop ? 2 : 1;
        b.fx.server().script("POST", u"/api/auth/validate-token"_qs, failing);
        b.show();
        QVERIFY(b.services->signedInPerson().email().isEmpty());
        b.tap();
        QCOMPARE(b.app->panel()->chat()->email(), kBeatriz);
        QCOMPARE(b.fx.server().requestsTo(u"/api/auth/validate-token"_qs).size(), failing.times + 1);
        // The token stays the main window's.
        QCOMPARE(b.fx.fakes().secureStore->values.value(QString::fromLatin1(ApiClient::kTokenKey)), token);
    }

    // A grab lost before the release (another program took the pointer):
    // a cancel, never a tap.
    void aLostGrabNeverOpensThePanel() {
        BallFixture b;
        b.show();
        QTest::mousePress(b.app->face(), Qt::LeftButton, {}, QPoint(28, 28));
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(b.app->face(), &deactivate);
        QTest::mouseRelease(b.app->face(), Qt::LeftButton, {}, QPoint(28, 28));
        QTest::qWait(50);
        QTRY_COMPARE(b.controller().pendingGestures(), 0);
        QCOMPARE(b.controller().state(), BolinhaEstado::bolinha);

        // A release the window never saw: the next move comes without the
        // button, and is a cancel too.
        QTest::mousePress(b.app->face(), Qt::LeftButton, {}, QPoint(28, 28));
        QMouseEvent unpressed(QEvent::MouseMove, QPointF(40, 40), b.app->face()->mapToGlobal(QPointF(40, 40)),
                              Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(b.app->face(), &unpressed);
        QTest::mouseRelease(b.app->face(), Qt::LeftButton, {}, QPoint(28, 28));
        QTest::qWait(50);
        QTRY_COMPARE(b.controller().pendingGestures(), 0);
        QCOMPARE(b.controller().state(), BolinhaEstado::bolinha);

        // And a plain press and release still opens it.
        b.tap();
    }

    // Half-way through the quit the window's shape has shrunk with the
    // picture, so nothing it leaves uncovered is on screen.
    void theShapeShrinksWithTheQuit_data() {
        QTest::addColumn<bool>("panel");
        QTest::newRow("ball") << false;
        QTest::newRow("panel") << true;
    }
    void theShapeShrinksWithTheQuit() {
        QFETCH(bool, panel);
        BallFixture b;
        b.show();
        if (panel) b.tap();
        const QSize size = panel ? QSize(380, 560) : QSize(56, 56);
        const QRect atRest = b.app->mask().boundingRect();  // Qt's ellipse leaves out a row
        QVERIFY2(QRect(QPoint(0, 0), size).contains(atRest) && atRest.width() >= size.width() - 1 &&
                     atRest.height() >= size.height() - 1,
                 qPrintable(QDebug::toString(atRest)));
        BolinhaQuit::instance().set();
        b.app->aparicao()->setValueForTests(0.5);
        const QRect shrunk = b.app->mask().boundingRect();
        const double scale = 0.55 + 0.45 * 0.5;
        QVERIFY2(qAbs(shrunk.width() - size.width() * scale) <= 2, qPrintable(QString::number(shrunk.width())));
        QVERIFY2(qAbs(shrunk.height() - size.height() * scale) <= 2, qPrintable(QString::number(shrunk.height())));
        QVERIFY(qAbs(shrunk.center().x() - size.width() / 2) <= 1 && qAbs(shrunk.center().y() - size.height() / 2) <= 1);
        QCOMPARE(b.app->aparicao()->scale(), scale);
    }

    // The back end refuses the session: the ball drops the person at once
    // and leaves the stored token to the main window.
    void refusedSessionDropsThePersonNotTheStore() {
        BallFixture b;
        const QString token = b.fx.storeSession(kBeatriz);
        b.show();
        b.tap();
        QCOMPARE(b.app->panel()->chat()->email(), kBeatriz);
        b.fx.server().seed().sessions.remove(token);
        b.app->panel()->chat()->setEntrada(u"oi"_qs);
        b.app->panel()->chat()->enviar();
        QTRY_COMPARE(b.app->panel()->chat()->email(), QString());
        QCOMPARE(b.fx.fakes().secureStore->values.value(QString::fromLatin1(ApiClient::kTokenKey)), token);
    }

    // The answer to a send arrives while the panel is collapsed: it is in
    // the conversation at the next opening.
    void lateAnswerLandsInTheHiddenPanel() {
        BallFixture b;
        b.fx.storeSession(SignedInFixture::kAdmin);  // an agent: the send is answered
        b.show();
        b.tap();
        DevScript slow;
        slow.delay = 300ms;
        b.fx.server().script("POST", u"/api/chat-atendimento/mensagem"_qs, slow);
        ServiceDeskChat* chat = b.app->panel()->chat();
        chat->setEntrada(u"apontar 50 min no #212145"_qs);
        chat->enviar();
        QVERIFY(chat->state().enviando);
        b.escape();
        QTRY_VERIFY_WITH_TIMEOUT(!chat->state().enviando, 5000);
        QCOMPARE(chat->state().mensagens.size(), 2);
        b.tap();
        QCOMPARE(b.app->panel()->bubbleTexts().size(), 2);
    }

    void tabGoesRoundThePanel() {
        BallFixture b;
        b.fx.storeSession(kBeatriz);
        b.show();
        b.tap();
        ChatAtendimentoPanel* panel = b.app->panel();
        panel->closeButton()->setFocus(Qt::TabFocusReason);
        QSet<QWidget*> seen;
        for (int i = 0; i < 30; ++i) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus && b.app->isAncestorOf(focus));
            seen << focus;
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QVERIFY(seen.contains(panel->endButton()));
        QVERIFY(seen.contains(panel->openHubButton()));
        QVERIFY(seen.contains(panel->input()));
        QVERIFY(!seen.contains(b.app->face()));
    }

    void encerrarFadesHidesAndLeaves() {
        BallFixture b;
        b.fx.storeSession(kBeatriz);
        b.show();
        b.tap();
        QTest::mouseClick(b.app->panel()->endButton(), Qt::LeftButton);
        QVERIFY(BolinhaQuit::instance().value());
        QTRY_COMPARE(b.exits, QList<int>{0});
        QVERIFY(!b.app->isVisible());
        QCOMPARE(b.app->aparicao()->value(), 0.0);
    }

    void screenshots_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void screenshots() {
        QFETCH(Brightness, brightness);
        BallFixture b;
        b.fx.storeSession(kBeatriz);
        useTheme(brightness);
        b.show();
        const QString name = u"bolinha_%1"_qs.arg(QString::fromLatin1(themeName(brightness)));
        const QImage ball = shoot(b.app.get(), name + u"_ball"_qs);
        QCOMPARE(ball.size() / ball.devicePixelRatio(), QSize(56, 56));
        b.tap();
        QTest::qWait(100);
        shoot(b.app.get(), name + u"_panel"_qs);
        // A stopwatch forgotten since the night before, the ticket area open under it.
        b.services->cronometro().iniciar(212145);
        b.fx.fakes().clock->advance(9 * 3600 * 1000);
        QTest::mouseClick(b.app->panel()->areaToggle(), Qt::LeftButton);
        QTRY_VERIFY(b.app->panel()->ticketArea()->isVisible());
        CronometroBar* bar = b.app->panel()->cronometroBar();
        QTRY_VERIFY(bar->forgotten());
        QTRY_VERIFY(bar->height() == bar->heightForWidth(bar->width()) && bar->height() > 40);
        shoot(b.app.get(), name + u"_panel_stopwatch"_qs);
        QTest::mouseClick(b.app->panel()->areaToggle(), Qt::LeftButton);
        BolinhaQuit::instance().set();
        b.app->aparicao()->setValueForTests(0.5);
        shoot(b.app.get(), name + u"_quitting"_qs);
        useTheme(Brightness::Light);
    }
};

QTEST_MAIN(TestBolinhaApp)
#include "tst_bolinha_app.moc"
