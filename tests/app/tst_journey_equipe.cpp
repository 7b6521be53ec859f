// The team view in the program as it starts: the root view with the pages the
// start plugs in, over the stand-in.
#include "app/router.h"
#include "app/services.h"
#include "app/startup.h"
#include "app/tessuro_app.h"
#include "core/auth/auth_controller.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/molecules/dornell_sidebar_item.h"
#include "features/equipe/screen/dialogo_chamado.h"
#include "features/equipe/screen/equipe_chat_panel.h"
#include "features/equipe/screen/equipe_screen.h"
#include "features/equipe/state/visao_da_equipe_provider.h"
#include "features/hub/screen/hub_screen.h"
#include "support/async_test.h"
#include "support/root_view_window.h"
#include "support/signed_in_fixture.h"
#include "widgets/composer_field.h"

#include <QMainWindow>
#include <QtTest>

namespace {
// This account holds the right to the team view: its sidebar shows the item. The other one is sent
// back to the hub.
const QString kRafael = QStringLiteral("rafael.tavares@grupodornell.com.br");
const QString kBeatriz = QStringLiteral("beatriz.fonseca@grupodornell.com.br");
}  // namespace

// Each test starts with a new fixture and window, signs in through the fixture and then looks at
// three things: the router's current page, the widgets on it, and the requests the test server has
// logged. The request counts tell a real load from a view that was merely kept.
class TestJourneyEquipe : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;
    // Declared after env, so it is also destroyed before it.
    std::unique_ptr<QMainWindow> window;
    TessuroApp* root = nullptr;

    // Null while another page is current, so it serves both as accessor and as the test for being
    // on the screen.
    EquipeScreen* equipe() const { return qobject_cast<EquipeScreen*>(root->routerView()->currentPage()); }

private Q_SLOTS:
    void init() {
        env = std::make_unique<SignedInFixture>();
        QVERIFY(env->ready());
        // The lambda reads env while the root view is being set up, so the fixture has to exist
        // first.
        window = openRootView(*env, root,
                              [this](TessuroApp& app) { installEquipeScreen(app.router(), env->services()); });
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The start looks for a stored session by itself; signing in waits until that is over.
        QVERIFY(pastSilentStart(*env));
    }

    void cleanup() {
        // The pages were installed with env's services, so the window goes before the fixture.
        window.reset();
        root = nullptr;
        env.reset();
    }

    void managerWalksThroughTheView() {
        QVERIFY(env->signIn(kRafael));
        QTRY_VERIFY(qobject_cast<HubScreen*>(root->routerView()->currentPage()));
        DornellSidebarItem* item = nullptr;
        // The lambda runs again on each poll, because the sidebar may not be built yet, and leaves
        // its find in item.
        QTRY_VERIFY([&] {
            for (DornellSidebarItem* i : window->findChildren<DornellSidebarItem*>())
                if (i->label() == u"Visão da equipe"_qs && i->isVisible()) item = i;
            return item != nullptr;
        }());
        QTest::mouseClick(item, Qt::LeftButton);
        QTRY_VERIFY(equipe());
        // The page is current before its data is there; indexing teamBlocks() is only valid once
        // the view is shown.
        QTRY_VERIFY(equipe()->shown() == EquipeScreen::Shown::view);
        EquipeScreen* s = equipe();
        s->teamBlocks()[0]->toggle(u"Ubaldo Ferraz|0042"_qs);
        QCOMPARE(s->teamBlocks()[0]->chamados().size(), 5);
        QTest::mouseClick(s->teamBlocks()[0]->chamados()[0], Qt::LeftButton);
        DialogoChamado* d = nullptr;
        QTRY_VERIFY((d = window->findChild<DialogoChamado*>()) != nullptr);
        QTRY_VERIFY(d->state() == DialogoChamado::State::corpo);
        QTest::keyClick(d->closeButton(), Qt::Key_Escape);
        // The dialog may be deleted or just closed by now, so it is looked up again instead of
        // using d.
        QTRY_VERIFY(!window->findChild<DialogoChamado*>() || window->findChild<DialogoChamado*>()->isClosed());
        s->chatButton()->click();
        s->chat()->input()->setPlainText(u"quem está com a fila mais velha?"_qs);
        s->chat()->enviar();
        // Two entries are the question and its answer; index 1 is the answer.
        QTRY_COMPARE(s->chat()->falas().size(), 2);
        QVERIFY(!s->chat()->falas()[1].erro);
        s->refreshButton()->click();
        // One request came from opening the screen, the second from the refresh.
        QTRY_COMPARE(env->server().requestsTo(u"/api/equipe/visao"_qs).size(), 2);
        // The server logs a request before its reply is applied, so the end of loading is awaited
        // too.
        QTRY_VERIFY(!env->services().visaoDaEquipe().state().loading);
        // The refresh must keep the same person expanded. With none expanded, value_or gives an
        // empty string and the comparison fails.
        QCOMPARE(s->teamBlocks()[0]->expandido().value_or(QString()), u"Ubaldo Ferraz|0042"_qs);
        s->backButton()->click();
        QTRY_VERIFY(qobject_cast<HubScreen*>(root->routerView()->currentPage()));
    }

    void withoutTheRightNeverReached() {
        QVERIFY(env->signIn(kBeatriz));
        QTRY_VERIFY(qobject_cast<HubScreen*>(root->routerView()->currentPage()));
        root->router().go(u"/equipe"_qs);
        // Nothing is expected to happen, so there is no event to wait for; the pause gives a wrong
        // page or request time to appear.
        QTest::qWait(50);
        QVERIFY(!equipe());
        QCOMPARE(root->router().location(), u"/hub"_qs);
        QVERIFY(env->server().requestsTo(u"/api/equipe/visao"_qs).isEmpty());
    }

    // Signing out leaves the screen; the next manager loads afresh.
    void signOutDropsTheView() {
        QVERIFY(env->signIn(kRafael));
        root->router().go(u"/equipe"_qs);
        QTRY_VERIFY(equipe() && equipe()->shown() == EquipeScreen::Shown::view);
        runTask(env->auth().signOut());
        QTRY_VERIFY(!equipe());
        QTest::qWait(50);
        // Still the one load from the first visit: signing out must not trigger another.
        QCOMPARE(env->server().requestsTo(u"/api/equipe/visao"_qs).size(), 1);
        // The next manager's first look asks again instead of showing the earlier one's view.
        QVERIFY(env->signIn(kRafael));
        root->router().go(u"/equipe"_qs);
        QTRY_VERIFY(equipe() && equipe()->shown() == EquipeScreen::Shown::view);
        // Even for the same account the count goes from 1 to 2, which shows that the state did not
        // survive the sign-out.
        QCOMPARE(env->server().requestsTo(u"/api/equipe/visao"_qs).size(), 2);
    }
};

QTEST_MAIN(TestJourneyEquipe)
#include "tst_journey_equipe.moc"
