/*
 * Checks how the ball and the main window are found or started, with real loopback sockets and a
 * fake in place of process starts. The code under test gets its ports from environment variables,
 * which have to be set before it is called; a test then listens on that port, leaves it silent or
 * answers it wrongly. runTask drives each coroutine to its end, and timers and servers work on the
 * same event loop meanwhile. The results are read from the returned status, the fake's list of
 * starts and the servers' counts of show requests.
 */
#include "features/bolinha/state/bolinha_opener.h"
#include "support/async_test.h"
#include "support/fakes.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Port 0 lets the system choose. The probe closes on return, so the number comes back unbound, for
// a test to listen on or to leave unanswered.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Short limits so the waiting paths run in milliseconds.
BolinhaStartTimes quick() {
    BolinhaStartTimes t;
    t.knockInterval = 40ms;
    // Has to stay well above the 150 ms that startsABallAndWaitsForItsAnswer lets pass before its
    // ball listens.
    t.answerLimit = 400ms;
    t.timeouts = loopback::Timeouts{200ms, 300ms};
    return t;
}

// A ball that answers on the test's port, counting the requests to show itself.
struct Ball {
    // Declared before the server, so it is destroyed after it and the callback cannot outlive its
    // counter.
    int shown = 0;
    std::unique_ptr<QTcpServer> server;
    explicit Ball(quint16 port) {
        // The callback holds this, so a Ball must stay where it was built; a ball made late is
        // therefore built on the heap.
        server.reset(ouvir(port, [this]() -> QCoro::Task<void> {
            ++shown;
            co_return;
        }));
    }
};

}  // namespace

class TestBolinhaOpener : public QObject {
    Q_OBJECT

    quint16 port = 0;

private Q_SLOTS:
    // Qt Test runs init before each test function and each data row, so a ball left from one case
    // cannot answer in the next.
    void init() {
        port = freePort();
        qputenv("TESSURO_BALL_PORT", QByteArray::number(port));
    }

    void aRunningBallComesToTheFront() {
        Ball ball(port);
        QVERIFY(ball.server);
        FakeProcessControl processes;
        const BallOpening r = runTask(abrirBolinha(processes, u"/opt/tessuro"_qs, QPointF(10, 20), quick()));
        QCOMPARE(r.status, ResultadoBolinha::jaEstavaAberta);
        QVERIFY(!r.erro);
        // Exactly one: the knock that finds the ball is also the request to show itself.
        QCOMPARE(ball.shown, 1);
        QVERIFY(processes.started.isEmpty());
    }

    void startsABallAndWaitsForItsAnswer() {
        FakeProcessControl processes;
        // Filled by the timer while runTask runs the event loop, and kept out here so that the
        // ball still exists for the last check.
        std::unique_ptr<Ball> ball;
        // The new process takes a while to listen.
        QTimer::singleShot(150, [&] { ball = std::make_unique<Ball>(port); });
        const BallOpening r =
            runTask(abrirBolinha(processes, u"/opt/tessuro"_qs, QPointF(1519.5, 820.4), quick()));
        QCOMPARE(r.status, ResultadoBolinha::aberta);
        // The knocks made before the ball listens must not start a second process.
        QCOMPARE(processes.started.size(), 1);
        QCOMPARE(processes.started.first().program, u"/opt/tessuro"_qs);
        // The position travels as whole pixels, rounded to the nearest: 1519.5 gives 1520 and
        // 820.4 gives 820.
        QCOMPARE(processes.started.first().arguments, (QStringList{u"--bolinha"_qs, u"--em=1520,820"_qs}));
        QVERIFY(ball && ball->shown >= 1);
    }

    void aStartThatFails() {
        FakeProcessControl processes;
        processes.failWith = u"acesso negado"_qs;
        const BallOpening r = runTask(abrirBolinha(processes, u"/opt/tessuro"_qs, std::nullopt, quick()));
        QCOMPARE(r.status, ResultadoBolinha::falhou);
        QCOMPARE(r.erro, std::optional<QString>(u"acesso negado"_qs));
        // The fake lists only the starts that succeeded.
        QVERIFY(processes.started.isEmpty());
    }

    void aBallThatNeverAnswers() {
        FakeProcessControl processes;
        const BallOpening r = runTask(abrirBolinha(processes, u"/opt/tessuro"_qs, std::nullopt, quick()));
        QCOMPARE(r.status, ResultadoBolinha::falhou);
        QCOMPARE(processes.started.first().arguments, QStringList{u"--bolinha"_qs});  // no position: the switch alone
        // The text says 25s although the limit given here is 400 ms: it does not follow
        // answerLimit.
        QCOMPARE(r.erro, std::optional<QString>(u"o processo foi iniciado, mas a bolinha não respondeu em 25s. Pode "
                                                  u"ter sido bloqueada por antivírus ou política da máquina."_qs));
    }

    void probeFollowsTheBallWhileWatched() {
        BallAliveProbe probe(BallAliveProbe::Settings{60ms, loopback::Timeouts{200ms, 300ms}});
        QSignalSpy changes(&probe, &BallAliveProbe::changed);
        // No value means not asked yet, which is distinct from false, asked and not answered.
        QVERIFY(!probe.value());
        probe.watch();
        QTRY_COMPARE(probe.value(), std::optional<bool>(false));  // at once, nobody answers
        auto ball = std::make_unique<Ball>(port);
        QTRY_COMPARE(probe.value(), std::optional<bool>(true));
        QCOMPARE(ball->shown, 0);  // a liveness question does not bring it forward
        ball.reset();
        QTRY_COMPARE(probe.value(), std::optional<bool>(false));
        // From unknown to false, to true and back to false. A probe that finds the same value
        // again must not signal.
        QCOMPARE(changes.size(), 3);

        // A second watcher shares it; the last one leaving stops it and forgets.
        probe.watch();
        probe.unwatch();
        QVERIFY(probe.probing());
        probe.unwatch();
        QVERIFY(!probe.probing());
        QVERIFY(!probe.value());
    }

    void invalidateProbesAtOnce() {
        // The 10 s period is longer than the 5 s QTRY_COMPARE waits by default, so the change to
        // true at the end can only come from invalidate.
        BallAliveProbe probe(BallAliveProbe::Settings{10s, loopback::Timeouts{200ms, 300ms}});
        probe.watch();
        QTRY_COMPARE(probe.value(), std::optional<bool>(false));
        Ball ball(port);
        QTest::qWait(100);
        QCOMPARE(probe.value(), std::optional<bool>(false));  // the period is long
        probe.invalidate();
        QTRY_COMPARE(probe.value(), std::optional<bool>(true));
        probe.unwatch();
    }

    // "Abrir o Tessuro": a main process that answers is asked to show
    // itself; without one (or with a foreign holder of its port) the
    // executable starts without arguments, and a failed start is ignored.
    void abrirTessuroAsksTheMainWindowOrStartsIt_data() {
        QTest::addColumn<QString>("main");
        QTest::addColumn<bool>("startFails");
        QTest::addColumn<bool>("expectStart");
        QTest::newRow("main process answers") << u"tessuro"_qs << false << false;
        QTest::newRow("no main process") << u"none"_qs << false << true;
        QTest::newRow("a foreign holder of the port") << u"foreign"_qs << false << true;
        // expectStart is false because the fake does not list a refused start, not because none is
        // tried.
        QTest::newRow("the start fails, quietly") << u"none"_qs << true << false;
    }
    void abrirTessuroAsksTheMainWindowOrStartsIt() {
        QFETCH(QString, main);
        QFETCH(bool, startFails);
        QFETCH(bool, expectStart);
        const quint16 mainPort = freePort();
        qputenv("TESSURO_MAIN_PORT", QByteArray::number(mainPort));
        // The servers' callback refers to this counter, so it is declared before the server and
        // outlives it.
        int shown = 0;
        std::unique_ptr<QTcpServer> server;
        if (main == u"tessuro"_qs) {
            server.reset(ouvir(mainPort, [&shown]() -> QCoro::Task<void> {
                ++shown;
                co_return;
            }));
        } else if (main == u"foreign"_qs) {
            // This holder accepts the connection and answers with something else, so being able to
            // connect must not count as finding the main process.
            server = std::make_unique<QTcpServer>();
            QVERIFY(server->listen(QHostAddress::LocalHost, mainPort));
            // With the server as context object the connection ends with it, and the lambda cannot
            // run on a destroyed server.
            connect(server.get(), &QTcpServer::newConnection, server.get(), [&] {
                while (QTcpSocket* s = server->nextPendingConnection()) {
                    s->write("?");
                    s->flush();
                    s->disconnectFromHost();
                }
            });
        }
        FakeProcessControl processes;
        if (startFails) processes.failWith = u"sem permissão"_qs;
        runTask(abrirTessuro(processes, u"/opt/tessuro"_qs, loopback::Timeouts{200ms, 300ms}));
        // A foreign holder or a silent port leaves the count at 0.
        QCOMPARE(shown, main == u"tessuro"_qs ? 1 : 0);
        QCOMPARE(processes.started.size(), expectStart ? 1 : 0);
        if (expectStart) {
            QCOMPARE(processes.started[0].program, u"/opt/tessuro"_qs);
            QVERIFY(processes.started[0].arguments.isEmpty());
        }
        qunsetenv("TESSURO_MAIN_PORT");
    }
};

QTEST_MAIN(TestBolinhaOpener)
#include "tst_bolinha_opener.moc"
