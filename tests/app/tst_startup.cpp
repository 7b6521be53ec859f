// Starts the real executable: the single-instance rule (against a running copy
// and against a foreign program on the port), the configuration defaults, the
// locale, the clean-up of old update folders and the first request to the
// stand-in back end.
#include "dev_server.h"
#include "support/child_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {
quint16 freePort() { return freeLoopbackPort(); }
QString executable() { return tessuroExecutable(); }

class AppProcess {
public:
    AppProcess(quint16 mainPort, const QString& configPath) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The app registers itself to start with the session: keep that
        // entry (and any other per-user file) inside the test's own folder.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TESSURO_MAIN_PORT"), QString::number(mainPort));
        env.insert(QStringLiteral("TESSURO_BALL_PORT"), QString::number(freePort()));
        env.insert(QStringLiteral("TESSURO_CONFIG"), configPath);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tessuro.*=true"));
        process.setProcessEnvironment(env);
        process.setProgram(executable());
        process.setProcessChannelMode(QProcess::SeparateChannels);
    }
    ~AppProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    void setEnvironment(const QString& name, const QString& value) {
        QProcessEnvironment env = process.processEnvironment();
        env.insert(name, value);
        process.setProcessEnvironment(env);
    }
    void start() { process.start(); }
    // Waits (running the event loop) until stderr holds `text`.
    bool waitForLog(const QString& text, int ms = 15000) { return ::waitForLog(process, log, text, ms); }
    QTemporaryDir home;
    QProcess process;
    QString log;
};
}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(QFile::exists(executable()), qPrintable(executable())); }

    void secondCopyShowsTheFirstAndExits() {
        QTemporaryDir dir;
        const quint16 port = freePort();
        const QString missingConfig = dir.filePath(QStringLiteral("absent.env"));

        AppProcess first(port, missingConfig);
        first.start();
        QVERIFY2(first.waitForLog(QStringLiteral("main window shown")), qPrintable(first.log));
        QVERIFY(first.log.contains(QStringLiteral("configuration file absent")));

        AppProcess second(port, missingConfig);
        second.start();
        QVERIFY(second.process.waitForFinished(10000));
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0);
        second.log += QString::fromUtf8(second.process.readAllStandardError());
        // It left before reading any configuration or showing a window.
        QVERIFY2(!second.log.contains(QStringLiteral("configuration")), qPrintable(second.log));
        QVERIFY(!second.log.contains(QStringLiteral("main window shown")));

        QVERIFY2(first.waitForLog(QStringLiteral("main window requested to show")), qPrintable(first.log));
        QCOMPARE(first.process.state(), QProcess::Running);
    }

    // A program that is not Tessuro holds the port: the app starts anyway,
    // without the single-instance server, and says why.
    void foreignHolderOfThePortDoesNotStopTheStart_data() {
        QTest::addColumn<QString>("holder");
        QTest::newRow("answers something else") << QStringLiteral("other");
        QTest::newRow("closes without a word") << QStringLiteral("closes");
        QTest::newRow("keeps the line open, silent") << QStringLiteral("silent");
    }
    void foreignHolderOfThePortDoesNotStopTheStart() {
        QFETCH(QString, holder);
        QTcpServer foreign;
        QVERIFY(foreign.listen(QHostAddress::LocalHost, 0));
        connect(&foreign, &QTcpServer::newConnection, &foreign, [&foreign, holder] {
            while (QTcpSocket* socket = foreign.nextPendingConnection()) {
                if (holder == QLatin1String("other")) {
                    socket->write("HTTP/1.1 400 Bad Request\r\n\r\n");
                    socket->flush();
                    socket->disconnectFromHost();
                } else if (holder == QLatin1String("closes")) {
                    socket->close();
                }  // silent: held open by the server until the test ends
            }
        });
        QTemporaryDir dir;
        AppProcess app(foreign.serverPort(), dir.filePath(QStringLiteral("absent.env")));
        app.start();
        QVERIFY2(app.waitForLog(QStringLiteral("main window shown")), qPrintable(app.log));
        QVERIFY2(app.log.contains(QStringLiteral("did not answer as Tessuro")), qPrintable(app.log));
        QCOMPARE(app.process.state(), QProcess::Running);
    }

    // Whatever the machine's locale, the program runs in its one locale.
    void runsInItsOwnLocale() {
        QTemporaryDir dir;
        AppProcess app(freePort(), dir.filePath(QStringLiteral("absent.env")));
        app.setEnvironment(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
        app.setEnvironment(QStringLiteral("LANG"), QStringLiteral("pt_BR.UTF-8"));
        app.start();
        QVERIFY2(app.waitForLog(QStringLiteral("main window shown")), qPrintable(app.log));
        QVERIFY2(app.log.contains(QStringLiteral("locale \"en_US\"")), qPrintable(app.log));
    }

    // Installer folders left by an earlier run go at start-up; other folders stay.
    void startUpRemovesStaleUpdateFolders() {
        DevServer server;
        QVERIFY(server.listen() != 0);
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral(".env"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("API_BASE_URL=" + server.baseUrl().toString().toUtf8() + "\n");
        file.close();

        QTemporaryDir temp;
        const QString stale = temp.filePath(QStringLiteral("tessuro_update_123"));
        const QString other = temp.filePath(QStringLiteral("tessuro_update_notas"));
        QVERIFY(QDir().mkpath(stale) && QDir().mkpath(other));
        QFile installer(stale + QStringLiteral("/TessuroSetup-update.exe"));
        QVERIFY(installer.open(QIODevice::WriteOnly));
        installer.write("old installer");
        installer.close();

        AppProcess app(freePort(), config);
        app.setEnvironment(QStringLiteral("TMPDIR"), temp.path());
        app.start();
        QVERIFY2(app.waitForLog(QStringLiteral("main window shown")), qPrintable(app.log));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(stale), 15000);
        QVERIFY(QFileInfo::exists(other));
    }

    void firstRequestGoesToTheConfiguredBackEnd() {
        DevServer server;
        QVERIFY(server.listen() != 0);
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral(".env"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("API_BASE_URL=" + server.baseUrl().toString().toUtf8() + "\n");
        file.close();

        AppProcess app(freePort(), config);
        app.start();
        // The silent start asks the configured back end whether a session holds.
        QTRY_VERIFY_WITH_TIMEOUT(!server.requestsTo(QStringLiteral("/api/auth/validate-token")).isEmpty(), 15000);
        QVERIFY(app.waitForLog(QStringLiteral("configuration loaded")));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
