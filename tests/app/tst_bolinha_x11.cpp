// The ball's real window on an X server this test starts (Xvfb, no window
// manager, no compositor), handled as a person would, through the pointer and
// the keyboard: after its first frame it is 56 by 56 where "--em=" put it,
// titled "Tessuro Bolinha", above the others, out of the taskbar and
// undecorated (xprop, xwininfo); it drags and snaps, opens into the panel,
// collapses on Escape, comes forward when asked again, goes back to the main
// window (asking it, or starting it), and quits with 0. Pictures of the
// screen in both themes show no black around the ball, the open panel or the
// quit animation half-way, over a coloured root window.
#include "features/bolinha/data/bolinha_launcher.h"
#include "support/async_test.h"
#include "support/ball_layout.h"
#include "support/child_process.h"
#include "support/x11_display.h"
#include "widgets/paint_test_helpers.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <optional>
#include <sys/prctl.h>
#include <sys/wait.h>

using namespace std::chrono_literals;

namespace {
const QColor kRoot(0x2E, 0x8B, 0x57);  // the root window's colour, far from any of the ball's
const loopback::Timeouts kKnock{1500ms, 2000ms};

QString run(const QString& program, const QStringList& arguments, const QString& display) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct XWindow {
    QString id;
    QRect geometry;
};

// Processes this test adopted (it is their subreaper): what the ball started
// detached. Ended and reaped by the test, by their ids.
QList<pid_t> adoptedChildren(const QList<qint64>& known) {
    QList<pid_t> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& word : children.readAll().split(' ')) {
            const pid_t pid = pid_t(word.trimmed().toLongLong());
            if (pid > 0 && !known.contains(pid) && !out.contains(pid)) out << pid;
        }
    }
    return out;
}
}  // namespace

class TestBolinhaX11 : public QObject {
    Q_OBJECT

    XvfbServer m_server;
    std::unique_ptr<X11Client> m_x;
    QString m_xprop;
    QString m_xwininfo;
    BallPanelLayout m_layout;
    QTemporaryDir m_home;

    // `stopwatch`: a stored stopwatch line ("number|start"), for nobody in particular.
    QProcessEnvironment ballEnvironment(quint16 ballPort, quint16 mainPort, const QString& theme = {},
                                        const QString& stopwatch = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_server.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        const QString home = m_home.filePath(QString::number(ballPort));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("TESSURO_BALL_PORT"), QString::number(ballPort));
        env.insert(QStringLiteral("TESSURO_MAIN_PORT"), QString::number(mainPort));
        env.insert(QStringLiteral("TESSURO_CONFIG"), home + QStringLiteral("/absent.env"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tessuro.*=true"));
        // No session bus: nothing may start one (dbus-launch) and leave it behind.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
        if (!theme.isEmpty() || !stopwatch.isEmpty()) {
            QDir().mkpath(home + QStringLiteral("/config/Tessuro"));
            QFile settings(home + QStringLiteral("/config/Tessuro/Tessuro.conf"));
            QByteArray values = "[General]\n";
            if (!theme.isEmpty()) values += "theme_mode=" + theme.toUtf8() + "\n";
            if (!stopwatch.isEmpty()) values += "chat_cronometro=" + stopwatch.toUtf8() + "\n";
            if (settings.open(QIODevice::WriteOnly)) settings.write(values);
        }
        return env;
    }

    std::optional<XWindow> ballWindow() {
        static const QRegularExpression line(
            QStringLiteral(R"((0x[0-9a-f]+) "Tessuro Bolinha".*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+))"));
        const QRegularExpressionMatch m =
            line.match(run(m_xwininfo, {QStringLiteral("-root"), QStringLiteral("-tree")}, m_server.display()));
        if (!m.hasMatch()) return std::nullopt;
        return XWindow{m.captured(1), QRect(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(),
                                            m.captured(3).toInt())};
    }

    bool viewable(const QString& id) {
        return run(m_xwininfo, {QStringLiteral("-id"), id}, m_server.display())
            .contains(QStringLiteral("Map State: IsViewable"));
    }

    // The ball's window once it stands at `expected` and is shown.
    std::optional<XWindow> waitForBall(const QRect& expected, int ms = 10000) {
        QElapsedTimer t;
        t.start();
        std::optional<XWindow> w;
        do {
            w = ballWindow();
            if (w && w->geometry == expected && viewable(w->id)) return w;
            QTest::qWait(50);
        } while (t.elapsed() < ms);
        qWarning() << "the ball's window is" << (w ? w->geometry : QRect()) << "not" << expected;
        return std::nullopt;
    }

    // Starts a ball and knocks as the launcher does, until it shows.
    bool startBall(QProcess& ball, quint16 ballPort, const QProcessEnvironment& env, const QStringList& arguments) {
        dieWithParent(ball);
        ball.setProcessEnvironment(env);
        ball.start(tessuroExecutable(), QStringList{QStringLiteral("--bolinha")} + arguments);
        if (!ball.waitForStarted(5000)) return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000) {
            QTest::qWait(100);
            if (runTask(pedir(ballPort, kKnock))) return true;
        }
        return false;
    }

    void drag(QPoint from, QPoint to) {
        m_x->moveTo(from);
        QTest::qWait(40);
        m_x->press();
        QTest::qWait(40);
        const int steps = 20;
        for (int i = 1; i <= steps; ++i) {
            m_x->moveTo(from + (to - from) * i / steps);
            QTest::qWait(25);
        }
        QTest::qWait(60);
        m_x->release();
    }

    QImage shot(const QRect& rect, const QString& name) {
        const QImage image = m_x->grab(rect);
        if (!name.isEmpty()) image.save(painttest::artifactDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
        return image;
    }

    // Pixels of the window's square that show black: what a translucent
    // window leaves uncovered on a display without a compositor.
    static int blackPixels(const QImage& image) {
        int black = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == 0) ++black;
        return black;
    }

    void endAdopted(const QList<qint64>& known) {
        for (pid_t pid : adoptedChildren(known)) {
            ::kill(pid, SIGTERM);
            QElapsedTimer t;
            t.start();
            while (::waitpid(pid, nullptr, WNOHANG) == 0 && t.elapsed() < 3000) QTest::qWait(20);
            if (::waitpid(pid, nullptr, WNOHANG) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }

private Q_SLOTS:
    void initTestCase() {
        const QString missing = XvfbServer::missingPrograms();
        if (!missing.isEmpty()) QSKIP(qPrintable(missing + QStringLiteral(" missing (scripts/install-deps.sh installs them)")));
        m_xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        m_xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
        const QString failure = m_server.start({1280, 800});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        m_x = std::make_unique<X11Client>(m_server.display());
        QVERIFY2(m_x->ok(), qPrintable(m_x->error()));
        m_x->setRootColor(kRoot);
        // What the ball starts detached comes back to this test, which ends it.
        QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        m_layout = ballPanelLayout();
        QVERIFY(!m_layout.end.isNull() && !m_layout.openHub.isNull());
    }
    void cleanupTestCase() {
        m_x.reset();
        m_server.stop();
    }

    void theWindowAsTheWindowSystemSeesIt() {
        const quint16 ballPort = freeLoopbackPort();
        QProcess ball;
        QVERIFY(startBall(ball, ballPort, ballEnvironment(ballPort, freeLoopbackPort()), {QStringLiteral("--em=300,200")}));

        // The answer may come before the X server has the window mapped and placed.
        const std::optional<XWindow> w = waitForBall(QRect(300, 200, 56, 56));
        QVERIFY2(w, ball.readAllStandardError().constData());

        QString props;
        QElapsedTimer t;
        t.start();
        do {
            props = run(m_xprop, {QStringLiteral("-id"), w->id}, m_server.display());
            if (props.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))) break;
            QTest::qWait(100);
        } while (t.elapsed() < 10000);
        QVERIFY2(props.contains(QStringLiteral("_NET_WM_STATE_ABOVE")), qPrintable(props));
        QVERIFY2(props.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(props));
        // Motif hints: the decorations field set, and none asked for.
        QVERIFY2(props.contains(QStringLiteral("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x1, 0x0")), qPrintable(props));
        QVERIFY(props.contains(QStringLiteral("WM_NAME(STRING) = \"Tessuro Bolinha\"")));

        stopChild(ball);
    }

    // Dragged and let go right of the middle, it snaps to the right edge; a
    // tap opens the panel towards the screen's centre (a stopwatch forgotten
    // since the night before shows its whole warning, and the ticket area
    // opens under it); Tab goes round it
    // with focus rings; Escape collapses it; asked again it comes forward;
    // "Encerrar" fades it out and ends the process with 0.
    void aPersonsJourney_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << u"light"_qs;
        QTest::newRow("dark") << u"dark"_qs;
    }
    void aPersonsJourney() {
        QFETCH(QString, theme);
        const quint16 ballPort = freeLoopbackPort();
        const QString forgotten = u"212145|"_qs + QDateTime::currentDateTimeUtc().addSecs(-9 * 3600).toString(Qt::ISODateWithMs);
        QProcessEnvironment env = ballEnvironment(ballPort, freeLoopbackPort(), theme, forgotten);
        // The quit's 150 ms slowed ten times, so a picture catches it half-way.
        env.insert(QStringLiteral("TESSURO_ANIMATION_SCALE"), QStringLiteral("10"));
        const QString name = QStringLiteral("bolinha_x11_") + theme;
        QProcess ball;
        QVERIFY(startBall(ball, ballPort, env, {QStringLiteral("--em=300,200")}));
        QVERIFY2(waitForBall(QRect(300, 200, 56, 56)), ball.readAllStandardError().constData());

        // The ball over the coloured root: its square's corners are the root's colour.
        QTest::qWait(100);
        const QImage atRest = shot(QRect(290, 190, 76, 76), name + QStringLiteral("_ball"));
        for (const QPoint corner : {QPoint(11, 11), QPoint(64, 11), QPoint(11, 64), QPoint(64, 64)})
            QCOMPARE(QColor(atRest.pixel(corner)), kRoot);
        QVERIFY(QColor(atRest.pixel(38, 38)) != kRoot);  // the face itself
        QCOMPARE(blackPixels(atRest), 0);

        // Dragged right of the middle and let go: the right edge, 12 from it.
        drag({328, 228}, {900, 500});
        QVERIFY2(waitForBall(QRect(1212, 472, 56, 56)), ball.readAllStandardError().constData());

        // A tap opens the panel up and to the left, kept 12 from the top.
        m_x->click({1240, 500});
        const QRect panel(888, 12, 380, 560);
        QVERIFY2(waitForBall(panel), ball.readAllStandardError().constData());
        QTest::qWait(300);
        const QImage open = shot(panel.adjusted(-10, -10, 10, 10), name + QStringLiteral("_panel"));
        QCOMPARE(QColor(open.pixel(10, 10)), kRoot);  // outside the rounded corner
        QCOMPARE(QColor(open.pixel(389, 10)), kRoot);
        QCOMPARE(blackPixels(open), 0);
        m_x->click(panel.topLeft() + m_layout.areaToggle);
        QTest::qWait(400);
        shot(panel.adjusted(-10, -10, 10, 10), name + QStringLiteral("_stopwatch_area"));
        m_x->click(panel.topLeft() + m_layout.areaToggle);
        QTest::qWait(200);

        // Tab goes round the header with a visible ring.
        m_x->key("Tab");
        m_x->key("Tab");
        QTest::qWait(150);
        shot(panel.adjusted(-10, -10, 10, 10), name + QStringLiteral("_focus"));

        // Escape collapses it to where the ball was, snapped.
        m_x->key("Escape");
        QVERIFY2(waitForBall(QRect(1212, 472, 56, 56)), ball.readAllStandardError().constData());
        // Asked again (a second detach), it comes forward where it is.
        QVERIFY(runTask(pedir(ballPort, kKnock)));
        QVERIFY(waitForBall(QRect(1212, 472, 56, 56)));

        // Opened again from the keyboard (the ball kept the focus), then
        // quit from the header: every frame of the fade shows no black.
        m_x->key("Return");
        QVERIFY2(waitForBall(panel), ball.readAllStandardError().constData());
        QTest::qWait(200);
        m_x->click(panel.topLeft() + m_layout.end);
        QList<QImage> frames;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            // One look at the window per frame: it may be gone by the next.
            const std::optional<XWindow> w = ballWindow();
            if (!w || !viewable(w->id)) break;
            frames << shot(panel, {});
        }
        QVERIFY2(frames.size() >= 3, qPrintable(QString::number(frames.size())));
        for (const QImage& frame : frames) QCOMPARE(blackPixels(frame), 0);
        const QImage& halfWay = frames.at(frames.size() / 2);
        halfWay.save(painttest::artifactDir() + QLatin1Char('/') + name + QStringLiteral("_quitting.png"));
        QVERIFY(QColor(halfWay.pixel(190, 280)) != kRoot);  // still drawn
        QCOMPARE(QColor(halfWay.pixel(4, 280)), kRoot);       // and shrunk away from its edges
        QVERIFY(ball.waitForFinished(10000));
        QCOMPARE(ball.exitStatus(), QProcess::NormalExit);
        QCOMPARE(ball.exitCode(), 0);
        QVERIFY(!runTask(falar(ballPort, loopback::kAreYouAlive, kKnock)));
        QVERIFY(!ballWindow());
    }

    // "Abrir o Tessuro": a main process that answers is asked to show
    // itself; without one, the executable is started without arguments.
    void backToTheMainWindow_data() {
        QTest::addColumn<bool>("mainRuns");
        QTest::newRow("a main process answers") << true;
        QTest::newRow("no main process") << false;
    }
    void backToTheMainWindow() {
        QFETCH(bool, mainRuns);
        const quint16 ballPort = freeLoopbackPort();
        const quint16 mainPort = freeLoopbackPort();
        int shows = 0;
        std::unique_ptr<QTcpServer> mainWindow;
        if (mainRuns) {
            mainWindow.reset(ouvir(mainPort, [&shows]() -> QCoro::Task<void> {
                ++shows;
                co_return;
            }));
            QVERIFY(mainWindow);
        }
        QProcess ball;
        QVERIFY(startBall(ball, ballPort, ballEnvironment(ballPort, mainPort), {QStringLiteral("--em=300,200")}));
        QVERIFY(waitForBall(QRect(300, 200, 56, 56)));
        m_x->click({328, 228});
        const QRect panel(300, 200, 380, 560);
        QVERIFY2(waitForBall(panel), ball.readAllStandardError().constData());
        QTest::qWait(200);
        m_x->click(panel.topLeft() + m_layout.openHub);

        if (mainRuns) {
            QTRY_COMPARE_WITH_TIMEOUT(shows, 1, 10000);
            QTest::qWait(300);
            QVERIFY(adoptedChildren({ball.processId(), m_server.pid()}).isEmpty());  // nothing was started
        } else {
            // The main process the ball started takes its port and answers.
            QElapsedTimer t;
            t.start();
            bool answered = false;
            while (!answered && t.elapsed() < 20000) {
                QTest::qWait(200);
                answered = runTask(pedir(mainPort, kKnock));
            }
            const QList<pid_t> started = adoptedChildren({ball.processId(), m_server.pid()});
            endAdopted({ball.processId(), m_server.pid()});
            QVERIFY2(answered, ball.readAllStandardError().constData());
            QCOMPARE(started.size(), 1);
        }
        // The ball stays as it was.
        QCOMPARE(ball.state(), QProcess::Running);
        QVERIFY(waitForBall(panel));
        stopChild(ball);
    }
};

QTEST_MAIN(TestBolinhaX11)
#include "tst_bolinha_x11.moc"
