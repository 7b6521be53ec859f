#include "core/http/decode_on_worker.h"
#include "core/http/http_client.h"
#include "dev_server.h"
#include "support/async_test.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <sys/socket.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

// A bare HTTP/1.1 peer on 127.0.0.1: reads one request head, writes `answer`,
// then does what `then` says with the socket. For answers the stand-in's
// HTTP server will not produce (cut, reset, endless).
class RawPeer : public QObject {
public:
    using Then = std::function<void(QTcpSocket*)>;

    RawPeer(QByteArray answer, Then then) : m_answer(std::move(answer)), m_then(std::move(then)) {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                auto head = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
                    if (head->contains("\r\n\r\n")) return;
                    *head += socket->readAll();
                    if (!head->contains("\r\n\r\n")) return;
                    m_requestHead = *head;
                    socket->write(m_answer);
                    m_then(socket);
                });
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(m_server.serverPort())); }
    // The head of the last request read, as it came over the wire.
    QByteArray requestHead() const { return m_requestHead; }

private:
    QTcpServer m_server;
    QByteArray m_requestHead;
    QByteArray m_answer;
    Then m_then;
};

// Ends the connection once what was written has gone out.
void closeAfterWriting(QTcpSocket* socket) { socket->disconnectFromHost(); }

// Lets the client read what was written, then resets the connection (RST).
void resetAfterWriting(QTcpSocket* socket) {
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(150ms, socket, [guard] {
        if (!guard) return;
        guard->flush();
        const linger hard{1, 0};
        ::setsockopt(int(guard->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        guard->abort();
    });
}

// Writes `piece` every `every` while the client stays, and closes after
// `total` bytes: far more than any client here should accept or wait for.
RawPeer::Then keepWriting(QByteArray piece, std::chrono::milliseconds every, qint64 total) {
    return [piece, every, total](QTcpSocket* socket) {
        auto* timer = new QTimer(socket);
        auto written = std::make_shared<qint64>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, piece, total, written, timer] {
            if (*written >= total) {
                timer->stop();
                socket->disconnectFromHost();
            } else if (socket->bytesToWrite() < 4 * piece.size()) {
                *written += socket->write(piece);
            }
        });
        timer->start(every);
    };
}

struct Failure {
    ApiError::Kind kind{};
    QString message;
};

std::optional<Failure> failureOf(QCoro::Task<ApiResponse> task) {
    try {
        runTask(std::move(task));
    } catch (const ApiError& e) {
        return Failure{e.kind(), e.message()};
    }
    return std::nullopt;
}

std::optional<Failure> failureOf(HttpClient& client, const QUrl& url) {
    return failureOf(client.send("GET", url, {}, {}));
}

const QString kCutShort =
    QStringLiteral("A conexão com o servidor caiu antes do fim da resposta. Tente novamente.");
const QString kTooLarge = QStringLiteral("A resposta do servidor é grande demais para ser lida.");
const QString kTimedOut = QStringLiteral("O servidor demorou demais para responder. Tente novamente.");
const QString kCancelled = QStringLiteral("A requisição foi cancelada.");

int repliesAlive(HttpClient& client) { return int(client.network().findChildren<QNetworkReply*>().size()); }

// `path` answers an empty JSON object, or (`unfinished`) the first 1000 of
// the 100000 bytes it announces, and then nothing.
void routeAnswer(DevServer& server, const QString& path, bool unfinished) {
    if (!unfinished) {
        server.route("GET", path, [](DevRequest&) { return DevResponse::json(Json::object()); });
        return;
    }
    server.route("GET", path, [](DevRequest&) {
        DevResponse r = DevResponse::text({});
        r.headers = {{"Content-Length", "100000"}};
        r.stream = [](QTcpSocket* socket) { socket->write(QByteArray(1000, 'a')); };
        return r;
    });
}

}  // namespace

Q_DECLARE_METATYPE(RawPeer::Then)

class TestHttpClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An answer whose body stops early is a failed connection, never a
    // success carrying the part that arrived; an answer that ends where it
    // says it ends (or, without a length, when the peer closes) is whole.
    void answerCutAfterItsStatusLine_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<RawPeer::Then>("then");
        QTest::addColumn<bool>("whole");
        const QByteArray json = "Content-Type: application/json\r\n";
        const QByteArray lengthHead = "HTTP/1.1 200 OK\r\n" + json + "Content-Length: 40\r\n\r\n";
        const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\n" + json + "Transfer-Encoding: chunked\r\n\r\n";
        const RawPeer::Then close = closeAfterWriting;
        const RawPeer::Then reset = resetAfterWriting;

        QTest::newRow("short of Content-Length, closed") << lengthHead + R"({"items":[1,2)" << close << false;
        QTest::newRow("short of Content-Length, reset") << lengthHead + R"({"items":[1,2)" << reset << false;
        QTest::newRow("chunked stream closed mid-chunk")
            << chunkedHead + "20\r\n" + R"({"items":[1,2)" << close << false;
        QTest::newRow("chunked stream closed between chunks")
            << chunkedHead + "d\r\n" + R"({"items":[1,2)" + "\r\n" << close << false;
        QTest::newRow("chunked stream reset") << chunkedHead + "d\r\n" + R"({"items":[1,2)" + "\r\n" << reset << false;
        QTest::newRow("error status short of Content-Length")
            << QByteArray("HTTP/1.1 404 Not Found\r\n" + json + "Content-Length: 40\r\n\r\n" + R"({"detail":)")
            << close << false;

        QTest::newRow("Content-Length met, then closed")
            << QByteArray("HTTP/1.1 200 OK\r\n" + json + "Content-Length: 13\r\n\r\n" + R"({"items":[1]})") << close
            << true;
        QTest::newRow("no length, ends at close")
            << QByteArray("HTTP/1.1 200 OK\r\n" + json + "Connection: close\r\n\r\n" + R"({"items":[1]})") << close
            << true;
        // Qt decodes a compressed body; the announced length is the encoded one.
        const QByteArray deflated = qCompress(R"({"items":[1]})").mid(4);
        QTest::newRow("compressed body, longer encoded")
            << QByteArray("HTTP/1.1 200 OK\r\n" + json + "Content-Encoding: deflate\r\nContent-Length: " +
                          QByteArray::number(deflated.size()) + "\r\n\r\n" + deflated)
            << close << true;
        QTest::newRow("chunked stream complete")
            << chunkedHead + "d\r\n" + R"({"items":[1]})" + "\r\n0\r\n\r\n" << close << true;
    }
    void answerCutAfterItsStatusLine() {
        QFETCH(QByteArray, answer);
        QFETCH(RawPeer::Then, then);
        QFETCH(bool, whole);
        RawPeer peer(answer, then);
        HttpClient client;

        if (!whole) {
            const auto failure = failureOf(client, peer.url());
            QVERIFY2(failure, "a cut answer came back as a success");
            QCOMPARE(failure->kind, ApiError::Kind::Connection);
            QCOMPARE(failure->message, kCutShort);
            return;
        }
        const ApiResponse response = runTask(client.send("GET", peer.url(), {}, {}));
        QCOMPARE(response.status, 200);
        QVERIFY(response.isJson);
        QCOMPARE(response.data["items"], Json::array({1}));
    }

    // A method that carries a body announces an empty one (some servers answer
    // 411 to a POST without a length); the others announce none.
    void bodilessRequestsAnnounceTheirLength_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("announced");
        QTest::newRow("POST") << QByteArray("POST") << true;
        QTest::newRow("PUT") << QByteArray("PUT") << true;
        QTest::newRow("PATCH") << QByteArray("PATCH") << true;
        QTest::newRow("GET") << QByteArray("GET") << false;
        QTest::newRow("DELETE") << QByteArray("DELETE") << false;
    }
    void bodilessRequestsAnnounceTheirLength() {
        QFETCH(QByteArray, method);
        QFETCH(bool, announced);
        RawPeer peer("HTTP/1.1 204 No Content\r\n\r\n", closeAfterWriting);
        HttpClient client;

        const ApiResponse response = runTask(client.send(method, peer.url(), {}, {}));
        QCOMPARE(response.status, 204);
        const QByteArray head = peer.requestHead().toLower();
        QVERIFY2(head.startsWith(method.toLower() + ' '), head.constData());
        QCOMPARE(head.contains("\r\ncontent-length: 0\r\n"), announced);
        QVERIFY2(!head.contains("content-type"), head.constData());
    }

    // Answers up to the cap are kept whole; one byte more fails, whether the
    // length is announced up front or only found while reading.
    void answerSizeIsCapped_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<bool>("fits");
        const int cap = 64 * 1024;
        QTest::newRow("at the cap, announced") << cap << true << true;
        QTest::newRow("past the cap, announced") << cap + 1 << true << false;
        QTest::newRow("at the cap, streamed") << cap << false << true;
        QTest::newRow("past the cap, streamed") << cap + 1 << false << false;
    }
    void answerSizeIsCapped() {
        QFETCH(int, size);
        QFETCH(bool, announced);
        QFETCH(bool, fits);
        DevServer server;
        QVERIFY(server.listen() != 0);
        const QByteArray body(size, 'a');
        server.route("GET", QStringLiteral("/big"), [body, announced](DevRequest&) {
            DevResponse r = DevResponse::text(body);
            if (!announced) {
                r.headers = {{"Connection", "close"}};
                r.stream = [body](QTcpSocket* socket) {
                    for (qsizetype at = 0; at < body.size(); at += 4096) socket->write(body.mid(at, 4096));
                    socket->disconnectFromHost();
                };
            }
            return r;
        });
        ApiClientSettings settings;
        settings.maxResponseBytes = 64 * 1024;
        HttpClient client(settings);
        const QUrl url = server.baseUrl().resolved(QUrl(QStringLiteral("/big")));

        if (fits) {
            QCOMPARE(runTask(client.send("GET", url, {}, {})).body, body);
            return;
        }
        const auto failure = failureOf(client, url);
        QVERIFY(failure);
        QCOMPARE(failure->kind, ApiError::Kind::BadResponse);
        QCOMPARE(failure->message, kTooLarge);
    }

    // An answer that never ends, read by a client that keeps the event loop
    // turning: it stops at the cap instead of filling memory.
    void endlessAnswerStopsAtTheCap() {
        RawPeer peer("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n",
                     keepWriting(QByteArray(32 * 1024, 'x'), 1ms, 16 * 1024 * 1024));
        ApiClientSettings settings;
        settings.maxResponseBytes = 512 * 1024;
        HttpClient client(settings);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(5ms);

        const auto failure = failureOf(client, peer.url());
        QVERIFY(failure);
        QCOMPARE(failure->kind, ApiError::Kind::BadResponse);
        QCOMPARE(failure->message, kTooLarge);
        QVERIFY(ticks > 0);
    }

    // A trickle resets the receive time-out with every byte; the overall
    // deadline ends it all the same, and the event loop runs meanwhile.
    void trickleEndsAtTheDeadline() {
        RawPeer peer("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n[",
                     keepWriting("1", 20ms, 150));
        ApiClientSettings settings;
        settings.timeouts = {.connect = 100ms, .send = 100ms, .receive = 300ms, .overall = 100ms};
        HttpClient client(settings);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(20ms);
        // The deadline is connect + send + receive here, well before the
        // peer would finish.
        const auto failure = failureOf(client, peer.url());
        QVERIFY(failure);
        QCOMPARE(failure->kind, ApiError::Kind::Timeout);
        QCOMPARE(failure->message, kTimedOut);
        QVERIFY(ticks > 5);
    }

    // A call allowed a long wait, by its client or on its own request, is not
    // cut short by a shorter overall deadline.
    void longWaitsOutlastAShortDeadline_data() {
        QTest::addColumn<bool>("ownRequest");
        QTest::newRow("the client's receive wait") << false;
        QTest::newRow("the request's receive wait") << true;
    }
    void longWaitsOutlastAShortDeadline() {
        QFETCH(bool, ownRequest);
        DevServer server;
        QVERIFY(server.listen() != 0);
        server.route("GET", QStringLiteral("/slow"), [](DevRequest&) { return DevResponse::json(Json::object()); });
        server.script("GET", QStringLiteral("/slow"), DevScript{.delay = 600ms});
        ApiClientSettings settings;
        settings.timeouts = {.connect = 100ms, .send = 100ms, .receive = ownRequest ? 300ms : 2s, .overall = 200ms};
        HttpClient client(settings);
        ApiRequestOptions options;
        if (ownRequest) options.receiveTimeout = 2s;
        const QUrl url = server.baseUrl().resolved(QUrl(QStringLiteral("/slow")));
        QCOMPARE(runTask(client.send("GET", url, {}, options)).status, 200);
    }

    // A stopped request ends at once as cancelled, whatever the server is
    // doing, and its reply is freed; one stopped before sending never leaves.
    // The stop itself never resumes the request under its caller's feet.
    void stopEndsTheRequestAtOnce_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("before sending") << "before";
        QTest::newRow("while the answer is held") << "held";
        QTest::newRow("while the body arrives") << "body";
        QTest::newRow("as the answer is written") << "written";
        QTest::newRow("answer in, not yet handed over") << "in";
    }
    void stopEndsTheRequestAtOnce() {
        QFETCH(QString, when);
        DevServer server;
        QVERIFY(server.listen() != 0);
        const QString path = QStringLiteral("/slow");
        routeAnswer(server, path, when == "body");
        if (when == "held") server.script("GET", path, DevScript{.delay = 10s});

        HttpClient client;
        RequestStop stop;
        ApiRequestOptions options;
        options.stop = stop;
        bool ended = false;
        std::optional<Failure> failure;
        const auto request = [&]() -> QCoro::Task<void> {
            try {
                co_await client.send("GET", server.baseUrl().resolved(QUrl(path)), {}, options);
            } catch (const ApiError& e) {
                failure = Failure{e.kind(), e.message()};
            }
            ended = true;
        };
        std::optional<bool> pendingAfterStop;
        const auto stopNow = [&] {
            stop.stop();
            pendingAfterStop = !ended;
        };
        if (when == "before") stop.stop();
        if (when == "held") connect(&server, &DevServer::requestReceived, &server, stopNow);
        if (when == "body") {
            connect(&server, &DevServer::requestAnswered, &server,
                    [&] { QTimer::singleShot(100ms, &server, stopNow); });
        }
        if (when == "written") connect(&server, &DevServer::requestAnswered, &server, stopNow);
        // The manager hears of a finished reply before the request resumes.
        if (when == "in") connect(&client.network(), &QNetworkAccessManager::finished, &server, stopNow);

        QElapsedTimer clock;
        clock.start();
        runTask(request());
        QVERIFY2(failure, "a stopped request came back as a success");
        QCOMPARE(failure->kind, ApiError::Kind::Cancelled);
        QCOMPARE(failure->message, kCancelled);
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(server.requestsTo(path).size(), when == "before" ? 0 : 1);
        if (when != "before") QCOMPARE(pendingAfterStop, std::optional(true));
        QTRY_COMPARE(repliesAlive(client), 0);
    }

    // Requests still out when their client goes end as cancelled, soon after
    // and from the event loop, so whatever awaits them unwinds instead of
    // waiting for good on a reply the manager deletes with itself.
    void requestsOutWhenTheClientGoesEndCancelled_data() {
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("requests");
        QTest::newRow("answer held") << "held" << 1;
        QTest::newRow("body arriving") << "body" << 1;
        QTest::newRow("several held") << "held" << 3;
    }
    void requestsOutWhenTheClientGoesEndCancelled() {
        QFETCH(QString, when);
        QFETCH(int, requests);
        DevServer server;
        QVERIFY(server.listen() != 0);
        const QString path = QStringLiteral("/slow");
        routeAnswer(server, path, when == "body");
        if (when == "held") server.script("GET", path, DevScript{.delay = 10s});
        auto client = std::make_unique<HttpClient>();
        int ended = 0;
        QList<Failure> failures;
        const auto request = [&]() -> QCoro::Task<void> {
            try {
                co_await client->send("GET", server.baseUrl().resolved(QUrl(path)), {}, {});
            } catch (const ApiError& e) {
                failures.append(Failure{e.kind(), e.message()});
            }
            ++ended;
        };
        int answered = 0;
        connect(&server, &DevServer::requestAnswered, &server, [&answered] { ++answered; });
        std::vector<QCoro::Task<void>> tasks;
        for (int i = 0; i < requests; ++i) tasks.push_back(request());
        if (when == "body") QTRY_COMPARE(answered, requests);
        else QTRY_COMPARE(server.requestsTo(path).size(), requests);
        QCOMPARE(ended, 0);

        client.reset();
        // Never inside the client's destructor: its owner may be half gone.
        QCOMPARE(ended, 0);
        QTRY_COMPARE(ended, requests);
        QCOMPARE(failures.size(), requests);
        for (const Failure& failure : failures) {
            QCOMPARE(failure.kind, ApiError::Kind::Cancelled);
            QCOMPARE(failure.message, kCancelled);
        }
    }

    // The peer sees its connection closed: nothing is left reading an answer
    // nobody wants.
    void stopClosesTheConnection() {
        bool arrived = false;
        bool closed = false;
        RawPeer peer({}, [&](QTcpSocket* socket) {
            arrived = true;
            connect(socket, &QTcpSocket::disconnected, socket, [&closed] { closed = true; });
        });
        HttpClient client;
        RequestStop stop;
        ApiRequestOptions options;
        options.stop = stop;
        QCoro::Task<ApiResponse> task = client.send("GET", peer.url(), {}, options);
        QTRY_VERIFY(arrived);
        stop.stop();
        const auto failure = failureOf(std::move(task));
        QVERIFY(failure);
        QCOMPARE(failure->kind, ApiError::Kind::Cancelled);
        QTRY_VERIFY(closed);
    }

    // Copies share one stop: an owner ends every request it handed its token
    // to, and no one else's.
    void oneStopEndsEveryRequestGivenIt() {
        DevServer server;
        QVERIFY(server.listen() != 0);
        const QString path = QStringLiteral("/slow");
        server.route("GET", path, [](DevRequest&) { return DevResponse::json(Json::object()); });
        server.script("GET", path, DevScript{.delay = 300ms});
        const QUrl url = server.baseUrl().resolved(QUrl(path));
        HttpClient client;
        RequestStop screen;
        RequestStop other;
        ApiRequestOptions mine;
        mine.stop = screen;
        ApiRequestOptions theirs;
        theirs.stop = other;

        QCoro::Task<ApiResponse> first = client.send("GET", url, {}, mine);
        QCoro::Task<ApiResponse> second = client.send("GET", url, {}, mine);
        QCoro::Task<ApiResponse> unrelated = client.send("GET", url, {}, theirs);
        QTRY_COMPARE(server.requestsTo(path).size(), 3);
        RequestStop(screen).stop();  // through a copy

        for (QCoro::Task<ApiResponse>* task : {&first, &second}) {
            const auto failure = failureOf(std::move(*task));
            QVERIFY(failure);
            QCOMPARE(failure->kind, ApiError::Kind::Cancelled);
        }
        QVERIFY(!other.isStopped());
        QCOMPARE(runTask(std::move(unrelated)).status, 200);
        QTRY_COMPARE(repliesAlive(client), 0);
    }

    // JSON nested past the limit is a bad answer, refused before any reader
    // walks it; at the limit it still reads.
    void deeplyNestedJsonIsABadAnswer() {
        DevServer server;
        QVERIFY(server.listen() != 0);
        const int levels = 50000;
        const QByteArray deep = "{\"latest\":" + QByteArray(levels, '[') + QByteArray(levels, ']') + "}";
        const int fine = int(json::kMaxDepth) - 1;  // inside the outer object
        const QByteArray atLimit = "{\"latest\":" + QByteArray(fine, '[') + QByteArray(fine, ']') + "}";
        server.script("GET", QStringLiteral("/api/version"), DevScript{.status = 200, .rawBody = deep});
        HttpClient client;
        const QUrl url = server.baseUrl().resolved(QUrl(QStringLiteral("/api/version")));

        const auto failure = failureOf(client, url);
        QVERIFY(failure);
        QCOMPARE(failure->kind, ApiError::Kind::BadResponse);
        QCOMPARE(failure->message, QStringLiteral("O servidor enviou uma resposta que não pôde ser lida."));

        server.script("GET", QStringLiteral("/api/version"), DevScript{.status = 200, .rawBody = atLimit});
        const ApiResponse response = runTask(client.send("GET", url, {}, {}));
        QVERIFY(response.isJson);
        QCOMPARE(lenient::textForm(response.data, "latest").size(), 2 * fine);
    }

    // A large answer is read on a pool thread, whole, and the caller resumes
    // on its own thread; a failure there comes back as the caller's.
    void largeAnswersAreReadOffTheWindowThread() {
        QByteArray big = "{\"items\":[";
        int count = 0;
        while (big.size() < 2 * kDecodeOnWorkerFrom) {
            if (count) big += ',';
            big += QByteArray::number(++count);
        }
        big += "]}";
        DevServer server;
        QVERIFY(server.listen() != 0);
        server.script("GET", QStringLiteral("/api/version"), DevScript{.status = 200, .rawBody = big});
        HttpClient client;
        const QUrl url = server.baseUrl().resolved(QUrl(QStringLiteral("/api/version")));
        const ApiResponse response = runTask(client.send("GET", url, {}, {}));
        QVERIFY(response.isJson);
        QCOMPARE(int(response.data["items"].size()), count);
        QCOMPARE(response.data["items"].back(), Json(count));

        ApiResponse raw;
        raw.status = 200;
        raw.headers = {{"Content-Type", "application/json"}};
        raw.body = big;
        QThread* readOn = nullptr;
        const auto keep = [&readOn](const std::vector<std::string>&) {
            readOn = QThread::currentThread();
            return true;
        };
        const ApiResponse chosen = runTask(decodeOnWorker(raw, keep));
        QVERIFY(readOn && readOn != QThread::currentThread());
        QCOMPARE(chosen.data, response.data);

        const int tooDeep = int(json::kMaxDepth) + 10;
        raw.body = "{\"latest\":" + QByteArray(tooDeep, '[') + QByteArray(tooDeep, ']') + "}";
        bool failed = false;
        try {
            runTask(decodeOnWorker(raw, keep));
        } catch (const ApiError& e) {
            failed = e.kind() == ApiError::Kind::BadResponse;
        }
        QVERIFY(failed);
    }
};

QTEST_MAIN(TestHttpClient)
#include "tst_http_client.moc"
