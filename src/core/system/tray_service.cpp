#include "core/system/tray_service.h"

#include "core/async/detached.h"
#include "platform/logging.h"
#include "platform/autostart.h"
#include "platform/known_folders.h"
#include "platform/notifier.h"
#include "platform/process_control.h"
#include "platform/tray_host.h"
#include "platform/window_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>

static void initTrayResources() { Q_INIT_RESOURCE(tray_icon); }

struct TrayService::SystemParts {
    QtTrayHost tray;
    DesktopNotifier notifier{QStringLiteral("Tessuro"), &tray};
    SystemAutoStart autoStart;
    SystemKnownFolders folders;
    SystemProcessControl process;

    Deps deps(WindowHost& window) { return Deps{window, tray, notifier, autoStart, folders, process}; }
};

TrayService::TrayService(Deps deps, QObject* parent) : QObject(parent), m_deps(deps) {}

TrayService::TrayService(WindowHost& window, QObject* parent)
    : TrayService(std::make_unique<SystemParts>(), window, parent) {}

TrayService::TrayService(std::unique_ptr<SystemParts> own, WindowHost& window, QObject* parent)
    : TrayService(own->deps(window), parent) {
    m_own = std::move(own);
}

TrayService::~TrayService() = default;

QIcon TrayService::trayIcon(const QString& executableDir) {
    // QIcon stays non-null for a file it cannot read; ask the reader first.
    const QString file = QDir(executableDir).filePath(QStringLiteral("assets/app_icon.ico"));
    if (QImageReader(file).canRead()) {
        QIcon icon(file);
        if (!icon.availableSizes().isEmpty()) return icon;
    }
    initTrayResources();
    return QIcon(QStringLiteral(":/tessuro/app_icon.png"));
}

QCoro::Task<void> TrayService::init() {
    if (m_initialised) co_return;
    m_initialised = true;

    // Quitting goes through exitApp(); a dialog closed while the main window
    // sits in the tray must not end the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_deps.window.setPreventClose(true);

    // Reactions started by signals have nobody awaiting them.
    connect(&m_deps.window, &WindowHost::closeRequested, this,
            [this] { detached(onWindowClose(), QStringLiteral("tray reaction")); });
    connect(&m_deps.tray, &TrayHost::leftPressed, this,
            [this] { detached(onTrayIconMouseDown(), QStringLiteral("tray reaction")); });
    connect(&m_deps.tray, &TrayHost::rightPressed, this, [this] { onTrayIconRightMouseDown(); });
    connect(&m_deps.tray, &TrayHost::menuItemClicked, this,
            [this](const QString& key) { detached(onTrayMenuItemClick(key), QStringLiteral("tray reaction")); });

    co_await setupTray();
    co_await setupAutoStart();
}

QCoro::Task<void> TrayService::setupTray() {
    // Each step needs the one before: a failed icon leaves no tooltip or menu.
    try {
        m_deps.tray.setIcon(trayIcon(m_deps.folders.executableDir()));
        m_deps.tray.setToolTip(toolTip);
        m_deps.tray.setMenu({{showKey, QStringLiteral("Abrir Tessuro")},
                             TrayHost::MenuEntry::separator(),
                             {exitKey, QStringLiteral("Sair")}});
    } catch (const std::exception& e) {
        qCWarning(lcPlatform) << "tray icon not set up:" << e.what();
    } catch (...) {
        qCWarning(lcPlatform) << "tray icon not set up";
    }
    co_return;
}

QCoro::Task<void> TrayService::setupAutoStart() {
    // Runs on every start, so an entry the user removed comes back.
    try {
        QString name = QCoreApplication::applicationName();
        if (name.isEmpty()) name = QStringLiteral("Tessuro");
        m_deps.autoStart.setup(name, m_deps.folders.executablePath());
        if (!m_deps.autoStart.isEnabled()) m_deps.autoStart.enable();
    } catch (const std::exception& e) {
        qCWarning(lcPlatform) << "start with the session not registered:" << e.what();
    } catch (...) {
        qCWarning(lcPlatform) << "start with the session not registered";
    }
    co_return;
}

QCoro::Task<void> TrayService::showWindow() {
    // Quitting: a second start of the program does not bring the window back.
    if (m_exiting) co_return;
    qCInfo(lcApp) << "main window requested to show";
    m_deps.window.show();
    m_deps.window.focus();
    co_return;
}

QCoro::Task<void> TrayService::hideToTray() {
    m_deps.window.hide();
    co_return;
}

QCoro::Task<void> TrayService::exitApp() {
    if (m_exiting) co_return;
    m_exiting = true;
    qCInfo(lcApp) << "quitting";
    // Gone from the screen at once; only the last report may still run.
    m_deps.window.hide();
    m_deps.tray.remove();
    if (m_beforeExit) {
        try {
            co_await m_beforeExit();
        } catch (...) {
        }
    }
    m_deps.window.setPreventClose(false);
    m_deps.window.destroy();
    m_deps.process.exit(0);
}

QCoro::Task<void> TrayService::onWindowClose() {
    // Not prevented, or quitting already: exitApp() is closing it.
    if (m_exiting || !m_deps.window.isPreventClose()) co_return;
    if (!m_deps.tray.isShown()) {
        // Hidden without an icon, the window could never be brought back.
        qCInfo(lcApp) << "no tray icon to return from; closing the window quits";
        co_await exitApp();
        co_return;
    }
    co_await hideToTray();
    notifyRunningInBackground();
}

void TrayService::notifyRunningInBackground() {
    if (m_backgroundNoticeShown) return;
    // Set first: a notification that fails is not tried again.
    m_backgroundNoticeShown = true;
    try {
        m_deps.notifier.notify(backgroundTitle, backgroundBody);
    } catch (const std::exception& e) {
        qCWarning(lcPlatform) << "background notice not shown:" << e.what();
    } catch (...) {
        qCWarning(lcPlatform) << "background notice not shown";
    }
}

QCoro::Task<void> TrayService::onTrayMenuItemClick(QString key) {
    if (key == showKey) {
        co_await showWindow();
    } else if (key == exitKey) {
        co_await exitApp();
    }
}

QCoro::Task<void> TrayService::onTrayIconMouseDown() { co_await showWindow(); }

void TrayService::onTrayIconRightMouseDown() { m_deps.tray.popUpMenu(); }
