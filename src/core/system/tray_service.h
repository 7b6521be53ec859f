#pragma once

#include <functional>

#include <QCoro/QCoroTask>
#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>

class AutoStart;
class KnownFolders;
class Notifier;
class ProcessControl;
class TrayHost;
class WindowHost;

// The main process's presence on the desktop. Closing the main window hides
// it to the tray icon, whose menu is the way to quit; the program registers
// itself to start with the session; showWindow() is also the single-instance
// handler. Without a tray icon to come back from, closing the window quits.
class TrayService : public QObject {
    Q_OBJECT
public:
    struct Deps {
        WindowHost& window;
        TrayHost& tray;
        Notifier& notifier;
        AutoStart& autoStart;
        KnownFolders& folders;
        ProcessControl& process;
    };

    inline static const QString toolTip = QStringLiteral("Tessuro — rodando em segundo plano");
    inline static const QString showKey = QStringLiteral("show");
    inline static const QString exitKey = QStringLiteral("exit");
    inline static const QString backgroundTitle = QStringLiteral("Tessuro continua ativo");
    inline static const QString backgroundBody = QStringLiteral(
        "O app está rodando em segundo plano para receber avisos. "
        "Para sair de vez, use o ícone na bandeja → Sair.");

    explicit TrayService(Deps deps, QObject* parent = nullptr);
    // Over the system's tray icon, desktop notifications (as "Tessuro"),
    // session start, folders and process.
    explicit TrayService(WindowHost& window, QObject* parent = nullptr);
    ~TrayService() override;

    // Once: close-to-tray, the tray icon with its menu, the session entry.
    // Later calls do nothing.
    QCoro::Task<void> init();
    // Shows the main window and gives it the focus; when the window is not
    // ready yet, it is shown as soon as it is.
    QCoro::Task<void> showWindow();
    QCoro::Task<void> hideToTray();
    // Quits for real: the window and the icon go at once, then, after the
    // before-exit hook, the window is destroyed and the process ends. Runs
    // once; later calls, and the window's reactions meanwhile, do nothing.
    QCoro::Task<void> exitApp();
    bool isExiting() const { return m_exiting; }
    // Awaited by exitApp() once the window is hidden, while it still exists
    // (the root view's last machine report).
    void setBeforeExit(std::function<QCoro::Task<void>()> hook) { m_beforeExit = std::move(hook); }

    // Reactions to the window and the tray icon (connected by init()).
    QCoro::Task<void> onWindowClose();
    QCoro::Task<void> onTrayMenuItemClick(QString key);
    QCoro::Task<void> onTrayIconMouseDown();
    void onTrayIconRightMouseDown();

    // The icon file beside the executable, or the copy built into the program.
    static QIcon trayIcon(const QString& executableDir);

private:
    std::function<QCoro::Task<void>()> m_beforeExit;
    struct SystemParts;
    TrayService(std::unique_ptr<SystemParts> own, WindowHost& window, QObject* parent);

    QCoro::Task<void> setupTray();
    QCoro::Task<void> setupAutoStart();
    void notifyRunningInBackground();

    Deps m_deps;
    std::unique_ptr<SystemParts> m_own;
    bool m_initialised = false;
    bool m_backgroundNoticeShown = false;
    bool m_exiting = false;
};
