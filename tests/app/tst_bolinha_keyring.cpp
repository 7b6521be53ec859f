// The ball and the main window share the session only through the system's
// secret service. Here it is a real one (gnome-keyring on a private D-Bus
// that this test starts); this test is the main window's process (its
// sign-in and sign-out over that keyring, the stand-in back end in-process),
// and the ball is the real executable on an X server of the test's own,
// handled through the pointer. A sign-out while the ball shows the person's
// tickets, with the answer of their load still on its way: the main window
// knocks on the ball's port once the keyring has the change, the open ball
// reads the keyring again and drops the person's data, nobody acting in
// it, the late answer finds no place, and nothing more goes out with their
// token; another person's session, at the home screen's next liveness
// probe, is then the ball's person.
#include "app/services.h"
#include "core/auth/auth_controller.h"
#include "core/config/config.h"
#include "core/http/api_client.h"
#include "dev_server.h"
#include "features/bolinha/data/bolinha_launcher.h"
#include "platform/secure_store.h"
#include "support/async_test.h"
#include "support/ball_layout.h"
#include "support/child_process.h"
#include "support/fakes.h"
#include "support/private_keyring.h"
#include "support/x11_display.h"
#include "widgets/paint_test_helpers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {
const QString kCarolina = QStringLiteral("carolina.menezes@grupodornell.com.br");
const QString kThiago = QStringLiteral("thiago.albuquerque@grupodornell.com.br");
const QString kCarteira = QStringLiteral("/api/chat-atendimento/carteira");
const loopback::Timeouts kKnock{1500ms, 3000ms};

// The main window's side: the container over the real keyring.
struct MainWindowSide {
    FakePlatform fakes;
    std::unique_ptr<Services> services;
    explicit MainWindowSide() {
        PlatformServices platform = fakes.services();
        platform.secureStore = std::make_shared<KeychainSecureStore>();
        services = std::make_unique<Services>(platform);
    }
    ~MainWindowSide() {
        services.reset();
        // The sign-in's inventory script, killed with the container, ends.
        waitForDetachedTasks(5s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    AuthController& auth() { return services->authController(); }
};
}  // namespace

class TestBolinhaKeyring : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateKeyring> m_keyring;
    XvfbServer m_x11;
    std::unique_ptr<X11Client> m_x;
    DevServer m_server;
    QTemporaryDir m_home;
    BallPanelLayout m_layout;
    int m_sessions = 0;

    // A back-end session of `email`, stored where the main window keeps it,
    // then taken up as the main window's start does.
    QString signInInTheMainWindow(MainWindowSide& main, const QString& email) {
        const QString token = QStringLiteral("keyring-session-%1").arg(++m_sessions);
        m_server.seed().sessions.insert(token, email);
        KeychainSecureStore store;
        runTask(store.write(QString::fromLatin1(ApiClient::kTokenKey), token));
        if (!runTask(main.auth().bootstrap())) return {};
        return token;
    }

    int requestsWith(const QString& token, qsizetype from = 0) const {
        const QByteArray bearer = "Bearer " + token.toUtf8();
        int n = 0;
        const QList<DevRequest>& log = m_server.requests();
        for (qsizetype i = from; i < log.size(); ++i)
            if (log[i].header("Authorization") == bearer) ++n;
        return n;
    }
    bool requested(const QString& path, const QString& token) const {
        const QByteArray bearer = "Bearer " + token.toUtf8();
        for (const DevRequest& r : m_server.requestsTo(path))
            if (r.header("Authorization") == bearer) return true;
        return false;
    }

    QImage shot(const QRect& rect, const QString& name) {
        const QImage image = m_x->grab(rect);
        image.save(painttest::artifactDir() + QStringLiteral("/bolinha_keyring_") + name + QStringLiteral(".png"));
        return image;
    }

private Q_SLOTS:
    void initTestCase() {
        QString missing = PrivateKeyring::missing();
        if (missing.isEmpty() && !XvfbServer::missingPrograms().isEmpty())
            missing = XvfbServer::missingPrograms() + QStringLiteral(" missing (scripts/install-deps.sh installs them)");
        if (!missing.isEmpty()) QSKIP(qPrintable(missing));
        m_keyring = std::make_unique<PrivateKeyring>();
        QString failure = m_keyring->start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Before anything in this process opens the session bus; the ball gets it too.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_keyring->address().toUtf8());
        failure = m_x11.start({1280, 800});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        m_x = std::make_unique<X11Client>(m_x11.display());
        QVERIFY2(m_x->ok(), qPrintable(m_x->error()));
        m_x->setRootColor(QColor(0x4A, 0x6F, 0xA5));
        QVERIFY(m_server.listen() != 0);
        Config::set({{QStringLiteral("API_BASE_URL"), m_server.baseUrl().toString()}});
        m_layout = ballPanelLayout();
    }
    void cleanupTestCase() {
        Config::set({});
        m_x.reset();
        m_x11.stop();
        m_keyring.reset();
    }

    void signOutWhileTheBallShowsTickets() {
        MainWindowSide main;
        const QString carolina = signInInTheMainWindow(main, kCarolina);
        QVERIFY(!carolina.isEmpty());

        const quint16 ballPort = freeLoopbackPort();
        // The main window's side knocks where this ball listens.
        qputenv("TESSURO_BALL_PORT", QByteArray::number(ballPort));
        QFile config(m_home.filePath(QStringLiteral("tessuro.env")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("API_BASE_URL=" + m_server.baseUrl().toString().toUtf8() + "\n");
        config.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_x11.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("TESSURO_BALL_PORT"), QString::number(ballPort));
        env.insert(QStringLiteral("TESSURO_MAIN_PORT"), QString::number(freeLoopbackPort()));
        env.insert(QStringLiteral("TESSURO_CONFIG"), config.fileName());
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tessuro.*=true"));
        QProcess ball;
        dieWithParent(ball);
        ball.setProcessEnvironment(env);
        ball.start(tessuroExecutable(), {QStringLiteral("--bolinha"), QStringLiteral("--em=300,200")});
        QVERIFY(ball.waitForStarted(5000));
        QString log;
        const auto waitForLog = [&](const QString& text) { return ::waitForLog(ball, log, text, 20000); };
        QVERIFY2(waitForLog(QStringLiteral("floating ball ready")), qPrintable(log));
        QVERIFY(runTask(pedir(ballPort, kKnock)));
        QVERIFY2(waitForLog(QStringLiteral("floating ball shown")), qPrintable(log));

        // The person's tickets are on their way, slowly.
        DevScript slow;
        slow.delay = 2500ms;
        slow.times = 1;
        m_server.script("GET", kCarteira, slow);
        QTest::qWait(200);
        m_x->click({328, 228});
        const QRect panel(300, 200, 380, 560);
        QVERIFY2(waitForLog(QStringLiteral("floating ball opened")), qPrintable(log));
        QVERIFY2(waitForLog(QStringLiteral("floating ball: a person is signed in")), qPrintable(log));
        QTRY_VERIFY_WITH_TIMEOUT(requested(kCarteira, carolina), 10000);
        QTest::qWait(200);
        m_x->click(panel.topLeft() + m_layout.areaToggle);  // the ticket area open

        // Signed out in the main window while the answer is held.
        bool answered = false;
        QObject scope;
        connect(&m_server, &DevServer::requestAnswered, &scope, [&](const QString&, const QString& path, int status) {
            if (path == kCarteira && status == 200) answered = true;
        });
        const qsizetype before = m_server.requests().size();
        runTask(main.auth().signOut());
        QVERIFY(!main.auth().state().user);
        QVERIFY(!m_server.seed().sessions.contains(carolina));
        QVERIFY2(waitForLog(QStringLiteral("floating ball: nobody is signed in; the panel's data is dropped")),
                 qPrintable(log));
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        QTest::qWait(1000);
        // The late answer landed where nobody is signed in any more.
        shot(panel, QStringLiteral("signed_out"));
        QCOMPARE(requestsWith(carolina, before), 1);  // the main window's logout

        // Another person's session taken up there, and the home screen's
        // liveness probe: the open ball is theirs.
        log.clear();
        const QString thiago = signInInTheMainWindow(main, kThiago);
        QVERIFY(!thiago.isEmpty());
        QVERIFY(runTask(falar(ballPort, loopback::kAreYouAlive, kKnock)));
        QVERIFY2(waitForLog(QStringLiteral("floating ball: a person is signed in")), qPrintable(log));
        QTRY_VERIFY_WITH_TIMEOUT(requested(kCarteira, thiago), 10000);
        QTest::qWait(800);
        shot(panel, QStringLiteral("another_person"));
        QCOMPARE(requestsWith(carolina, before), 1);
        stopChild(ball);
        qunsetenv("TESSURO_BALL_PORT");
    }
};

QTEST_MAIN(TestBolinhaKeyring)
#include "tst_bolinha_keyring.moc"
