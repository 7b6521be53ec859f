/*
 * Drives the main window for the application and turns its window events into signals. Requests to
 * show or focus that come before attach() are remembered and carried out there, show first. The
 * same object is the window's event filter, which is how it refuses a close while m_preventClose
 * is set. m_window is a QPointer, so a window deleted elsewhere reads as no window.
 */
#include "platform/window_host.h"

#include <QCloseEvent>
#include <QEvent>
#include <QWindowStateChangeEvent>

void QtWindowHost::attach(QWidget* window) {
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    if (!m_window) return;
    m_window->installEventFilter(this);
    if (m_pendingShow) {
        m_pendingShow = false;
        show();
    }
    if (m_pendingFocus) {
        m_pendingFocus = false;
        focus();
    }
}

void QtWindowHost::show() {
    if (!m_window) {
        m_pendingShow = true;
        return;
    }
    // Clears only the minimised bit: Minimized|Maximized becomes Maximized|Active, so a maximised
    // window comes back maximised.
    if (m_window->isMinimized())
        m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->show();
    m_window->raise();
    Q_EMIT shown();
}

void QtWindowHost::focus() {
    if (!m_window) {
        m_pendingFocus = true;
        return;
    }
    m_window->activateWindow();
    m_window->setFocus(Qt::ActiveWindowFocusReason);
}

void QtWindowHost::hide() {
    m_pendingShow = false;
    if (m_window) m_window->hide();
}

bool QtWindowHost::isVisible() const { return m_window && m_window->isVisible(); }

bool QtWindowHost::isMinimized() const { return m_window && m_window->isMinimized(); }

void QtWindowHost::destroy() {
    if (!m_window) return;
    // Cleared first, or eventFilter() would refuse the close below.
    m_preventClose = false;
    m_window->close();
    m_window->deleteLater();
    m_window = nullptr;
}

bool QtWindowHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Close:
            if (m_preventClose) {
                event->ignore();
                Q_EMIT closeRequested();
                return true;
            }
            break;
        case QEvent::WindowActivate:
            Q_EMIT focusGained();
            break;
        case QEvent::WindowStateChange: {
            auto* change = static_cast<QWindowStateChangeEvent*>(event);
            // Going from minimised to maximised counts as restored; going from normal to maximised
            // does not.
            if ((change->oldState() & Qt::WindowMinimized) && !m_window->isMinimized())
                Q_EMIT restored();
            break;
        }
        default:
            break;
        }
    }
    return WindowHost::eventFilter(watched, event);
}
