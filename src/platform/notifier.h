#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class TrayHost;

// Desktop notifications. Showing one never fails for the caller: what cannot
// be shown is logged and dropped.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void notify(const QString& title, const QString& body) = 0;
};

// The desktop's notification service (org.freedesktop.Notifications on the
// session bus) under `appName`; where there is none, or it refuses, a
// message next to the tray icon.
class DesktopNotifier final : public QObject, public Notifier {
    Q_OBJECT
public:
    // The session bus, reached at the first notification.
    explicit DesktopNotifier(QString appName, TrayHost* fallback = nullptr, QObject* parent = nullptr);
    DesktopNotifier(QString appName, TrayHost* fallback, const QDBusConnection& bus, QObject* parent = nullptr);

    void notify(const QString& title, const QString& body) override;

    const QString& appName() const { return m_appName; }

private:
    void showFallback(const QString& title, const QString& body);

    QString m_appName;
    QPointer<TrayHost> m_fallback;
    std::optional<QDBusConnection> m_bus;
};
