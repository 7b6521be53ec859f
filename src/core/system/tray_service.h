#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

class WindowHost;

// The main process's presence on the desktop: brings the main window back on
// request (the single-instance handler) and hides it.
class TrayService : public QObject {
    Q_OBJECT
public:
    explicit TrayService(WindowHost& window, QObject* parent = nullptr);

    QCoro::Task<void> init();
    // Shows the main window and gives it the focus; when the window is not
    // ready yet, it is shown as soon as it is.
    QCoro::Task<void> showWindow();
    QCoro::Task<void> hideToTray();

private:
    WindowHost& m_window;
    bool m_initialised = false;
};
