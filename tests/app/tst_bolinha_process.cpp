// Starts the real executable with "--bolinha" on moved ports: the launcher
// gets an answer, a second ball brings the first forward and leaves, a
// foreign holder of the port leaves the ball to show itself, and the ball
// opens where "--em=" says, 56 by 56.
#include "features/bolinha/data/bolinha_launcher.h"
#include "features/bolinha/state/bolinha_opener.h"
#include "platform/process_control.h"
#include "support/async_test.h"
#include "support/child_process.h"
#include "support/process_alive.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace std::chrono_literals;

namespace {
quint16 freePort() { return freeLoopbackPort(); }
QString executable() { return tessuroExecutable(); }

// Moves both ports and the config and data directories away from the user's own, so a ball started
// here cannot meet one already running. The logging rule matters as much: the tests follow the
// ball through its tessuro.* log lines, and without them each wait for a line would run out.
QProcessEnvironment ballEnvironment(const QTemporaryDir& home, quint16 ballPort, quint16 mainPort) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TESSURO_BALL_PORT"), QString::number(ballPort));
    env.insert(QStringLiteral("TESSURO_MAIN_PORT"), QString::number(mainPort));
    env.insert(QStringLiteral("TESSURO_CONFIG"), home.filePath(QStringLiteral("absent.env")));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tessuro.*=true"));
    return env;
}

// One ball as a child process. The constructor only prepares it, so a test chooses the moment of
// start(), and `log` stays readable after a failed wait, for the failure message.
class BallProcess {
public:
    BallProcess(const QTemporaryDir& home, quint16 ballPort, quint16 mainPort, QStringList arguments = {}) {
        process.setProcessEnvironment(ballEnvironment(home, ballPort, mainPort));
        process.setProgram(executable());
        process.setArguments(QStringList{QStringLiteral("--bolinha")} + arguments);
    }
    // A failed QVERIFY returns from the test at once, so this destructor is what ends a ball still
    // running. The wait after kill() lets the process be reaped before the QProcess member goes.
    ~BallProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    void start() { process.start(); }
    // The leading :: is needed: inside the class the plain name finds this one-argument member and
    // hides the free function.
    bool waitForLog(const QString& text) { return ::waitForLog(process, log, text); }
    QProcess process;
    QString log;
};

// Starts what the launcher asks for in the ball's environment, and keeps
// the process ids so the test can end exactly those.
class RecordingProcessControl final : public ProcessControl {
public:
    explicit RecordingProcessControl(QProcessEnvironment env) : m_env(std::move(env)) {}
    // A detached process outlives the QProcess that started it, so the recorded ids are the only
    // hold on these balls. Runs on a failed check too.
    ~RecordingProcessControl() override {
        for (qint64 pid : pids)
            if (processAlive(pid)) ::kill(pid_t(pid), SIGKILL);
    }
    void exit(int) override {}
    bool startDetached(const QString& program, const QStringList& arguments, QString* error) override {
        QProcess p;
        p.setProgram(program);
        p.setArguments(arguments);
        p.setProcessEnvironment(m_env);
        qint64 pid = 0;
        // The member overload is used because it takes the program, arguments and environment set
        // on `p`, and reports the new process id. That id is recorded only after a successful
        // start.
        if (!p.startDetached(&pid)) {
            if (error) *error = p.errorString();
            return false;
        }
        pids << pid;
        return true;
    }
    QList<qint64> pids;

private:
    QProcessEnvironment m_env;
};
}  // namespace

class TestBolinhaProcess : public QObject {
    Q_OBJECT

    quint16 ballPort = 0;
    quint16 mainPort = 0;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(QFile::exists(executable()), qPrintable(executable())); }
    // Runs before every test, so each has its own pair of ports. The launcher functions run in
    // this process and are given no port, so the ports go into its own environment as well as the
    // child's.
    void init() {
        ballPort = freePort();
        mainPort = freePort();
        qputenv("TESSURO_BALL_PORT", QByteArray::number(ballPort));
        qputenv("TESSURO_MAIN_PORT", QByteArray::number(mainPort));
    }

    // The home screen's detach: the ball starts, answers, and is then seen
    // alive; asked again, it only comes forward.
    void launcherStartsTheBallAndItAnswers() {
        QTemporaryDir home;
        RecordingProcessControl processes(ballEnvironment(home, ballPort, mainPort));
        BolinhaStartTimes times;
        // Knocking every 100 ms for up to 15 s allows about 150 knocks. The 30 s given to
        // runTask() is longer, so the launcher's own limit comes first and yields a status with
        // its error text.
        times.knockInterval = 100ms;
        times.answerLimit = 15000ms;
        const BallOpening opened =
            runTask(abrirBolinha(processes, executable(), QPointF(300, 200), times), 30000ms);
        QVERIFY2(opened.status == ResultadoBolinha::aberta, qPrintable(opened.erro.value_or(QString())));
        QCOMPARE(processes.pids.size(), 1);
        QVERIFY(runTask(bolinhaViva()));

        const BallOpening again = runTask(abrirBolinha(processes, executable(), QPointF(300, 200), times));
        QVERIFY(again.status == ResultadoBolinha::jaEstavaAberta);
        // Still one id: the second call was answered by the running ball, not by a new process.
        QCOMPARE(processes.pids.size(), 1);
    }

    // Prepared where "--em=" says, 56 by 56, and shown only when asked.
    void opensWhereAskedAndShowsOnRequest() {
        QTemporaryDir home;
        BallProcess ball(home, ballPort, mainPort, {QStringLiteral("--em=300,200")});
        ball.start();
        QVERIFY2(ball.waitForLog(QStringLiteral("floating ball ready at QRect(300,200 56x56)")), qPrintable(ball.log));
        // Has to come before pedir(), which is what makes the ball log this line.
        QVERIFY(!ball.log.contains(QStringLiteral("floating ball shown")));
        QVERIFY(runTask(pedir(ballPort)));
        QVERIFY2(ball.waitForLog(QStringLiteral("floating ball shown at QRect(300,200 56x56)")), qPrintable(ball.log));
    }

    void secondBallBringsTheFirstForwardAndLeaves() {
        QTemporaryDir home;
        BallProcess first(home, ballPort, mainPort);
        first.start();
        // The first ball must be ready before the second starts; otherwise both could race for the
        // port and either might be the one to leave.
        QVERIFY2(first.waitForLog(QStringLiteral("floating ball ready")), qPrintable(first.log));

        BallProcess second(home, ballPort, mainPort);
        second.start();
        QVERIFY(second.process.waitForFinished(10000));
        // Checked before the exit code, which means something only after a normal exit.
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0);
        // Takes what is left in the pipe after the exit. The two checks below look for missing
        // text, so they would pass for nothing on a log that had not been filled.
        second.log += QString::fromUtf8(second.process.readAllStandardError());
        // It left before reading the configuration or making a window.
        QVERIFY2(!second.log.contains(QStringLiteral("configuration")), qPrintable(second.log));
        QVERIFY(!second.log.contains(QStringLiteral("floating ball ready")));

        QVERIFY2(first.waitForLog(QStringLiteral("floating ball shown")), qPrintable(first.log));
        QCOMPARE(first.process.state(), QProcess::Running);
    }

    // Another program holds the port: the ball runs without a server, and
    // shows itself so that it can be used and quit.
    void foreignHolderOfThePort() {
        QTcpServer foreign;
        // Listening before the ball starts is what makes the port taken. `foreign` is also
        // declared before `ball`, so it is destroyed after it and holds the port for the ball's
        // whole life.
        QVERIFY(foreign.listen(QHostAddress::LocalHost, ballPort));
        connect(&foreign, &QTcpServer::newConnection, &foreign, [&foreign] {
            // Loops until the queue is empty, since several connections may be waiting. Each gets
            // a bare 400, which is an answer, but not the ball's. The sockets are children of the
            // server and are freed with it.
            while (QTcpSocket* socket = foreign.nextPendingConnection()) {
                socket->write("HTTP/1.1 400 Bad Request\r\n\r\n");
                socket->flush();
                socket->disconnectFromHost();
            }
        });
        QTemporaryDir home;
        BallProcess ball(home, ballPort, mainPort);
        ball.start();
        QVERIFY2(ball.waitForLog(QStringLiteral("floating ball shown")), qPrintable(ball.log));
        QVERIFY(ball.log.contains(QStringLiteral("did not answer as Tessuro")));
        QCOMPARE(ball.process.state(), QProcess::Running);
        // Something does answer on the port, so this shows that an open port alone does not count
        // as a living ball.
        QVERIFY(!runTask(bolinhaViva()));
    }
};

QTEST_GUILESS_MAIN(TestBolinhaProcess)
#include "tst_bolinha_process.moc"
