#include "platform/ball_window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

Qt::WindowFlags QtBallWindow::flags() {
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint;
}

QCoro::Task<QRect> QtBallWindow::bounds() {
    if (!m_window) co_return QRect();
    co_return m_window->geometry();
}

QCoro::Task<void> QtBallWindow::setBounds(QRect bounds) {
    if (m_window) m_window->setGeometry(bounds);
    co_return;
}

QCoro::Task<void> QtBallWindow::move(QPoint topLeft) {
    if (m_window) m_window->move(topLeft);
    co_return;
}

QCoro::Task<void> QtBallWindow::resize(QSize size) {
    if (m_window) m_window->resize(size);
    co_return;
}

QCoro::Task<void> QtBallWindow::setAlwaysOnTop() {
    if (m_window && m_window->isVisible()) m_window->raise();
    co_return;
}

QCoro::Task<void> QtBallWindow::show() {
    if (m_window) {
        m_window->show();
        m_window->raise();
    }
    co_return;
}

QCoro::Task<void> QtBallWindow::focus() {
    if (m_window) m_window->activateWindow();
    co_return;
}

QCoro::Task<void> QtBallWindow::hide() {
    if (m_window) m_window->hide();
    co_return;
}

void QtBallWindow::definirToolWindow() {
    if (!m_window || m_window->windowFlags().testFlag(Qt::Tool)) return;
    // Only before the first show: on a shown window the flag would re-create it.
    if (m_window->testAttribute(Qt::WA_WState_Created)) return;
    m_window->setWindowFlags(m_window->windowFlags() | Qt::Tool);
}

bool QtBallWindow::estaEmAlgumMonitor() {
    if (!m_window) return true;
    const QRect frame = m_window->frameGeometry();
    const auto screens = QGuiApplication::screens();
    for (const QScreen* screen : screens)
        if (screen->geometry().intersects(frame)) return true;
    return false;
}

bool QtBallWindow::estaMinimizada() { return m_window && m_window->isMinimized(); }

void QtBallWindow::restaurar() {
    if (!m_window) return;
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
}

QCoro::Task<QList<QRect>> QtDisplays::workAreas() {
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty()) throw DisplaysUnreadable();
    QList<QRect> areas;
    for (const QScreen* screen : screens) areas << screen->availableGeometry();
    co_return areas;
}

QCoro::Task<QRect> QtDisplays::primaryWorkArea() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) throw DisplaysUnreadable();
    co_return primary->availableGeometry();
}

QCoro::Task<QPoint> QtDisplays::cursorPosition() {
    if (!QGuiApplication::primaryScreen()) throw DisplaysUnreadable();
    co_return QCursor::pos();
}
