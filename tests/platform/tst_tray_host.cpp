// The Qt tray icon as far as it works offscreen (no notification area), and
// desktop notifications over a private D-Bus daemon with a stand-in
// notification service.
#include "platform/notifier.h"
#include "platform/tray_host.h"
#include "support/tray_fakes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

namespace {

// The desktop's notification service, recording what it is asked to show.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The arguments the tests compare; icon, actions and hints are dropped.
    struct Call {
        QString appName;
        uint replacesId;
        QString summary;
        QString body;
        int expireTimeout;
    };
    // In order of arrival. The length also serves as the id of the latest notification.
    QList<Call> calls;

public Q_SLOTS:
    // Qt D-Bus finds the slot by its name and argument types, so the unused parameters have to
    // stay: without them a standard Notify call would not match.
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout) {
        Q_UNUSED(appIcon);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        calls.append({appName, replacesId, summary, body, expireTimeout});
        // Counted after the append, so the first notification gets id 1. Zero is not a valid id in
        // this protocol, where a replacesId of 0 means that nothing is replaced.
        return uint(calls.size());
    }
};

// Any icon that is not null will do, since setIcon throws on a null one. A QPixmap needs the GUI
// application to exist, so this cannot be a static constant.
QIcon someIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::blue);
    return QIcon(pixmap);
}

}  // namespace

// The bus daemon is started once and shared by the tests, while each test or data row makes its
// own host, fake tray or connections.
class TestTrayHost : public QObject {
    Q_OBJECT

    QTemporaryDir m_busDir;
    // Declared after the temporary folder and so destroyed before it: the folder with the socket
    // outlives the process.
    QProcess m_daemon;
    // Stays empty when dbus-daemon is not installed; the rows that need a bus check this and skip.
    QString m_busAddress;

private Q_SLOTS:
    void initTestCase() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // A plain return instead of QSKIP, because a skip here would skip every test of the class,
        // including the tray tests that need no bus.
        if (daemon.isEmpty()) return;
        const QString config = m_busDir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The socket is created inside the temporary folder that replaces %1. The policy lets any
        // connection own names, send and receive, which the server needs to claim its name and the
        // client to call it.
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                  "<auth>EXTERNAL</auth><policy context=\"default\">"
                                  "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>"
                                  "</policy></busconfig>\n")
                       .arg(m_busDir.path())
                       .toUtf8());
        // Flushes the text to disk before the daemon reads it.
        file.close();
        m_daemon.setStandardErrorFile(QProcess::nullDevice());
        // Without forking, the process held by m_daemon is the daemon itself, so terminate() in
        // the cleanup reaches it. The address is printed on standard output, which is left open
        // for reading.
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                QStringLiteral("--print-address")});
        QVERIFY(m_daemon.waitForStarted());
        // Waits for a whole line, as the first bytes alone could be half an address.
        QTRY_VERIFY_WITH_TIMEOUT(m_daemon.canReadLine(), 5000);
        m_busAddress = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }

    void cleanupTestCase() {
        // Covers the case where the daemon was never started.
        if (m_daemon.state() == QProcess::NotRunning) return;
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }

    void offscreenHasNoNotificationArea() {
        QtTrayHost host;
        QVERIFY(!host.isAvailable());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, host.setIcon(QIcon()));
        host.setIcon(someIcon());
        // Put in place, waiting for a notification area, but not where a user could click it.
        QVERIFY(host.icon()->isVisible());
        QVERIFY(!host.isShown());
        host.setToolTip(QStringLiteral("Tessuro — rodando em segundo plano"));
        QCOMPARE(host.icon()->toolTip(), QStringLiteral("Tessuro — rodando em segundo plano"));
        host.remove();
        QVERIFY(!host.icon()->isVisible());
    }

    void menuEntriesReportTheirKeys() {
        QtTrayHost host;
        QSignalSpy clicked(&host, &TrayHost::menuItemClicked);
        const QList<TrayHost::MenuEntry> entries{{QStringLiteral("show"), QStringLiteral("Abrir Tessuro")},
                                                 TrayHost::MenuEntry::separator(),
                                                 {QStringLiteral("exit"), QStringLiteral("Sair")}};
        host.setMenu(entries);
        host.setMenu(entries);  // replaces, does not add

        QMenu* menu = host.menu();
        QVERIFY(menu);
        QCOMPARE(host.icon()->contextMenu(), menu);
        const QList<QAction*> actions = menu->actions();
        // Three and not six: the second setMenu cleared the entries of the first.
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions[0]->text(), QStringLiteral("Abrir Tessuro"));
        QVERIFY(actions[1]->isSeparator());
        QCOMPARE(actions[2]->text(), QStringLiteral("Sair"));

        // Triggered in the reverse of the menu order, so the reported keys must belong to the
        // entries themselves and not follow the order of the clicks.
        actions[2]->trigger();
        actions[0]->trigger();
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked[0][0].toString(), QStringLiteral("exit"));
        QCOMPARE(clicked[1][0].toString(), QStringLiteral("show"));
    }

    void activationsBecomeButtonPresses() {
        QtTrayHost host;
        QSignalSpy left(&host, &TrayHost::leftPressed);
        QSignalSpy right(&host, &TrayHost::rightPressed);
        // Offscreen there is no icon to click, so the signal of QSystemTrayIcon is emitted by
        // hand. The middle click must come out as neither press, which leaves one left and one
        // right for three activations.
        Q_EMIT host.icon()->activated(QSystemTrayIcon::Trigger);
        Q_EMIT host.icon()->activated(QSystemTrayIcon::Context);
        Q_EMIT host.icon()->activated(QSystemTrayIcon::MiddleClick);
        QCOMPARE(left.count(), 1);
        QCOMPARE(right.count(), 1);
    }

    // The service is preferred, and the tray is the fallback when the bus or the service is
    // missing. In the last row neither exists and the notification is dropped without an error.
    void notificationGoesToTheDesktopOrTheTray_data() {
        QTest::addColumn<QString>("bus");
        QTest::addColumn<bool>("trayShown");
        QTest::addColumn<bool>("viaService");
        QTest::addColumn<bool>("viaTray");
        QTest::newRow("notification service") << QStringLiteral("service") << true << true << false;
        QTest::newRow("bus without the service") << QStringLiteral("empty") << true << false << true;
        QTest::newRow("no bus") << QStringLiteral("none") << true << false << true;
        QTest::newRow("no bus and no tray icon") << QStringLiteral("none") << false << false << false;
    }
    void notificationGoesToTheDesktopOrTheTray() {
        QFETCH(QString, bus);
        QFETCH(bool, trayShown);
        QFETCH(bool, viaService);
        QFETCH(bool, viaTray);
        if (bus != QLatin1String("none") && m_busAddress.isEmpty()) QSKIP("dbus-daemon is not installed");

        // Qt keeps connections in a process-wide table by name, and asking for a known name
        // returns the old connection. The row's tag gives each row its own pair.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        NotificationServer server;
        QDBusConnection serverBus = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("server ") + tag);
        if (bus == QLatin1String("service")) {
            QVERIFY(serverBus.isConnected());
            QVERIFY(serverBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                             QDBusConnection::ExportAllSlots));
            QVERIFY(serverBus.registerService(QStringLiteral("org.freedesktop.Notifications")));
        }
        // Constructing a QDBusConnection from a name that was never registered gives a
        // disconnected one, which stands for a desktop without a bus.
        const QDBusConnection clientBus = bus == QLatin1String("none")
                                              ? QDBusConnection(QStringLiteral("never connected"))
                                              : QDBusConnection::connectToBus(m_busAddress, QStringLiteral("client ") + tag);

        FakeTrayHost tray;
        tray.iconPut = trayShown;
        DesktopNotifier notifier(QStringLiteral("Tessuro"), &tray, clientBus);
        notifier.notify(QStringLiteral("Tessuro continua ativo"), QStringLiteral("corpo"));

        if (viaService) {
            // The server object lives in this same thread, so the call is delivered only while the
            // event loop runs, as it does inside this macro.
            QTRY_COMPARE(server.calls.size(), 1);
            QCOMPARE(server.calls[0].appName, QStringLiteral("Tessuro"));
            QCOMPARE(server.calls[0].replacesId, 0u);
            QCOMPARE(server.calls[0].summary, QStringLiteral("Tessuro continua ativo"));
            QCOMPARE(server.calls[0].body, QStringLiteral("corpo"));
            QCOMPARE(server.calls[0].expireTimeout, -1);
        }
        if (viaTray) QTRY_COMPARE(tray.messages, QStringList{QStringLiteral("Tessuro continua ativo|corpo")});
        // Leaves time for a duplicate or for a message on the wrong path, then both counts are
        // checked: with the service present the tray must have stayed silent.
        QTest::qWait(50);
        QCOMPARE(tray.messages.size(), viaTray ? 1 : 0);
        QCOMPARE(server.calls.size(), viaService ? 1 : 0);

        // A "no bus" row also runs without a daemon, and then this connection was never made.
        if (serverBus.isConnected()) serverBus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("server ") + tag);
        QDBusConnection::disconnectFromBus(QStringLiteral("client ") + tag);
    }
};

// QTEST_MAIN creates a full QApplication, which the tray icon and QMenu need.
QTEST_MAIN(TestTrayHost)
#include "tst_tray_host.moc"
