/*
 * Drives QtWindowHost with real QMainWindow objects. It covers a show request that arrives before
 * any window is attached, the return from a minimised or hidden state, and closing with and
 * without the prevention flag. In the first test the request travels from a local socket through
 * TrayService to the host, which has to remember it until attach().
 */
#include "core/system/tray_service.h"
#include "features/bolinha/data/bolinha_launcher.h"
#include "platform/window_host.h"
#include "support/async_test.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

class TestWindowHost : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showRequestBeforeTheWindowExistsWaitsForIt() {
        QtWindowHost host;
        TrayService tray(host);
        // Port 0 lets the system pick a free port; closing the probe frees that number for the
        // server below.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();

        // The single-instance server is up before the window; a request now
        // is answered without touching a window that is not there.
        std::unique_ptr<QTcpServer> server(ouvir(port, [&tray] { return tray.showWindow(); }));
        QVERIFY(server);
        QVERIFY(runTask(pedir(port)));
        QVERIFY(!host.hasWindow());

        QMainWindow window;
        QSignalSpy shown(&host, &WindowHost::shown);
        host.attach(&window);
        // Nothing here calls show(): attach() itself carries out the waiting request.
        QVERIFY(window.isVisible());
        QCOMPARE(shown.count(), 1);
    }

    void showRestoresAMinimisedWindow() {
        QtWindowHost host;
        QMainWindow window;
        host.attach(&window);
        window.showMinimized();
        // Platforms report minimising differently, so any of the three signs is enough to go on.
        QTRY_VERIFY(host.isMinimized() || !window.isVisible() || window.isMinimized());
        host.show();
        QVERIFY(window.isVisible());
        QVERIFY(!host.isMinimized());
        host.hide();
        QVERIFY(!host.isVisible());
    }

    void closeIsRefusedOnlyWhilePrevented() {
        QtWindowHost host;
        QMainWindow window;
        host.attach(&window);
        host.show();
        QSignalSpy requested(&host, &WindowHost::closeRequested);

        host.setPreventClose(true);
        window.close();
        QVERIFY(window.isVisible());
        QCOMPARE(requested.count(), 1);

        host.setPreventClose(false);
        window.close();
        QVERIFY(!window.isVisible());
        // Still 1: a close that is allowed goes through without announcing a request.
        QCOMPARE(requested.count(), 1);
    }
};

QTEST_MAIN(TestWindowHost)
#include "tst_window_host.moc"
