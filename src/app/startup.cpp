#include "app/startup.h"

#include "app/config.h"
#include "app/services.h"
#include "app/tessuro_app.h"
#include "core/logging.h"
#include "core/system/tray_service.h"
#include "features/bolinha/bolinha_launcher.h"

#include <QApplication>
#include <QMainWindow>
#include <QTcpServer>

namespace {

// Everything the main process holds, released in reverse order when the
// event loop ends (window before the services it reads).
struct MainProcess {
    PlatformServices platform;
    std::unique_ptr<TrayService> tray;
    std::unique_ptr<Services> services;
    std::unique_ptr<QMainWindow> window;

    ~MainProcess() {
        window.reset();
        services.reset();
        tray.reset();
    }
};

QCoro::Task<bool> ensureSingleInstance(TrayService& tray) {
    QTcpServer* server = ouvir(
        loopback::portaPrincipal(), [&tray] { return tray.showWindow(); }, qApp);
    if (server) co_return true;
    // The running copy is asked to show itself; this one leaves either way.
    co_await pedir(loopback::portaPrincipal());
    co_return false;
}

QCoro::Task<void> runMain(MainProcess* p) {
    p->platform = PlatformServices::system();
    p->tray = std::make_unique<TrayService>(*p->platform.windowHost);

    if (!co_await ensureSingleInstance(*p->tray)) {
        qCInfo(lcApp) << "another instance is running; it was asked to show its window";
        p->platform.processControl->exit(0);
        co_return;
    }

    Config::load(Config::defaultPath());

    p->window = std::make_unique<QMainWindow>();
    p->window->setWindowTitle(QStringLiteral("Tessuro"));
    p->window->resize(1280, 800);
    p->window->setMinimumSize(960, 640);
    p->platform.windowHost->attach(p->window.get());
    p->platform.windowHost->show();
    p->platform.windowHost->focus();
    qCInfo(lcApp) << "main window shown";

    co_await p->tray->init();

    p->services = std::make_unique<Services>(p->platform, p->tray.get());
    p->window->setCentralWidget(new TessuroApp(*p->services));
}

}  // namespace

void startMainMode(const QStringList& arguments) {
    Q_UNUSED(arguments);
    auto* process = new MainProcess;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [process] { delete process; });
    auto task = [](MainProcess* p) -> QCoro::Task<void> {
        try {
            co_await runMain(p);
        } catch (const std::exception& e) {
            qCCritical(lcApp) << "start-up failed:" << e.what();
            QCoreApplication::exit(1);
        }
    };
    task(process);
}
