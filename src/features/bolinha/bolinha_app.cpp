/*
 * Starts the floating ball's process. It claims the ball's port first, so that a second copy asks
 * the first to show itself and exits, then loads the configuration and opens a window that stays
 * on top. Later show requests reach that window through a guarded pointer.
 */
#include "features/bolinha/bolinha_app.h"

#include "core/async/detached.h"
#include "core/config/config.h"
#include "platform/logging.h"
#include "features/bolinha/bolinha_launcher.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

namespace {
// The ball's window until the service-desk panel lands in it.
QPointer<QWidget>& ballWindow() {
    static QPointer<QWidget> window;
    return window;
}

QCoro::Task<void> trazerParaFrente() {
    // Null once the window has closed, since WA_DeleteOnClose destroys it; the request then does
    // nothing and still counts as a successful show.
    if (QWidget* w = ballWindow()) {
        w->show();
        w->raise();
        w->activateWindow();
    }
    co_return;
}
}  // namespace

QCoro::Task<void> runBolinhaApp(QStringList arguments) {
    QTcpServer* server = ouvir(loopback::ballPort(), trazerParaFrente, qApp);
    if (!server) {
        // Another ball holds the port: bring it forward and leave.
        const bool answered = co_await pedir(loopback::ballPort());
        if (answered) {
            QCoreApplication::exit(0);
            co_return;
        }
        qCWarning(lcApp) << "port" << loopback::ballPort()
                         << "is held by a program that did not answer as Tessuro; starting without it";
    }
    Config::load(Config::defaultPath());

    auto* window = new QLabel(QStringLiteral("Chat de Apontamento"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Tessuro — Chat de Apontamento"));
    window->setWindowFlag(Qt::WindowStaysOnTopHint);
    window->setAlignment(Qt::AlignCenter);
    window->resize(240, 120);
    if (const auto at = lerNascerEm(arguments)) window->move(at->toPoint());
    ballWindow() = window;
    window->show();
}

void startBolinhaMode(const QStringList& arguments) {
    // The lambda captures nothing and takes the arguments by value, so they live in the
    // coroutine's frame after this function has returned.
    auto task = [](QStringList args) -> QCoro::Task<void> {
        try {
            co_await runBolinhaApp(std::move(args));
        } catch (const std::exception& e) {
            qCWarning(lcApp) << "floating ball failed to start:" << e.what();
            QCoreApplication::exit(1);
        }
    };
    detached(task(arguments), QStringLiteral("floating ball start"));
}
