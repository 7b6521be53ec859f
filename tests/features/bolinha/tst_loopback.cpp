/*
 * Runs both ends of the loopback conversation in one process: ouvir serves a port with a show
 * handler, and pedir, falar or a raw socket plays the client. What the client gets back is then
 * compared with what the handler did, through flags and counters the handlers write. Server and
 * client share one thread, so a test must keep the event loop turning while it waits. The last
 * tests need no socket: they check how the ports are read from the environment and how the ball's
 * start position is written to and read from its command line.
 */
#include "features/bolinha/bolinha_launcher.h"
#include "support/async_test.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {
// Short limits so the time-out paths run in milliseconds.
const loopback::Timeouts kRapido{200ms, 600ms};

// Port 0 lets the system choose. The probe closes on return, so the port can be listened on by the
// caller or be used as one where nobody answers.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Sends raw bytes and returns whatever the server answered before closing.
QByteArray exchangeRaw(quint16 port, const QByteArray& bytes, int waitMs = 2000) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // The system completes the connection from the listen queue, before the server's code has
    // accepted it. The marker text makes a failed connection readable in the comparison.
    if (!socket.waitForConnected(1000)) return "<no connection>";
    // With no bytes the connection stays open and silent, which leaves the server to reach its
    // read limit.
    if (!bytes.isEmpty()) {
        socket.write(bytes);
        socket.flush();
    }
    QByteArray answer;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < waitMs && socket.state() == QAbstractSocket::ConnectedState) {
        // waitForReadyRead serves this socket alone; without this call the server, on the same
        // thread, would never accept or answer.
        QCoreApplication::processEvents();
        socket.waitForReadyRead(20);
        answer += socket.readAll();
    }
    // The answer and the close can arrive together: the loop then ends on the changed state with
    // bytes still buffered.
    answer += socket.readAll();
    return answer;
}
}  // namespace

class TestLoopback : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commandByteDecidesWhetherToShow_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("shows");
        QTest::newRow("1 shows") << QByteArray(1, 1) << 1;
        QTest::newRow("2 is only a probe") << QByteArray(1, 2) << 0;
        QTest::newRow("0 shows") << QByteArray(1, 0) << 1;
        QTest::newRow("3 shows") << QByteArray(1, 3) << 1;
        QTest::newRow("255 shows") << QByteArray(1, char(255)) << 1;
        // The 1s that follow would show the ball if they were read as commands; the leading 2
        // settles it.
        QTest::newRow("several bytes: first one counts") << QByteArray("\x02\x01\x01", 3) << 0;
        // Both limits in kRapido together are 800 ms, well inside the 2 s exchangeRaw waits, so
        // the answer is still seen.
        QTest::newRow("nothing sent: shows after the read limit") << QByteArray() << 1;
    }
    void commandByteDecidesWhetherToShow() {
        QFETCH(QByteArray, request);
        QFETCH(int, shows);
        int calls = 0;
        const quint16 port = freePort();
        std::unique_ptr<QTcpServer> server(ouvir(
            port, [&calls]() -> QCoro::Task<void> { ++calls; co_return; }, nullptr, kRapido));
        QVERIFY(server);
        // The answer byte is expected for a probe as well as for a show, and nothing may follow
        // it. Only the handler count tells the two apart.
        QCOMPARE(exchangeRaw(port, request), QByteArray(1, char(loopback::kAnswer)));
        QCOMPARE(calls, shows);
    }

    // The handler's 150 ms lie under both client limits, so the request succeeds, and the flag
    // being set by then shows the answer was held back until the handler ended.
    void answerComesAfterTheShowHandlerFinishes() {
        const quint16 port = freePort();
        bool handlerDone = false;
        std::unique_ptr<QTcpServer> server(ouvir(
            port,
            [&handlerDone]() -> QCoro::Task<void> {
                co_await QCoro::sleepFor(150ms);
                handlerDone = true;
            },
            nullptr, kRapido));
        QVERIFY(runTask(pedir(port, kRapido)));
        QVERIFY(handlerDone);
    }

    void failingHandlerClosesWithoutAnswer() {
        const quint16 port = freePort();
        // The co_return is never reached, but it makes the lambda a coroutine: the exception is
        // stored in its task and does not leave the call itself.
        std::unique_ptr<QTcpServer> server(ouvir(
            port, []() -> QCoro::Task<void> { throw std::runtime_error("boom"); co_return; }, nullptr,
            kRapido));
        QVERIFY(server);
        QVERIFY(!runTask(pedir(port, kRapido)));
        // The server survives and the probe still answers.
        QVERIFY(runTask(falar(port, loopback::kEstaVivo, kRapido)));
    }

    // The handler needs 1500 ms and the client must be back before 1400 ms, so a client that
    // waited for the handler would fail here.
    void slowHandlerMakesTheClientGiveUp() {
        const quint16 port = freePort();
        auto handlerDone = std::make_shared<bool>(false);
        std::unique_ptr<QTcpServer> server(ouvir(
            port,
            [handlerDone]() -> QCoro::Task<void> {
                co_await QCoro::sleepFor(1500ms);
                *handlerDone = true;
            },
            nullptr, kRapido));
        QElapsedTimer t;
        t.start();
        QVERIFY(!runTask(pedir(port, kRapido)));
        QVERIFY2(t.elapsed() < 1400, "the client waits only its own answer limit");
        // The server's side still ends, with nobody left to answer.
        QTRY_VERIFY(*handlerDone);
    }

    void portTakenGivesNoServer() {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        // The holder still listens during the call, so the port is certainly taken.
        QCOMPARE(ouvir(holder.serverPort(), {}, nullptr, kRapido), nullptr);
    }

    void clientFailuresReadAsFalse() {
        // Nobody listening.
        QVERIFY(!runTask(falar(freePort(), loopback::kShow, kRapido)));

        // A foreign program that answers another byte.
        QTcpServer foreign;
        QVERIFY(foreign.listen(QHostAddress::LocalHost, 0));
        // The slot runs on this thread's event loop while the client task waits. The accepted
        // socket is a child of its server and is deleted with it.
        connect(&foreign, &QTcpServer::newConnection, &foreign, [&foreign] {
            QTcpSocket* s = foreign.nextPendingConnection();
            s->write("x");
            s->flush();
        });
        QVERIFY(!runTask(falar(foreign.serverPort(), loopback::kShow, kRapido)));

        // A peer that accepts and closes without a word.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        connect(&silent, &QTcpServer::newConnection, &silent,
                [&silent] { silent.nextPendingConnection()->close(); });
        QVERIFY(!runTask(falar(silent.serverPort(), loopback::kShow, kRapido)));
    }

    // The launcher knocks before it starts a ball: nobody there is known at
    // once, not after the answer's whole limit.
    void refusedConnectionReadsFalseAtOnce() {
        // The 1 s bound below is shorter than either limit, so waiting out one of them would show.
        const loopback::Timeouts patient{1500ms, 4000ms};
        QElapsedTimer t;
        t.start();
        QVERIFY(!runTask(falar(freePort(), loopback::kShow, patient)));
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    }

    void portsComeFromTheEnvironmentForTests() {
        qunsetenv("TESSURO_MAIN_PORT");
        QCOMPARE(loopback::mainPort(), quint16(45654));
        QCOMPARE(loopback::ballPort(), quint16(45655));
        // The variable changes between calls in one process, so the port has to be read at each
        // call and not kept from the first. Text that is no number falls back to the default.
        qputenv("TESSURO_MAIN_PORT", "50123");
        QCOMPARE(loopback::mainPort(), quint16(50123));
        qputenv("TESSURO_MAIN_PORT", "not a port");
        QCOMPARE(loopback::mainPort(), quint16(45654));
        qunsetenv("TESSURO_MAIN_PORT");
    }

    void startPositionArgument_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QPointF>("position");
        QTest::newRow("plain") << QStringList{"--bolinha", "--em=100,200"} << true << QPointF(100, 200);
        QTest::newRow("decimals") << QStringList{"--em=1.5,-2.25"} << true << QPointF(1.5, -2.25);
        QTest::newRow("one number") << QStringList{"--em=100,"} << false << QPointF();
        QTest::newRow("letters") << QStringList{"--em=a,b"} << false << QPointF();
        QTest::newRow("three numbers") << QStringList{"--em=1,2,3"} << false << QPointF();
        // The first argument with the prefix decides: when it cannot be read, a valid one after it
        // is not tried.
        QTest::newRow("only the first counts") << QStringList{"--em=x,y", "--em=5,5"} << false << QPointF();
        QTest::newRow("case sensitive") << QStringList{"--EM=5,5"} << false << QPointF();
        QTest::newRow("absent") << QStringList{"--bolinha"} << false << QPointF();
    }
    void startPositionArgument() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, present);
        QFETCH(QPointF, position);
        const auto read = lerNascerEm(arguments);
        // Presence is compared first because reading an empty optional below would be undefined.
        QCOMPARE(read.has_value(), present);
        if (present) QCOMPARE(*read, position);
    }

    void startPositionIsWrittenRounded() {
        QCOMPARE(argumentoNascerEm(QPointF(1699.5, 899.4)), QStringLiteral("--em=1700,899"));
        // Halves go away from zero: -0.5 becomes -1, as 1699.5 becomes 1700.
        QCOMPARE(argumentoNascerEm(QPointF(-0.5, 10)), QStringLiteral("--em=-1,10"));
        QCOMPARE(lerNascerEm({argumentoNascerEm(QPointF(12, 34))}), std::optional<QPointF>(QPointF(12, 34)));
    }
};

QTEST_MAIN(TestLoopback)
#include "tst_loopback.moc"
