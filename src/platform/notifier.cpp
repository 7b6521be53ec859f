/*
 * Sends a notification to the desktop's service over D-Bus without waiting for the answer, and
 * turns to the tray icon when that path fails. The fallback is reached from two places: at once
 * when there is no bus connection, or later from the reply handler when the service returns an
 * error. On Windows the bus part is left out, so the tray is the only way.
 */
#include "platform/notifier.h"

#include "platform/logging.h"
#include "platform/tray_host.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

namespace {
// Doubles as the interface name in the call below.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
}  // namespace

DesktopNotifier::DesktopNotifier(QString appName, TrayHost* fallback, QObject* parent)
    : QObject(parent), m_appName(std::move(appName)), m_fallback(fallback) {}

DesktopNotifier::DesktopNotifier(QString appName, TrayHost* fallback, const QDBusConnection& bus,
                                 QObject* parent)
    : QObject(parent), m_appName(std::move(appName)), m_fallback(fallback), m_bus(bus) {}

void DesktopNotifier::notify(const QString& title, const QString& body) {
#ifndef Q_OS_WIN
    // Empty until now unless the constructor was given a bus; afterwards the same connection is
    // kept.
    if (!m_bus) m_bus = QDBusConnection::sessionBus();
    if (m_bus->isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
        // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the server's)
        call << m_appName << uint(0) << QString() << title << body << QStringList() << QVariantMap() << int(-1);
        // The watcher is a child of this object, and the handler copies the texts because the
        // reply comes after notify() has returned.
        auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, title, body](QDBusPendingCallWatcher* finished) {
                    finished->deleteLater();
                    if (!finished->isError()) return;
                    qCInfo(lcPlatform) << "notification service refused:" << finished->error().name();
                    showFallback(title, body);
                });
        return;
    }
#endif
    showFallback(title, body);
}

void DesktopNotifier::showFallback(const QString& title, const QString& body) {
    // The QPointer turns null when the tray host is destroyed, so a late error reply can still
    // check it.
    if (m_fallback && m_fallback->isShown()) {
        m_fallback->showMessage(title, body);
        return;
    }
    qCInfo(lcPlatform) << "no way to show a desktop notification; dropped";
}
