#include "core/system/tray_service.h"

#include "core/logging.h"
#include "platform/window_host.h"

TrayService::TrayService(WindowHost& window, QObject* parent) : QObject(parent), m_window(window) {}

QCoro::Task<void> TrayService::init() {
    if (m_initialised) co_return;
    m_initialised = true;
}

QCoro::Task<void> TrayService::showWindow() {
    qCInfo(lcApp) << "main window requested to show";
    m_window.show();
    m_window.focus();
    co_return;
}

QCoro::Task<void> TrayService::hideToTray() {
    m_window.hide();
    co_return;
}
