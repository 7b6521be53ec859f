// The ball's real window on an X server this test starts (Xvfb, no window
// manager, no compositor): after its first frame it is 56 by 56 where
// "--em=" put it, titled "Tessuro Bolinha", above the others, out of the
// taskbar and undecorated, as xprop and xwininfo read it.
#include "features/bolinha/bolinha_launcher.h"
#include "support/async_test.h"
#include "support/child_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>


namespace {
// Returns only what the program printed on standard output, after blocking for at most 5 s. A
// program that cannot start, or that complains on standard error alone, gives an empty string;
// initTestCase counts on that to tell a server that is not ready.
QString run(const QString& program, const QStringList& arguments, const QString& display) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

class TestBolinhaX11 : public QObject {
    Q_OBJECT

    QProcess m_server;
    QString m_display;
    QString m_xprop;
    QString m_xwininfo;

private Q_SLOTS:
    void initTestCase() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        m_xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        m_xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
        if (xvfb.isEmpty() || m_xprop.isEmpty() || m_xwininfo.isEmpty())
            QSKIP("Xvfb, xprop or xwininfo is not installed (scripts/install-deps.sh installs them)");
        // A display number nobody uses.
        int number = 120 + int(QCoreApplication::applicationPid() % 200);
        while (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) ++number;
        // The search starts between 120 and 319 so that parallel runs seldom meet: process id 4321
        // gives 120 + 121, display ":241", or the next number without a lock file.
        m_display = QStringLiteral(":%1").arg(number);
        dieWithParent(m_server);
        m_server.start(xvfb, {m_display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(m_server.waitForStarted(5000));
        QElapsedTimer t;
        t.start();
        // waitForStarted only says the process runs, not that it takes connections, so the root
        // window is asked for until something is printed.
        while (run(m_xwininfo, {QStringLiteral("-root")}, m_display).isEmpty() && t.elapsed() < 10000)
            QTest::qWait(50);
        QVERIFY2(t.elapsed() < 10000, "the X server did not come up");
    }
    void cleanupTestCase() { stopChild(m_server); }

    void theWindowAsTheWindowSystemSeesIt() {
        const quint16 ballPort = freeLoopbackPort();
        // Declared before the ball's QProcess, so it is destroyed after it: the directory is not
        // removed under a running ball.
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        // Both this and the removal below are needed on a Wayland desktop, where Qt could
        // otherwise open the window on the developer's own session.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        // Fresh ports keep a ball already running on this machine from answering the knock in
        // place of the one started here.
        env.insert(QStringLiteral("TESSURO_BALL_PORT"), QString::number(ballPort));
        env.insert(QStringLiteral("TESSURO_MAIN_PORT"), QString::number(freeLoopbackPort()));
        env.insert(QStringLiteral("TESSURO_CONFIG"), home.filePath(QStringLiteral("absent.env")));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tessuro.*=true"));
        QProcess ball;
        dieWithParent(ball);
        ball.setProcessEnvironment(env);
        ball.start(tessuroExecutable(), {QStringLiteral("--bolinha"), QStringLiteral("--em=300,200")});
        QVERIFY(ball.waitForStarted(5000));

        // The launcher's knock: the ball shows itself and answers.
        QElapsedTimer t;
        t.start();
        bool answered = false;
        while (!answered && t.elapsed() < 15000) {
            QTest::qWait(100);
            // A false result early on only means the ball is not listening yet. The 15 s are
            // checked between knocks, so the last one may run past them.
            answered = runTask(pedir(ballPort, loopback::Timeouts{std::chrono::milliseconds(1500),
                                                                   std::chrono::milliseconds(2000)}));
        }
        QVERIFY2(answered, ball.readAllStandardError().constData());

        // The answer may come before the X server has the window mapped and placed.
        const QRegularExpression line(QStringLiteral(R"((0x[0-9a-f]+) "Tessuro Bolinha".*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+))"));
        QString tree;
        QRegularExpressionMatch m;
        t.restart();
        do {
            tree = run(m_xwininfo, {QStringLiteral("-root"), QStringLiteral("-tree")}, m_display);
            // A line holding 0x200006 "Tessuro Bolinha" and then 56x56+300+200 gives the id,
            // width, height, x and y as captures 1 to 5. A negative offset is printed as +-5,
            // hence the optional minus after the plus.
            m = line.match(tree);
            // A match alone does not end the wait, since the window may be listed before it is
            // placed. After a time-out the last match is kept and the comparisons below report its
            // real numbers.
            if (m.hasMatch() && m.captured(4).toInt() == 300 && m.captured(5).toInt() == 200) break;
            QTest::qWait(100);
        } while (t.elapsed() < 10000);
        QVERIFY2(m.hasMatch(), qPrintable(tree));
        QCOMPARE(m.captured(2).toInt(), 56);
        QCOMPARE(m.captured(3).toInt(), 56);
        QCOMPARE(m.captured(4).toInt(), 300);
        QCOMPARE(m.captured(5).toInt(), 200);

        QString props;
        t.restart();
        do {
            props = run(m_xprop, {QStringLiteral("-id"), m.captured(1)}, m_display);
            if (props.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))) break;
            QTest::qWait(100);
        } while (t.elapsed() < 10000);
        // No window manager is there to act on these states, so they are read as the program
        // itself left them on the window.
        QVERIFY2(props.contains(QStringLiteral("_NET_WM_STATE_ABOVE")), qPrintable(props));
        QVERIFY2(props.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(props));
        // Motif hints: the decorations field set, and none asked for.
        QVERIFY2(props.contains(QStringLiteral("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x1, 0x0")), qPrintable(props));
        // The property type is part of the compared text: a title stored only as UTF8_STRING would
        // not match.
        QVERIFY(props.contains(QStringLiteral("WM_NAME(STRING) = \"Tessuro Bolinha\"")));

        stopChild(ball);
    }
};

// The test process opens no window itself, so it needs no display of its own.
QTEST_GUILESS_MAIN(TestBolinhaX11)
#include "tst_bolinha_x11.moc"
