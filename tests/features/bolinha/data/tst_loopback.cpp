/*
 * Exercises a one-byte request and answer over local TCP from both ends, then the port settings
 * and the start-position argument. ouvir opens a server that runs a coroutine handler to show
 * something; pedir and falar act as clients and read true only for the expected answer, while
 * exchangeRaw sends bare bytes to see exactly what comes back. Tests take a port from freePort,
 * start a server on it with limits of their own and mostly count the handler's calls. Server and
 * clients share the test's event loop, so any wait has to keep events running.
 */
#include "features/bolinha/data/bolinha_launcher.h"
#include "support/async_test.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {
// Short limits so the time-out paths run in milliseconds.
const loopback::Timeouts kQuick{200ms, 600ms};

// Port 0 lets the system choose. The probe closes on return, so the number is free but not
// reserved: use it straight away. Tests also use it as a port where nobody listens.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Sends raw bytes and returns whatever the server answered before closing.
QByteArray exchangeRaw(quint16 port, const QByteArray& bytes, int waitMs = 2000) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // A text no server here sends, so that a failed connection can't pass for the empty answer
    // some tests expect.
    if (!socket.waitForConnected(1000)) return "<no connection>";
    // With no bytes the connection just stays open and silent, which is how the read limit gets
    // tested.
    if (!bytes.isEmpty()) {
        socket.write(bytes);
        socket.flush();
    }
    QByteArray answer;
    QElapsedTimer t;
    t.start();
    // Ends when the server closes or the time is up. The server needs this thread's event loop, so
    // events are processed in each round and the socket waits only 20 ms at a time.
    while (t.elapsed() < waitMs && socket.state() == QAbstractSocket::ConnectedState) {
        QCoreApplication::processEvents();
        socket.waitForReadyRead(20);
        answer += socket.readAll();
    }
    // Bytes may still be in the buffer when the closed state ends the loop; without this last read
    // they would be lost.
    answer += socket.readAll();
    return answer;
}
}  // namespace

class TestLoopback : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only 2 asks without showing. Any other lone byte tried here shows, and so does a client that
    // connects and stays silent.
    void commandByteDecidesWhetherToShow_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("shows");
        QTest::newRow("1 shows") << QByteArray(1, 1) << 1;
        QTest::newRow("2 is only a probe") << QByteArray(1, 2) << 0;
        QTest::newRow("0 shows") << QByteArray(1, 0) << 1;
        QTest::newRow("3 shows") << QByteArray(1, 3) << 1;
        QTest::newRow("255 shows") << QByteArray(1, char(255)) << 1;
        QTest::newRow("nothing sent: shows after the read limit") << QByteArray() << 1;
    }
    void commandByteDecidesWhetherToShow() {
        QFETCH(QByteArray, request);
        QFETCH(int, shows);
        // Declared before the server because the handler refers to it: locals are destroyed in
        // reverse order, so the counter outlives the server.
        int calls = 0;
        const quint16 port = freePort();
        std::unique_ptr<QTcpServer> server(ouvir(
            port, [&calls]() -> QCoro::Task<void> { ++calls; co_return; }, nullptr, kQuick));
        QVERIFY(server);
        // The answer is the same single byte whether or not something was shown; only the call
        // count tells a probe from a show.
        QCOMPARE(exchangeRaw(port, request), QByteArray(1, char(loopback::kAnswer)));
        QCOMPARE(calls, shows);
    }

    // Only our client's lone byte is a request: a longer first chunk, such
    // as the HTTP request a web page can make a browser send to 127.0.0.1,
    // is closed without an answer and shows nothing.
    void longerFirstChunkIsClosedUnanswered_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("two command bytes") << QByteArray("\x01\x01", 2);
        QTest::newRow("a probe and more") << QByteArray("\x02\x01\x01", 3);
        QTest::newRow("HTTP request") << QByteArray(
            "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1:45654\r\nUser-Agent: Mozilla/5.0\r\n"
            "Accept: */*\r\nConnection: keep-alive\r\n\r\n");
        // The body's single byte is the show command itself, but it comes behind the headers and
        // so must not count.
        QTest::newRow("HTTP form post") << QByteArray(
            "POST / HTTP/1.1\r\nHost: 127.0.0.1:45654\r\nContent-Type: text/plain\r\nContent-Length: 1\r\n\r\n\x01");
    }
    void longerFirstChunkIsClosedUnanswered() {
        QFETCH(QByteArray, request);
        int calls = 0;
        const quint16 port = freePort();
        std::unique_ptr<QTcpServer> server(ouvir(
            port, [&calls]() -> QCoro::Task<void> { ++calls; co_return; }, nullptr, kQuick));
        QVERIFY(server);
        QElapsedTimer t;
        t.start();
        // Empty means connected and then closed without a word; a failed connection would give the
        // marker text instead.
        QCOMPARE(exchangeRaw(port, request), QByteArray());
        // exchangeRaw would go on for 2000 ms if the connection stayed open, so a short time shows
        // that the server ended it.
        QVERIFY2(t.elapsed() < 1000, "closed at once, not after the read limit");
        QCOMPARE(calls, 0);
        // The server goes on answering our client.
        QVERIFY(runTask(pedir(port, kQuick)));
        QCOMPARE(calls, 1);
    }

    // The command is the byte that came alone; what follows it later is
    // ignored, and the answer goes once.
    void loneByteThenMoreIsOneRequest() {
        const quint16 port = freePort();
        int calls = 0;
        std::unique_ptr<QTcpServer> server(ouvir(
            port,
            [&calls]() -> QCoro::Task<void> {
                ++calls;
                // Keeps the request open for 100 ms, so that the bytes written next arrive while
                // it is still being handled.
                co_await QCoro::sleepFor(100ms);
            },
            nullptr, kQuick));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(socket.waitForConnected(1000));
        socket.write(QByteArray(1, loopback::kShow));
        socket.flush();
        // Waits until the lone byte has been taken as a request. Written straight after it, the
        // rest could arrive in the same chunk and be refused as too long.
        QTRY_COMPARE(calls, 1);
        socket.write("GET / HTTP/1.1\r\n\r\n");
        socket.flush();
        QByteArray answer;
        connect(&socket, &QTcpSocket::readyRead, this, [&] { answer += socket.readAll(); });
        // The server closes after answering; waiting for that makes sure a second answer would
        // have been collected too.
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        answer += socket.readAll();
        QCOMPARE(answer, QByteArray(1, char(loopback::kAnswer)));
        QCOMPARE(calls, 1);
    }

    // Another local program opening many connections at once gets one
    // show, shared by every request; each is answered.
    void showRequestsAtOnceShareOneShow_data() {
        QTest::addColumn<int>("handlerMs");  // how long a show takes
        QTest::newRow("show at once, as the main window's") << 0;
        QTest::newRow("show that waits, as the ball's") << 50;
    }
    void showRequestsAtOnceShareOneShow() {
        QFETCH(int, handlerMs);
        const quint16 port = freePort();
        int calls = 0;
        // The third value is how long a finished show goes on counting for new requests. Three
        // seconds keeps it valid while the 40 clients are served.
        const loopback::Timeouts patient{10000ms, 4000ms, 3000ms};
        std::unique_ptr<QTcpServer> server(ouvir(
            port,
            [&calls, handlerMs]() -> QCoro::Task<void> {
                ++calls;
                // With 0 the handler ends without suspending, so later requests find a show just
                // finished; with 50 they find one still running. Both must be shared.
                if (handlerMs > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(handlerMs));
            },
            nullptr, patient));
        QVERIFY(server);
        constexpr int kClients = 40;  // within the listen backlog, so all come in one go
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            clients.back()->connectToHost(QHostAddress::LocalHost, port);
        }
        // All the clients connect before any of them writes, so the requests arrive close
        // together.
        const auto allConnected = [&] {
            return std::all_of(clients.begin(), clients.end(),
                               [](const auto& c) { return c->state() == QAbstractSocket::ConnectedState; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(allConnected(), 10000);
        for (auto& c : clients) {
            c->write(QByteArray(1, loopback::kShow));
            c->flush();
        }
        const auto allAnswered = [&] {
            return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->bytesAvailable() > 0; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(allAnswered(), 10000);
        // The wait above asks only for some bytes; here each client must have exactly the one
        // answer byte.
        for (auto& c : clients) QCOMPARE(c->readAll(), QByteArray(1, char(loopback::kAnswer)));
        QCOMPARE(calls, 1);
    }

    // Once the show has settled, the next request shows again; a failed
    // show is no reason to answer the next one without showing.
    void showAfterTheSettleShowsAgain() {
        const quint16 port = freePort();
        int calls = 0;
        bool fail = true;
        // The settle time is 150 ms: long enough for a request made right after a show, and
        // shorter than the 200 ms wait below.
        const loopback::Timeouts settling{200ms, 600ms, 150ms};
        std::unique_ptr<QTcpServer> server(ouvir(
            port,
            [&calls, &fail]() -> QCoro::Task<void> {
                ++calls;
                if (fail) throw std::runtime_error("not yet");
                co_return;
            },
            nullptr, settling));
        // Trace of calls: this one fails and makes 1; the next shows at once and makes 2, as a
        // failure starts no settle time; the third is answered from that show and leaves 2; after
        // the wait the fourth makes 3.
        QVERIFY(!runTask(pedir(port, settling)));
        fail = false;
        QVERIFY(runTask(pedir(port, settling)));
        QCOMPARE(calls, 2);
        QVERIFY(runTask(pedir(port, settling)));  // just shown
        QCOMPARE(calls, 2);
        QTest::qWait(200);
        QVERIFY(runTask(pedir(port, settling)));
        QCOMPARE(calls, 3);
    }

    void answerComesAfterTheShowHandlerFinishes() {
        const quint16 port = freePort();
        bool handlerDone = false;
        std::unique_ptr<QTcpServer> server(ouvir(
            port,
            [&handlerDone]() -> QCoro::Task<void> {
                co_await QCoro::sleepFor(150ms);
                handlerDone = true;
            },
            nullptr, kQuick));
        // The handler takes 150 ms, within the client's limits, so the flag must already be set
        // when the answer arrives.
        QVERIFY(runTask(pedir(port, kQuick)));
        QVERIFY(handlerDone);
    }

    void failingHandlerClosesWithoutAnswer() {
        const quint16 port = freePort();
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is then kept in the task, where awaiting it raises it, instead of escaping
        // from the call itself.
        std::unique_ptr<QTcpServer> server(ouvir(
            port, []() -> QCoro::Task<void> { throw std::runtime_error("boom"); co_return; }, nullptr,
            kQuick));
        QVERIFY(server);
        QVERIFY(!runTask(pedir(port, kQuick)));
        // The server survives and the probe still answers.
        QVERIFY(runTask(falar(port, loopback::kAreYouAlive, kQuick)));
    }

    void slowHandlerMakesTheClientGiveUp() {
        const quint16 port = freePort();
        // Shared with the handler, which goes on after the client has given up, so the flag lives
        // as long as either of them needs it.
        auto handlerDone = std::make_shared<bool>(false);
        std::unique_ptr<QTcpServer> server(ouvir(
            port,
            [handlerDone]() -> QCoro::Task<void> {
                co_await QCoro::sleepFor(1500ms);
                *handlerDone = true;
            },
            nullptr, kQuick));
        QElapsedTimer t;
        t.start();
        QVERIFY(!runTask(pedir(port, kQuick)));
        // Less than the handler's 1500 ms, so the client can't have waited for it to finish.
        QVERIFY2(t.elapsed() < 1400, "the client waits only its own answer limit");
        // The server's side still ends, with nobody left to answer.
        QTRY_VERIFY(*handlerDone);
    }

    void portTakenGivesNoServer() {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        // The holder still has the port, so listening fails and ouvir gives null. The empty
        // handler is there only to fill the argument.
        QCOMPARE(ouvir(holder.serverPort(), {}, nullptr, kQuick), nullptr);
    }

    void clientFailuresReadAsFalse() {
        // Nobody listening.
        QVERIFY(!runTask(falar(freePort(), loopback::kShow, kQuick)));

        // A foreign program that answers another byte.
        QTcpServer foreign;
        QVERIFY(foreign.listen(QHostAddress::LocalHost, 0));
        // These peers answer from the event loop that runs while runTask waits for the client.
        connect(&foreign, &QTcpServer::newConnection, &foreign, [&foreign] {
            QTcpSocket* s = foreign.nextPendingConnection();
            s->write("x");
            s->flush();
        });
        QVERIFY(!runTask(falar(foreign.serverPort(), loopback::kShow, kQuick)));

        // A peer that accepts and closes without a word.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        // The connection succeeds but ends with no byte read, which must count as a failure, not
        // as an answer.
        connect(&silent, &QTcpServer::newConnection, &silent,
                [&silent] { silent.nextPendingConnection()->close(); });
        QVERIFY(!runTask(falar(silent.serverPort(), loopback::kShow, kQuick)));
    }

    // The launcher knocks before it starts a ball: nobody there is known at
    // once, not after the answer's whole limit.
    void refusedConnectionReadsFalseAtOnce() {
        // Both limits lie above the 1000 ms allowed below, so the test passes only when the
        // refusal itself ends the wait.
        const loopback::Timeouts patient{1500ms, 4000ms};
        QElapsedTimer t;
        t.start();
        QVERIFY(!runTask(falar(freePort(), loopback::kShow, patient)));
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    }

    void portsComeFromTheEnvironmentForTests() {
        // Cleared first, since the environment the tests run in may already set it. The changes
        // below take effect within one process, so the variable is read on each call.
        qunsetenv("TESSURO_MAIN_PORT");
        QCOMPARE(loopback::mainPort(), quint16(45654));
        QCOMPARE(loopback::ballPort(), quint16(45655));
        qputenv("TESSURO_MAIN_PORT", "50123");
        QCOMPARE(loopback::mainPort(), quint16(50123));
        // Text that is no number falls back to the default port, not to 0.
        qputenv("TESSURO_MAIN_PORT", "not a port");
        QCOMPARE(loopback::mainPort(), quint16(45654));
        // Left unset, so later tests in this process see the default again.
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
        // The first --em decides even when it can't be read; the valid one after it is not tried.
        QTest::newRow("only the first counts") << QStringList{"--em=x,y", "--em=5,5"} << false << QPointF();
        QTest::newRow("case sensitive") << QStringList{"--EM=5,5"} << false << QPointF();
        QTest::newRow("absent") << QStringList{"--bolinha"} << false << QPointF();
    }
    void startPositionArgument() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, present);
        QFETCH(QPointF, position);
        const auto read = readSpawnAt(arguments);
        QCOMPARE(read.has_value(), present);
        // An absent position has no value to read, so the comparison is made only when one is
        // there.
        if (present) QCOMPARE(*read, position);
    }

    void startPositionIsWrittenRounded() {
        // Halves round away from zero: 1699.5 gives 1700, while 899.4 gives 899.
        QCOMPARE(spawnAtArgument(QPointF(1699.5, 899.4)), QStringLiteral("--em=1700,899"));
        // The same holds below zero, as on a screen left of the main one: -0.5 gives -1, not 0.
        QCOMPARE(spawnAtArgument(QPointF(-0.5, 10)), QStringLiteral("--em=-1,10"));
        // Writing and reading must agree on the format. Whole numbers come back unchanged;
        // fractions would not, because of the rounding.
        QCOMPARE(readSpawnAt({spawnAtArgument(QPointF(12, 34))}), std::optional<QPointF>(QPointF(12, 34)));
    }
};

QTEST_MAIN(TestLoopback)
#include "tst_loopback.moc"
