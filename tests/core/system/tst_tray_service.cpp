// The tray service over a real window (offscreen), a recording tray icon and
// notifier, and real session entries in a temporary folder.
#include "core/system/tray_service.h"
#include "features/bolinha/data/bolinha_launcher.h"
#include "platform/autostart.h"
#include "platform/window_host.h"
#include "support/async_test.h"
#include "support/fakes.h"
#include "support/tray_fakes.h"

#include <QFile>
#include <QImageReader>
#include <QMainWindow>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One run of the program: its window, tray, notifier, session entry folder.
struct Run {
    // The flags must reach the tray before init(), which sets up the icon. The session entry and
    // the program folders lie under the same root, so two Runs over one folder act as two starts
    // of the same installation.
    explicit Run(const QString& root, bool trayAvailable = true, bool iconFails = false)
        : autoStart(root + QStringLiteral("/autostart")), folders(root) {
        tray.available = trayAvailable;
        tray.failIcon = iconFails;
        window = new QMainWindow;  // destroy() deletes it later
        host.attach(window);
        host.show();
    }
    // Does nothing if the window is already gone, as the QPointer is null by then. Otherwise the
    // window is deleted before the members, so host and service still exist while it goes.
    ~Run() { delete window.data(); }

    void init() { runTask(service.init()); }
    void closeWindow() { window->close(); }
    // A deferred delete waits for the event loop, so the pending ones are delivered by hand before
    // looking. Without that, a window already marked for deletion would still count as present.
    bool windowGone() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }

    FakeTrayHost tray;
    FakeNotifier notifier;
    SystemAutoStart autoStart;
    FakeKnownFolders folders;
    FakeProcessControl process;
    QtWindowHost host;
    // Turns null by itself when the window is deleted, which is what windowGone() relies on.
    QPointer<QMainWindow> window;
    // Must stay last: its initializer uses the members above, and members are built in order of
    // declaration and destroyed in reverse.
    TrayService service{{host, tray, notifier, autoStart, folders, process}};
};

// Title and body joined by a bar, the form in which the notifier's shown list holds a notice.
const QString kNotice = TrayService::backgroundTitle + u'|' + TrayService::backgroundBody;

quint16 freePort() {
    QTcpServer probe;
    // Port 0 lets the system pick an unused port. The probe closes when the function returns, so
    // the caller can listen on that number.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void writeFile(const QString& path, const QByteArray& content) {
    // QFile does not create missing folders, so the parent path is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failure here returns only from this helper: the test is marked as failed, but its own code
    // runs on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

}  // namespace

// Tests that need a service build their own Run over a fresh temporary folder, so no window, icon
// or session entry carries over from one to the next. The folder is declared before the Run and
// therefore outlives it.
class TestTrayService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Tessuro")); }

    void initSetsUpTheTrayAndTheSessionEntryOnce() {
        QTemporaryDir dir;
        Run run(dir.path());
        run.init();
        run.init();

        QVERIFY(run.host.isPreventClose());
        QVERIFY(run.tray.isShown());
        QVERIFY(!run.tray.icon.isNull());
        QCOMPARE(run.tray.toolTip, QStringLiteral("Tessuro — rodando em segundo plano"));
        const QList<TrayHost::MenuEntry> menu{{QStringLiteral("show"), QStringLiteral("Abrir Tessuro")},
                                              TrayHost::MenuEntry::separator(),
                                              {QStringLiteral("exit"), QStringLiteral("Sair")}};
        QCOMPARE(run.tray.menu, menu);

        // A second object reads the entry back from the folder, so the check does not rest on
        // anything run.autoStart remembers. setup() tells it which name and program to look for.
        SystemAutoStart entry(dir.path() + QStringLiteral("/autostart"));
        entry.setup(QStringLiteral("Tessuro"), run.folders.executablePath());
        QVERIFY(entry.isEnabled());
        QVERIFY(QFile::exists(dir.path() + QStringLiteral("/autostart/Tessuro.desktop")));

        // A second init() added no second set of listeners.
        run.tray.pressRight();
        QCOMPARE(run.tray.menuPopUps, 1);
    }

    void closingTwiceHidesBothTimesAndNotifiesOnce_data() {
        QTest::addColumn<bool>("notifierFails");
        QTest::newRow("notification shown") << false;
        QTest::newRow("notification failed") << true;
    }
    void closingTwiceHidesBothTimesAndNotifiesOnce() {
        QFETCH(bool, notifierFails);
        QTemporaryDir dir;
        Run run(dir.path());
        run.notifier.failNext = notifierFails;
        run.init();

        run.closeWindow();
        QVERIFY(!run.window->isVisible());
        // attempts also counts a notice that failed, while shown lists only those that came
        // through. That is why this line is the same for both rows and the next is not.
        QCOMPARE(run.notifier.attempts, 1);
        QCOMPARE(run.notifier.shown, notifierFails ? QStringList() : QStringList{kNotice});

        // Brings the window back, so that the second close starts from a visible window.
        run.tray.pressLeft();
        QVERIFY(run.window->isVisible());
        run.closeWindow();
        QVERIFY(!run.window->isVisible());
        // Not shown again, and a failed one is not retried.
        QCOMPARE(run.notifier.attempts, 1);

        // Hiding is not quitting: no exit was requested, the window outlives the pending
        // deletions, and the icon is still there to reopen it.
        QVERIFY(run.process.exitCodes.isEmpty());
        QVERIFY(!run.windowGone());
        QVERIFY(run.tray.isShown());
    }

    void exitFromTheMenuWhileHidden() {
        QTemporaryDir dir;
        Run run(dir.path());
        run.init();
        run.closeWindow();
        QVERIFY(!run.window->isVisible());

        QVERIFY(run.tray.choose(QStringLiteral("Sair")));
        // Exit has to undo what init() set up: the icon is removed exactly once and closing is no
        // longer held back. Then the process is asked to end with code 0 and the window is
        // deleted, even though it was hidden.
        QCOMPARE(run.tray.removals, 1);
        QVERIFY(!run.tray.isShown());
        QVERIFY(!run.host.isPreventClose());
        QCOMPARE(run.process.exitCodes, QList<int>{0});
        QVERIFY(run.windowGone());
    }

    void reopensFromTheTray_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("shows");
        QTest::newRow("left press on the icon") << QStringLiteral("left") << true;
        QTest::newRow("menu Abrir Tessuro") << QStringLiteral("menu") << true;
        QTest::newRow("a second start of the program") << QStringLiteral("second start") << true;
        QTest::newRow("right press only opens the menu") << QStringLiteral("right") << false;
    }
    void reopensFromTheTray() {
        QFETCH(QString, how);
        QFETCH(bool, shows);
        QTemporaryDir dir;
        Run run(dir.path());
        run.init();
        const quint16 port = freePort();
        // Plays the running program, which shows its window when another start asks for it over
        // the port. Declared after run, the server is destroyed first, so its callback never
        // outlives the Run it refers to.
        std::unique_ptr<QTcpServer> server(ouvir(port, [&run] { return run.service.showWindow(); }));
        QVERIFY(server);
        run.closeWindow();
        QVERIFY(!run.window->isVisible());

        if (how == QLatin1String("left")) run.tray.pressLeft();
        if (how == QLatin1String("menu")) QVERIFY(run.tray.choose(QStringLiteral("Abrir Tessuro")));
        // The request of a second start: pedir is awaited through runTask and must report success
        // before the window is checked.
        if (how == QLatin1String("second start")) QVERIFY(runTask(pedir(port)));
        if (how == QLatin1String("right")) run.tray.pressRight();

        QCOMPARE(run.window->isVisible(), shows);
        // Only the right press opens the menu; the other ways must not do so on their side.
        QCOMPARE(run.tray.menuPopUps, how == QLatin1String("right") ? 1 : 0);
        QVERIFY(run.process.exitCodes.isEmpty());
    }

    // Hidden with no icon to come back from, the window would be lost for
    // good: then closing it quits.
    void closeHidesOnlyWithAShownTray_data() {
        QTest::addColumn<bool>("availableAtStart");
        QTest::addColumn<bool>("iconFails");
        QTest::addColumn<bool>("availableAtClose");
        QTest::addColumn<bool>("hides");
        // Over the five rows, closing hides when the icon did not fail and the notification area
        // is there at the time of closing. Whether the area was there at the start does not decide
        // it.
        QTest::newRow("tray icon shown") << true << false << true << true;
        QTest::newRow("no notification area") << false << false << false << false;
        QTest::newRow("icon failed") << true << true << true << false;
        QTest::newRow("notification area appeared later") << false << false << true << true;
        QTest::newRow("notification area went away") << true << false << false << false;
    }
    void closeHidesOnlyWithAShownTray() {
        QFETCH(bool, availableAtStart);
        QFETCH(bool, iconFails);
        QFETCH(bool, availableAtClose);
        QFETCH(bool, hides);
        QTemporaryDir dir;
        Run run(dir.path(), availableAtStart, iconFails);
        run.init();
        if (iconFails) {
            // The steps after the icon were skipped.
            QVERIFY(run.tray.toolTip.isEmpty());
            QVERIFY(run.tray.menu.isEmpty());
        }
        // Changed between init() and the close, so the service has to ask again when the window
        // closes. An answer remembered from the start would fail the rows where the area appeared
        // later or went away.
        run.tray.available = availableAtClose;

        run.closeWindow();
        if (hides) {
            QVERIFY(!run.window->isVisible());
            QVERIFY(run.process.exitCodes.isEmpty());
            // The notice belongs to hiding. When closing quits instead, nothing stays in the
            // background, and the other branch expects no notice.
            QCOMPARE(run.notifier.shown, QStringList{kNotice});
            QVERIFY(!run.windowGone());
        } else {
            // Closing takes the same way out as the menu's exit: code 0, closing no longer
            // prevented, window deleted.
            QCOMPARE(run.process.exitCodes, QList<int>{0});
            QVERIFY(run.notifier.shown.isEmpty());
            QVERIFY(!run.host.isPreventClose());
            QVERIFY(run.windowGone());
        }
    }

    // Each row is what the user did to the entry between two runs.
    void sessionEntryIsRestoredOnTheNextStart_data() {
        QTest::addColumn<QByteArray>("userEdit");  // empty: file deleted
        QTest::newRow("removed") << QByteArray();
        // %1 is filled with the command of the very program under test, so the entry counts as off
        // because of its switch and not because of a foreign command.
        QTest::newRow("switched off (Hidden)")
            << QByteArray("[Desktop Entry]\nType=Application\nName=Tessuro\nExec=%1\nHidden=true\n");
        QTest::newRow("switched off (GNOME)")
            << QByteArray("[Desktop Entry]\nType=Application\nExec=%1\nX-GNOME-Autostart-enabled=false\n");
        // Has no %1, so arg() leaves the text as it is and Exec keeps naming the other program.
        QTest::newRow("starts another program")
            << QByteArray("[Desktop Entry]\nType=Application\nExec=\"/usr/bin/true\"\n");
    }
    void sessionEntryIsRestoredOnTheNextStart() {
        QFETCH(QByteArray, userEdit);
        QTemporaryDir dir;
        const QString entryFile = dir.path() + QStringLiteral("/autostart/Tessuro.desktop");
        {
            // This run ends with the block, before the second begins, so the two share only what
            // is on disk.
            Run first(dir.path());
            first.init();
            QVERIFY(QFile::exists(entryFile));
            if (userEdit.isEmpty()) {
                QVERIFY(QFile::remove(entryFile));
            } else {
                writeFile(entryFile, QString::fromUtf8(userEdit)
                                         .arg(SystemAutoStart::desktopExec(first.folders.executablePath()))
                                         .toUtf8());
            }
            first.autoStart.setup(QStringLiteral("Tessuro"), first.folders.executablePath());
            // Proves that the edit really disabled the entry. Otherwise the last check could pass
            // with nothing restored.
            QVERIFY(!first.autoStart.isEnabled());
        }
        Run second(dir.path());
        second.init();
        QVERIFY(second.autoStart.isEnabled());
    }

    void initSurvivesAFailingSessionEntry() {
        QTemporaryDir dir;
        // A plain file at the folder's path makes creating the entry fail even for a user with
        // every permission, which a read-only folder would not.
        writeFile(dir.path() + QStringLiteral("/autostart"), "a file where the folder should be");
        Run run(dir.path());
        run.init();  // does not throw
        QVERIFY(!run.autoStart.isEnabled());
        // A failed session entry must not take the rest of init() with it: the icon is shown, and
        // closing still hides the window.
        QVERIFY(run.tray.isShown());
        QVERIFY(run.host.isPreventClose());
    }

    void iconComesFromBesideTheExecutable_data() {
        QTest::addColumn<QByteArray>("format");  // empty: no file
        QTest::newRow("icon file present") << QByteArray("ico");
        QTest::newRow("icon file missing") << QByteArray();
        // The file exists but holds no image, so finding it is not enough: the service must notice
        // that it cannot be loaded and still show an icon.
        QTest::newRow("icon file unreadable") << QByteArray("garbage");
    }
    void iconComesFromBesideTheExecutable() {
        QFETCH(QByteArray, format);
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/bin/assets/app_icon.ico");
        if (format == "ico") {
            // One plain colour, so a single pixel is enough to tell this icon from the one used in
            // its absence.
            QImage red(32, 32, QImage::Format_ARGB32);
            red.fill(Qt::red);
            QDir().mkpath(QFileInfo(file).absolutePath());
            QVERIFY(red.save(file, "ICO"));
        } else if (!format.isEmpty()) {
            writeFile(file, format);
        }
        Run run(dir.path());
        // Ties the path written by hand above to the folder the service will be given. If the two
        // differed, the icon would not be found, and the rows for a missing and an unreadable file
        // would pass for the wrong reason.
        QCOMPARE(run.folders.executableDir(), dir.path() + QStringLiteral("/bin"));
        run.init();

        QVERIFY(run.tray.isShown());
        const QImage shown = run.tray.icon.pixmap(32, 32).toImage();
        QVERIFY(!shown.isNull());
        // Compares two booleans: the centre must be red exactly when the real icon was written. In
        // the other rows some other icon must be shown, since a null image was ruled out above.
        QCOMPARE(shown.pixelColor(16, 16) == QColor(Qt::red), format == "ico");
    }

    void theBuildShipsTheIconBesideTheExecutable() {
        // The folder comes from the environment of the test run. If the variable is unset, the
        // path starts at /assets, and the check below fails with that path in its message.
        const QString file = qEnvironmentVariable("TESSURO_BIN_DIR") + QStringLiteral("/assets/app_icon.ico");
        QImageReader reader(file);
        QVERIFY2(reader.canRead(), qPrintable(file));
        // An ICO file can hold one picture in several sizes, and the reader counts each as an
        // image. At least four are required.
        QVERIFY(reader.imageCount() >= 4);
        QVERIFY(!TrayService::trayIcon(qEnvironmentVariable("TESSURO_BIN_DIR")).availableSizes().isEmpty());
    }
};

// The window is a widget and needs a QApplication, which QTEST_GUILESS_MAIN would not create.
QTEST_MAIN(TestTrayService)
#include "tst_tray_service.moc"
