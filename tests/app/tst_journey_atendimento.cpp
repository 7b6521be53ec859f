// The service-desk chat in the program as it starts: an agent docks the
// panel on the home screen, sends a message with two pasted screenshots,
// finds a ticket by number, times it, stops and sends the phrase; the next
// person signed in finds none of it. Over the stand-in, checked in its log.
#include "../widgets/paint_test_helpers.h"
#include "app/router.h"
#include "app/services.h"
#include "app/startup.h"
#include "app/tessuro_app.h"
#include "core/auth/auth_controller.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/atoms/text_block.h"
#include "design_system/molecules/chat_button.h"
#include "features/chat_atendimento/views/service_desk_views.h"
#include "features/chat_atendimento/views/chat_atendimento_panel.h"
#include "features/hub/views/chat_apontamento_fab.h"
#include "features/hub/screen/hub_screen.h"
#include "features/hub/views/home_sidebar.h"
#include "support/async_test.h"
#include "support/root_view_window.h"
#include "support/signed_in_fixture.h"
#include "widgets/composer_field.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QToolButton>
#include <QtTest>

namespace {

// Drives the real root view with synthesized clicks and key presses, then compares what the
// widgets show with the requests and messages the test server has recorded. A fresh fixture and
// window are built for each test, and `dock()` takes a signed-in test from the home screen to the
// chat panel. The tests share no state beyond the clipboard, which is emptied between them.
// Sign-in has to come before docking, because the panel is reached through the hub page.
const QString kThiago = QStringLiteral("thiago.albuquerque@grupodornell.com.br");

// The fill is needed because a new QImage has uninitialised pixels. Callers pass different sizes
// and colours so that two pastes are distinct pictures.
QImage screenshot(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

}  // namespace

class TestJourneyAtendimento : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;
    // Declared after `env`, so it is also destroyed first if `cleanup()` has not reset it.
    std::unique_ptr<QMainWindow> window;
    TessuroApp* root = nullptr;

    // Looks the page up on each call, since signing in or out replaces it; null while another page
    // is current.
    HubScreen* hub() const { return qobject_cast<HubScreen*>(root->routerView()->currentPage()); }
    DevAtendimentoSeed& seed() { return env->server().seed().atendimento; }

    // Docks the panel by the home screen's chat button, as a person would.
    ChatAtendimentoPanel* dock() {
        // Failure is reported as null because QVERIFY returns without a value and cannot be used
        // here; callers must check the result.
        if (!QTest::qWaitFor([this] { return hub() && hub()->chatButton() && hub()->chatButton()->isShown(); }))
            return nullptr;
        ChatApontamentoFab* fab = hub()->chatButton();
        // Aims at the ball's own rectangle, as a click without a position would go to the middle
        // of the whole widget.
        QTest::mouseClick(fab, Qt::LeftButton, {}, fab->ballRect().center());
        if (!QTest::qWaitFor([this] { return hub()->dockedPanel() && hub()->dockedPanel()->isVisible(); }))
            return nullptr;
        return hub()->dockedPanel();
    }

private Q_SLOTS:
    void init() {
        env = std::make_unique<SignedInFixture>();
        QVERIFY(env->ready());
        window = openRootView(*env, root);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(pastSilentStart(*env));
    }

    // The clipboard outlives a test, so a leftover screenshot could reach the next one. The window
    // goes before the fixture it was opened on, and `root` is nulled because it would dangle.
    void cleanup() {
        QGuiApplication::clipboard()->clear();
        window.reset();
        root = nullptr;
        env.reset();
    }

    void dockSendTimeAndLog() {
        QVERIFY(env->signIn());
        ChatAtendimentoPanel* panel = dock();
        QVERIFY(panel);
        // The name is the part before the first separator, and it is awaited because it may arrive
        // after the panel is visible.
        QTRY_COMPARE(panel->subtitle().section(u"  ·  "_qs, 0, 0), u"Carolina Menezes"_qs);

        // Two screenshots pasted, a line written, Enter.
        ComposerField* input = panel->input();
        input->setFocus();
        // The clipboard holds one image at a time, so the first must be pasted before the second
        // is set.
        QGuiApplication::clipboard()->setImage(screenshot(320, 200, QColor(200, 60, 40)));
        QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
        QGuiApplication::clipboard()->setImage(screenshot(200, 320, QColor(40, 120, 200)));
        QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(panel->thumbnails().size(), 2);
        QTest::keyClicks(input, u"Impressora sem rede, segue o erro"_qs);
        QTest::keyClick(input, Qt::Key_Return);
        // One send adds two bubbles but stores one message; the second send below therefore ends
        // at four bubbles and two messages.
        QTRY_COMPARE(panel->bubbleTexts().size(), 2);
        QCOMPARE(seed().uploads.size(), 2);
        QCOMPARE(seed().uploads[0].fileName, u"print1.png"_qs);
        QCOMPARE(seed().uploads[1].fileName, u"print2.png"_qs);
        QCOMPARE(seed().mensagens.size(), 1);
        // The typed line comes first, then one "print: " line per upload in paste order, three
        // lines here.
        QCOMPARE(seed().mensagens[0].text, u"Impressora sem rede, segue o erro\nprint: "_qs + seed().uploads[0].url +
                                               u"\nprint: "_qs + seed().uploads[1].url);
        QVERIFY(panel->thumbnails().isEmpty());

        // The ticket by number, then its stopwatch.
        QTest::mouseClick(panel->areaToggle(), Qt::LeftButton);
        panel->numberField()->setFocus();
        QTest::keyClicks(panel->numberField(), u"#212145"_qs);
        QTest::keyClick(panel->numberField(), Qt::Key_Return);
        QTRY_VERIFY(panel->foundCard());
        // The typed "#" is dropped: "#212145" is requested as 212145.
        QVERIFY(!env->server().requestsTo(u"/api/chat-atendimento/chamado/212145"_qs).isEmpty());
        QVERIFY(panel->foundCard()->startButton());
        QTest::mouseClick(panel->foundCard()->startButton(), Qt::LeftButton);
        QTRY_VERIFY(panel->cronometroBar()->isVisible());
        // 50 * 60 * 1000 is 3,000,000 ms, or 50 minutes, on the fake clock. It moves only once the
        // bar shows, so the whole span falls after the start.
        env->fakes().clock->advance(50 * 60 * 1000);
        QTRY_COMPARE(panel->cronometroBar()->text(), u"#212145 · 50min em atendimento"_qs);
        painttest::shoot(window.get(), u"journey-atendimento-timing"_qs);

        // Stopped: the phrase goes into the input, and is sent.
        QTest::mouseClick(panel->cronometroBar()->stopButton(), Qt::LeftButton);
        // The exact match also proves that the first send left the input empty.
        QCOMPARE(input->toPlainText(), u"apontar 50 min no #212145"_qs);
        QVERIFY(panel->cronometroBar()->isHidden());
        input->setFocus();
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_COMPARE(seed().mensagens.size(), 2);
        QCOMPARE(seed().mensagens[1].text, u"apontar 50 min no #212145"_qs);
        QTRY_COMPARE(panel->bubbleTexts().size(), 4);

        // Another person signs in: no conversation, no input, no ticket, no stopwatch.
        runTask(env->auth().signOut());
        QVERIFY(env->signIn(kThiago));
        // Counted after the sign-in and before docking, so a higher count later shows that the new
        // panel asked again who is signed in.
        const qsizetype checks = env->server().requestsTo(u"/api/chat-atendimento/eu"_qs).size();
        ChatAtendimentoPanel* next = dock();
        QVERIFY(next);
        // Waiting for the new name first means the emptiness checks below look at a panel that has
        // loaded its user.
        QTRY_COMPARE(next->subtitle().section(u"  ·  "_qs, 0, 0), u"Thiago Albuquerque"_qs);
        QVERIFY(env->server().requestsTo(u"/api/chat-atendimento/eu"_qs).size() > checks);
        QVERIFY(next->bubbleTexts().isEmpty());
        QVERIFY(next->emptyHelp()->isVisible());
        QCOMPARE(next->input()->toPlainText(), QString());
        QVERIFY(next->thumbnails().isEmpty());
        QVERIFY(next->cronometroBar()->isHidden());
        QVERIFY(next->ticketArea()->isHidden());
        QVERIFY(!next->foundCard());
    }

    // A message with a screenshot, and "Sair" while the screenshot goes up:
    // the upload's answer lands during the sign-out, and the message itself
    // is never sent for the person leaving.
    void aSendAcrossTheSignOutGoesNoFurther() {
        QVERIFY(env->signIn());
        ChatAtendimentoPanel* panel = dock();
        QVERIFY(panel);
        ComposerField* input = panel->input();
        input->setFocus();
        QGuiApplication::clipboard()->setImage(screenshot(320, 200, QColor(200, 60, 40)));
        QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(panel->thumbnails().size(), 1);
        QTest::keyClicks(input, u"Impressora sem rede"_qs);
        const QString upload = u"/api/chat-atendimento/imagem"_qs;
        const QString message = u"/api/chat-atendimento/mensagem"_qs;
        const QString logout = u"/api/auth/logout"_qs;
        // Each delay applies to one request and outlasts the default five-second QTRY wait, so the
        // answers come when `answerDelayedNow()` releases them.
        env->server().script("POST", upload, DevScript{.delay = std::chrono::minutes(1), .times = 1});
        env->server().script("POST", logout, DevScript{.delay = std::chrono::minutes(1), .times = 1});
        bool uploaded = false;
        // Context object for the connection: declared after `uploaded`, it is destroyed first, so
        // the lambda cannot write to a dead local even when a check returns early.
        QObject watching;
        connect(&env->server(), &DevServer::requestAnswered, &watching,
                [&](const QString&, const QString& path, int) { uploaded = uploaded || path == upload; });
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_COMPARE(env->server().requestsTo(upload).size(), 1);

        QVERIFY(hub() && hub()->sidebar());
        QToolButton* signOut = hub()->sidebar()->userCard()->signOutButton();
        QTest::mouseClick(signOut, Qt::LeftButton, {}, signOut->rect().center());
        // The logout must be under way before the upload is released; otherwise the message could
        // still be sent for a signed-in user.
        QTRY_VERIFY(!env->server().requestsTo(logout).isEmpty());
        env->server().answerDelayedNow(upload);
        QTRY_VERIFY(uploaded);
        // An absent request cannot be waited for, so the event loop gets time in which a wrong
        // send would show up.
        settleFor(200);
        QVERIFY(env->auth().state().user);  // still signing out
        QVERIFY(env->server().requestsTo(message).isEmpty());

        env->server().answerDelayedNow(logout);
        QTRY_VERIFY(!env->auth().state().user);
        // Checked again once the user is gone, in case the end of the sign-out lets the pending
        // send continue.
        settleFor(100);
        QVERIFY(env->server().requestsTo(message).isEmpty());
        QVERIFY(seed().mensagens.isEmpty());
        // The abandoned send must not surface as a sign-in error.
        QCOMPARE(env->auth().state().error, std::nullopt);
    }
};

QTEST_MAIN(TestJourneyAtendimento)
#include "tst_journey_atendimento.moc"
