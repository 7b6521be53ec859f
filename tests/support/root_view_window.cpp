/*
 * Builds the program's main view in a window over the fixture's services and takes a test on to a
 * signed-in user. openSignedInWithEveryScreen() chains the other steps: the window with its
 * screens, its exposure, the end of the silent start, then the sign-in. The waits turn the event
 * loop, so answers can land meanwhile.
 */
#include "support/root_view_window.h"

#include "app/router.h"
#include "app/startup.h"
#include "app/tessuro_app.h"
#include "core/auth/auth_controller.h"
#include "support/fakes.h"

#include <QElapsedTimer>
#include <QTest>

std::unique_ptr<QMainWindow> openRootView(SignedInFixture& env, TessuroApp*& root,
                                          const std::function<void(TessuroApp&)>& install, QSize size) {
    auto window = std::make_unique<QMainWindow>();
    root = new TessuroApp(env.services());
    Router& router = root->router();
    installLoginScreen(router, env.services());
    installHubScreen(router, env.services());
    if (install) install(*root);
    // The window owns the view from here on; `root` is only borrowed and is valid as long as the
    // window lives.
    window->setCentralWidget(root);
    if (RouterView* view = root->routerView()) view->showPendingPage();
    window->resize(size);
    env.fakes().windowHost->attach(window.get());
    env.fakes().windowHost->show();
    return window;
}

void installEveryScreen(TessuroApp& app, Services& services) { installFeatureScreens(app.router(), services); }

std::unique_ptr<QMainWindow> openSignedInWithEveryScreen(SignedInFixture& env, TessuroApp*& root) {
    auto window = openRootView(env, root, [&env](TessuroApp& app) { installEveryScreen(app, env.services()); });
    // A failed step destroys the window and the view in it, so `root` must not be used after a
    // null return.
    if (!QTest::qWaitForWindowExposed(window.get()) || !pastSilentStart(env) || !env.signIn()) return nullptr;
    return window;
}

void settleFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() does not deliver deferred deletions posted outside a running event loop,
        // so they are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool pastSilentStart(SignedInFixture& env) {
    return QTest::qWaitFor(
        [&env] {
            return !env.server().requestsTo(QStringLiteral("/api/auth/validate-token")).isEmpty() &&
                   !env.auth().state().loading;
        },
        10000);
}
