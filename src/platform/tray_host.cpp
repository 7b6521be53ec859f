/*
 * Puts a Qt system tray icon, its tooltip and its context menu behind the TrayHost interface.
 * Clicks on the icon and choices in the menu come back as signals, a menu choice carrying the
 * entry's key. The menu is rebuilt whole each time, and the icon only points to it, so the two
 * must be swapped and released in order.
 */
#include "platform/tray_host.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

#include <stdexcept>

QtTrayHost::QtTrayHost(QObject* parent) : TrayHost(parent), m_icon(new QSystemTrayIcon(this)) {
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) Q_EMIT leftPressed();
        else if (reason == QSystemTrayIcon::Context) Q_EMIT rightPressed();
    });
}

// Members are destroyed before QObject deletes its children, so m_menu goes before m_icon, which
// must drop its pointer first.
QtTrayHost::~QtTrayHost() {
    m_icon->setContextMenu(nullptr);
}

bool QtTrayHost::isAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void QtTrayHost::setIcon(const QIcon& icon) {
    if (icon.isNull()) throw std::runtime_error("tray icon image missing");
    m_icon->setIcon(icon);
    // Without a notification area yet, Qt shows the icon once one appears.
    m_icon->show();
}

void QtTrayHost::setToolTip(const QString& text) { m_icon->setToolTip(text); }

void QtTrayHost::setMenu(const QList<MenuEntry>& entries) {
    auto menu = std::make_unique<QMenu>();
    for (const MenuEntry& entry : entries) {
        if (entry.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entry.label);
        connect(action, &QAction::triggered, this, [this, key = entry.key] { Q_EMIT menuItemClicked(key); });
    }
    // The desktop opens it on its own where it handles the right button.
    m_icon->setContextMenu(menu.get());
    // Frees the previous menu, so it comes after the icon has taken the new one.
    m_menu = std::move(menu);
}

void QtTrayHost::popUpMenu() {
    if (m_menu && !m_menu->isVisible()) m_menu->popup(QCursor::pos());
}

bool QtTrayHost::isShown() const { return m_icon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable(); }

void QtTrayHost::showMessage(const QString& title, const QString& body) {
    if (isShown()) m_icon->showMessage(title, body, m_icon->icon());
}

void QtTrayHost::remove() { m_icon->hide(); }
