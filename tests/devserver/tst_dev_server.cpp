/*
 * Tests DevServer over real sockets: route matching, the request log, scripted answers, cookies,
 * TLS and the separate executable. init() gives each test a fresh server and network manager;
 * send() issues a request and runs the event loop until the reply ends, and the test then compares
 * the client's Answer with what the server recorded. Scripts are laid over the routes: one can
 * replace the answer, delay it, drop the connection or just add headers. The order matters in
 * teardown, where the client goes before the server.
 */
#include "dev_server.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QtTest>

namespace {

// What a test needs from a finished request. status stays 0 when no HTTP answer came at all, which
// is how drop() recognises a closed connection.
struct Answer {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QNetworkReply* reply = nullptr;  // valid until the manager goes
};

// Sends one request and waits for its end (the test's own loop).
Answer send(QNetworkAccessManager& nam, const QByteArray& method, const QUrl& url,
            const QByteArray& body = {}, const QList<QPair<QByteArray, QByteArray>>& headers = {},
            const QSslConfiguration* tls = nullptr) {
    QNetworkRequest request(url);
    for (const auto& [k, v] : headers) request.setRawHeader(k, v);
    if (tls) request.setSslConfiguration(*tls);
    // Takes the method as bytes, so GET, POST and DELETE all go the same way, with an empty body
    // where none is given.
    QNetworkReply* reply = nam.sendCustomRequest(request, method, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // The spy misses a finish that came before it was connected, so isFinished() is asked first;
    // otherwise such a request would wait the full 10 seconds. A timeout merely warns, and the
    // Answer then holds whatever has arrived, leaving the caller's comparisons to fail.
    if (!reply->isFinished() && !finished.wait(10000)) qWarning("request timed out");
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Reading drains the reply: afterwards the body is found in the Answer, while headers can
    // still be read through its reply pointer.
    a.body = reply->readAll();
    a.contentType = reply->rawHeader("Content-Type");
    a.error = reply->error();
    a.reply = reply;
    return a;
}

// The path is passed already encoded, so %2F or %40 goes out as written instead of being encoded a
// second time. It brings its own leading slash and may carry a query. StrictMode turns a malformed
// path into an invalid URL rather than repairing it.
QUrl at(const DevServer& server, const QByteArray& encodedPath) {
    return QUrl::fromEncoded(server.baseUrl().toEncoded() + encodedPath, QUrl::StrictMode);
}

// A body that does not parse becomes a default Json, so the failure appears in the caller's
// comparison of values.
Json parsed(const QByteArray& body) { return json::parse(body).value_or(Json()); }

}  // namespace

// The routes under /t are registered here for the tests; /api/version is answered by the server
// itself.
class TestDevServer : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that a test can destroy the server while a request is pending; cleanup()
    // then resets a null pointer, which does nothing.
    std::unique_ptr<DevServer> server;
    std::unique_ptr<QNetworkAccessManager> nam;

private Q_SLOTS:
    void init() {
        server = std::make_unique<DevServer>();
        // A return of 0 means no port was opened. A failed check in init() keeps the test itself
        // from running.
        QVERIFY(server->listen() != 0);
        // {email} stands for one path segment. The handler sends back the decoded value, which
        // lets routing() see what was captured.
        server->route("GET", QStringLiteral("/t/users/{email}/rights"), [](DevRequest& r) {
            return DevResponse::json({{"email", json::fromQString(r.params.value("email"))}});
        });
        // The star takes all remaining segments and is looked up under the name "*".
        server->route("GET", QStringLiteral("/t/files/*"), [](DevRequest& r) {
            return DevResponse::json({{"rest", json::fromQString(r.params.value("*"))}});
        });
        // Answers 201 instead of the usual 200, so a test can tell that this handler, with its own
        // status, produced the reply.
        server->route("POST", QStringLiteral("/t/echo"), [](DevRequest& r) {
            return DevResponse::text(r.body, 201);
        });
        nam = std::make_unique<QNetworkAccessManager>();
    }
    void cleanup() {
        // The manager goes first and takes its replies and connections with it, before the server
        // at their other end disappears.
        nam.reset();
        server.reset();
    }

    void routing_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");

        QTest::newRow("param decoded") << QByteArray("GET") << QByteArray("/t/users/ana%40x.com.br/rights")
                                       << 200 << "email" << "ana@x.com.br";
        // The path is split before it is decoded: t, users, a%2Fb, rights are four segments and
        // match, then the third decodes to a/b. Decoded first it would be five segments and end in
        // 404, like the plain slash row below.
        QTest::newRow("encoded slash stays in segment")
            << QByteArray("GET") << QByteArray("/t/users/a%2Fb/rights") << 200 << "email" << "a/b";
        QTest::newRow("utf-8 segment") << QByteArray("GET") << QByteArray("/t/users/Jo%C3%A3o/rights")
                                       << 200 << "email" << QString::fromUtf8("João");
        QTest::newRow("plain slash splits") << QByteArray("GET") << QByteArray("/t/users/a/b/rights")
                                            << 404 << "detail" << "Not Found";
        // The rest a, b%20c, d is decoded and joined again with slashes, giving "a/b c/d".
        QTest::newRow("star takes the rest") << QByteArray("GET") << QByteArray("/t/files/a/b%20c/d")
                                             << 200 << "rest" << "a/b c/d";
        QTest::newRow("unknown path") << QByteArray("GET") << QByteArray("/nada") << 404 << "detail"
                                      << "Not Found";
        // A known path asked for with another method is a 404, not a 405.
        QTest::newRow("wrong method") << QByteArray("DELETE") << QByteArray("/t/files/x") << 404
                                      << "detail" << "Not Found";
    }
    void routing() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QString, key);
        QFETCH(QString, value);

        const Answer a = send(*nam, method, at(*server, path));
        QCOMPARE(a.status, status);
        // Holds for the 404 rows too: an unmatched request gets a JSON body with a detail key
        // rather than an empty or HTML page.
        QCOMPARE(a.contentType, QByteArray("application/json"));
        const Json body = parsed(a.body);
        QCOMPARE(lenient::text(body, key.toStdString()), value);
    }

    void versionRoute() {
        // The seed is changed when the server is already listening, so the route has to read it at
        // the time of the request.
        server->seed().minVersion = QStringLiteral("1.2.0");
        server->seed().downloadUrl = QStringLiteral("https://localhost/setup.exe");
        server->seed().sha256 = QStringLiteral("abc123");
        const Answer a = send(*nam, "GET", at(*server, "/api/version"));
        QCOMPARE(a.status, 200);
        const Json body = parsed(a.body);
        // Keys are gathered in the order they stand in the body, so a missing, additional or
        // reordered key fails the comparison.
        QStringList keys;
        for (const auto& item : body.items()) keys << json::toQString(item.key());
        QCOMPARE(keys, (QStringList{"min_version", "latest", "download_url", "notes", "sha256"}));
        QCOMPARE(lenient::text(body, "min_version"), QStringLiteral("1.2.0"));
        // Not set in the seed above: the latest version comes from the version this test was built
        // with.
        QCOMPARE(lenient::text(body, "latest"), QStringLiteral(TESSURO_VERSION));
        QCOMPARE(lenient::text(body, "download_url"), QStringLiteral("https://localhost/setup.exe"));
        QCOMPARE(lenient::text(body, "sha256"), QStringLiteral("abc123"));
    }

    void requestLog() {
        QSignalSpy received(server.get(), &DevServer::requestReceived);
        const Answer a = send(*nam, "POST", at(*server, "/t/echo?b=2&nome=Jo%C3%A3o"),
                              R"({"k":1})", {{"X-Trace", "abc"}, {"Content-Type", "application/json"}});
        QCOMPARE(a.status, 201);
        QCOMPARE(a.body, QByteArray(R"({"k":1})"));
        // Matches no route and is still logged, so the log holds two requests below.
        send(*nam, "GET", at(*server, "/nada"));

        QCOMPARE(server->requests().size(), 2);
        const DevRequest& r = server->requests().first();
        QCOMPARE(r.method, QByteArray("POST"));
        // The path is recorded without its query, which is parsed separately.
        QCOMPARE(r.path, QStringLiteral("/t/echo"));
        QCOMPARE(r.segments, (QStringList{"t", "echo"}));
        QCOMPARE(r.query.queryItemValue("b"), QStringLiteral("2"));
        QCOMPARE(r.query.queryItemValue("nome", QUrl::FullyDecoded), QString::fromUtf8("João"));
        // Sent as X-Trace and found as x-trace: header names are looked up without regard to case,
        // and an absent one gives an empty value.
        QCOMPARE(r.header("x-trace"), QByteArray("abc"));
        QVERIFY(r.header("X-Absent").isEmpty());
        QCOMPARE(r.body, QByteArray(R"({"k":1})"));
        // json() returns an optional, so it is checked before it is dereferenced on the next line.
        QVERIFY(r.json().has_value());
        QCOMPARE(r.json()->value("k", 0), 1);
        QVERIFY(!r.tls);

        QCOMPARE(server->requests().last().path, QStringLiteral("/nada"));
        QCOMPARE(received.size(), 2);
        QCOMPARE(received.first().at(0).toString(), QStringLiteral("POST"));
        QCOMPARE(received.first().at(1).toString(), QStringLiteral("/t/echo"));
        // One of the two logged requests went to this path, so the filter has something to leave
        // out.
        QCOMPARE(server->requestsTo(QStringLiteral("/nada")).size(), 1);
        server->clearRequests();
        QVERIFY(server->requests().isEmpty());
    }

    // The first four columns build the script, the last three are the answer expected. A null
    // string means the field is left unset.
    void scripted_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QByteArray>("rawBody");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("wantStatus");
        QTest::addColumn<QByteArray>("wantBody");
        QTest::addColumn<QByteArray>("wantType");

        QTest::newRow("status with detail")
            << 503 << QString::fromUtf8("Serviço indisponível") << QByteArray() << QByteArray()
            << 503 << QByteArray(R"({"detail":"Serviço indisponível"})") << QByteArray("application/json");
        // A raw body goes out byte for byte under the content type given with it.
        QTest::newRow("non-JSON body")
            << 502 << QString() << QByteArray("<html>Bad Gateway</html>") << QByteArray("text/html")
            << 502 << QByteArray("<html>Bad Gateway</html>") << QByteArray("text/html");
        // 499 is not a registered status, so there is no standard phrase for the status line; the
        // client must still read the number.
        QTest::newRow("status without a reason phrase")
            << 499 << QStringLiteral("x") << QByteArray() << QByteArray()
            << 499 << QByteArray(R"({"detail":"x"})") << QByteArray("application/json");
        // With status 0 the script does not replace the answer: its detail is ignored and the
        // route's 200 comes through, but the script's headers are still added.
        QTest::newRow("status 0 lets the route answer")
            << 0 << QStringLiteral("ignored") << QByteArray() << QByteArray()
            << 200 << QByteArray(R"({"email":"a"})") << QByteArray("application/json");
    }
    void scripted() {
        QFETCH(int, status);
        QFETCH(QString, detail);
        QFETCH(QByteArray, rawBody);
        QFETCH(QByteArray, contentType);
        QFETCH(int, wantStatus);
        QFETCH(QByteArray, wantBody);
        QFETCH(QByteArray, wantType);

        DevScript s;
        s.status = status;
        // Tests for null, not empty: an empty but non-null string would count as set.
        if (!detail.isNull()) s.detail = detail;
        if (!rawBody.isNull()) s.rawBody = rawBody;
        if (!contentType.isNull()) s.contentType = contentType;
        s.headers = {{"X-Scripted", "1"}};
        server->script("GET", QStringLiteral("/t/users/a/rights"), s);

        const Answer a = send(*nam, "GET", at(*server, "/t/users/a/rights"));
        QCOMPARE(a.status, wantStatus);
        QCOMPARE(a.body, wantBody);
        QCOMPARE(a.contentType, wantType);
        // Expected in all rows, including the one where the route answers.
        QCOMPARE(a.reply->rawHeader("X-Scripted"), QByteArray("1"));
        // A scripted answer does not bypass the log, and the request is recorded once.
        QCOMPARE(server->requests().size(), 1);
    }

    // The limit counts matching requests. With times at 2 the statuses run 404, 200, 500, 500,
    // 200: the two misses at the start use up nothing, and the third match reaches the route
    // again.
    void scriptMatchingAndTimes() {
        DevScript s;
        s.status = 500;
        s.detail = QStringLiteral("falhou");
        s.times = 2;
        server->script("GET", QStringLiteral("/t/users/a@b/rights"), s);

        // Another method, or another path, is not touched.
        QCOMPARE(send(*nam, "POST", at(*server, "/t/users/a@b/rights")).status, 404);
        QCOMPARE(send(*nam, "GET", at(*server, "/t/users/c/rights")).status, 200);
        // Matched on the decoded path.
        QCOMPARE(send(*nam, "GET", at(*server, "/t/users/a%40b/rights")).status, 500);
        // Second and last use of the script: the encoded and the plain spelling of the path draw
        // on the same count.
        QCOMPARE(send(*nam, "GET", at(*server, "/t/users/a@b/rights")).status, 500);
        QCOMPARE(send(*nam, "GET", at(*server, "/t/users/a@b/rights")).status, 200);

        // -1 lifts the limit, shown by three failures in a row, and "*" as the method matches the
        // POSTs sent here.
        s.times = -1;
        server->script("*", QStringLiteral("/t/echo"), s);
        for (int i = 0; i < 3; ++i) QCOMPARE(send(*nam, "POST", at(*server, "/t/echo")).status, 500);
        server->clearScripts();
        QCOMPARE(send(*nam, "POST", at(*server, "/t/echo")).status, 201);
    }

    void delay() {
        // With just a delay set, the script leaves the answer to the route, which is why 200 and
        // the captured email are expected after the wait.
        DevScript s;
        s.delay = std::chrono::milliseconds(300);
        server->script("GET", QStringLiteral("/t/users/lento/rights"), s);
        QElapsedTimer clock;
        // Started before the request is sent, so the measured time covers the whole exchange and
        // cannot be shorter than the delay.
        clock.start();
        const Answer a = send(*nam, "GET", at(*server, "/t/users/lento/rights"));
        QVERIFY2(clock.elapsed() >= 300, QByteArray::number(clock.elapsed()));
        QCOMPARE(a.status, 200);
        QCOMPARE(lenient::text(parsed(a.body), "email"), QStringLiteral("lento"));
    }

    void delayedAnswerAfterClientLeft() {
        DevScript s;
        s.status = 500;
        s.detail = QStringLiteral("tarde");
        s.delay = std::chrono::milliseconds(150);
        server->script("GET", QStringLiteral("/t/users/x/rights"), s);
        // Uses get() directly because send() would wait for the end, and this request has to be
        // aborted halfway.
        QNetworkReply* reply = nam->get(QNetworkRequest(at(*server, "/t/users/x/rights")));
        // Waits until the server has the request. An abort before that might cancel it unsent, and
        // no answer would be held.
        QTRY_COMPARE(server->requests().size(), 1);
        reply->abort();
        QSignalSpy answered(server.get(), &DevServer::requestAnswered);
        // Twice the 150 ms delay, so the timer has certainly come due before the spy is read.
        QTest::qWait(300);  // the held answer fires with its socket gone
        // An answer that could not be delivered is not announced as answered, and the next request
        // shows the server still works.
        QCOMPARE(answered.size(), 0);
        QCOMPARE(send(*nam, "GET", at(*server, "/t/users/y/rights")).status, 200);

        // Going away while an answer is still held.
        QNetworkReply* held = nam->get(QNetworkRequest(at(*server, "/t/users/x/rights")));
        // Two, because the aborted request is in the log as well; it shows the second one has
        // arrived and is being held.
        QTRY_COMPARE(server->requestsTo(QStringLiteral("/t/users/x/rights")).size(), 2);
        QSignalSpy finished(held, &QNetworkReply::finished);
        // The spy is connected before this, so an immediate finish is caught. The client must end
        // with an error instead of hanging on a server that is gone.
        server.reset();
        QVERIFY(finished.wait(5000));
        QVERIFY(held->error() != QNetworkReply::NoError);
    }

    void drop() {
        DevScript s;
        s.drop = true;
        server->script("GET", QStringLiteral("/t/users/x/rights"), s);
        const Answer a = send(*nam, "GET", at(*server, "/t/users/x/rights"));
        // No status line was received, so the status attribute is absent and converts to 0.
        QCOMPARE(a.status, 0);
        QCOMPARE(a.error, QNetworkReply::RemoteHostClosedError);
        QVERIFY(a.body.isEmpty());
        // The client resends once on a connection closed before any answer, so
        // a drop meant to stick must not be limited to one time.
        QVERIFY(!server->requests().isEmpty());
        // The drop is bound to its path: another one is answered normally afterwards.
        QCOMPARE(send(*nam, "GET", at(*server, "/t/users/y/rights")).status, 200);
    }

    void setCookieRoundTrip() {
        server->route("POST", QStringLiteral("/t/login"), [](DevRequest&) {
            DevResponse r = DevResponse::json({{"ok", true}});
            // Two headers of the same name must go out as two lines. Kept in a map by name, one
            // would replace the other and the jar would hold one cookie instead of two.
            r.headers = {{"Set-Cookie", "sessao=abc; Path=/; HttpOnly"},
                         {"Set-Cookie", "tema=escuro; Path=/"}};
            return r;
        });
        QCOMPARE(send(*nam, "POST", at(*server, "/t/login")).status, 200);
        QCOMPARE(nam->cookieJar()->cookiesForUrl(server->baseUrl()).size(), 2);

        // A script with headers alone leaves the route's 200 in place and adds a third cookie to
        // the jar.
        DevScript s;
        s.headers = {{"Set-Cookie", "extra=1; Path=/"}};
        server->script("GET", QStringLiteral("/t/users/a/rights"), s);
        QCOMPARE(send(*nam, "GET", at(*server, "/t/users/a/rights")).status, 200);

        send(*nam, "GET", at(*server, "/t/users/b/rights"));
        // The client returns its cookies in one Cookie header, so all three are looked for in the
        // same value.
        const QByteArray cookie = server->requests().last().header("Cookie");
        QVERIFY2(cookie.contains("sessao=abc"), cookie);
        QVERIFY2(cookie.contains("tema=escuro"), cookie);
        QVERIFY2(cookie.contains("extra=1"), cookie);
    }

    void tls() {
        QVERIFY(server->listenTls() != 0);
        QCOMPARE(DevServer::testCaCertificates().size(), 1);
        QUrl url = server->tlsBaseUrl();
        url.setPath(QStringLiteral("/api/version"));

        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        // Added to this copy of the configuration alone; the process-wide default stays without
        // the test certificate, which the rejected request below relies on.
        trusting.addCaCertificates(DevServer::testCaCertificates());
        const Answer ok = send(*nam, "GET", url, {}, {}, &trusting);
        QCOMPARE(ok.error, QNetworkReply::NoError);
        QCOMPARE(ok.status, 200);
        // Counterpart of the check in requestLog(), where a request on the plain port has the flag
        // unset.
        QVERIFY(server->requests().last().tls);
        // The seeded bots answer on this server's own port.
        QVERIFY(!server->seed().agents.bots.isEmpty());
        for (const DevBot& bot : server->seed().agents.bots)
            QVERIFY2(bot.webhookUrl.startsWith(server->tlsBaseUrl().toString() + QStringLiteral("/webhook/")),
                     qPrintable(bot.webhookUrl));

        // A manager of its own, since the shared one may reuse the connection already made with
        // the trusting configuration, and then no handshake would take place to be refused.
        QNetworkAccessManager plainNam;
        const QSslConfiguration untrusting = QSslConfiguration::defaultConfiguration();
        const Answer rejected = send(plainNam, "GET", url, {}, {}, &untrusting);
        QCOMPARE(rejected.error, QNetworkReply::SslHandshakeFailedError);
    }

    void executable() {
        const QString program = qEnvironmentVariable("TESSURO_BIN_DIR") + "/tessuro-devserver";
        // The program is built separately, so its absence skips the test instead of failing it.
        if (!QFile::exists(program)) QSKIP("tessuro-devserver not built");

        // A taken port: a message and a non-zero exit.
        QProcess busy;
        // The port is held by this test's own server, so the program is certain to find it taken.
        busy.start(program, {"--port", QString::number(server->baseUrl().port()), "--tls-port", "0"});
        QVERIFY(busy.waitForFinished(10000));
        QVERIFY(busy.exitCode() != 0);
        QVERIFY(busy.readAllStandardError().contains("cannot listen"));

        QTcpServer probe;  // a free port for the executable
        // Listening without a port number lets the system pick a free one. The probe is closed
        // before the program starts, as it would otherwise hold the port itself.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        QProcess proc;
        proc.start(program, {"--port", QString::number(port), "--tls-port", "0"});
        QVERIFY(proc.waitForStarted());
        // The first line is printed once the program listens, so waiting for it keeps the request
        // from arriving too early.
        QTRY_VERIFY(proc.canReadLine());
        QCOMPARE(proc.readLine().trimmed(),
                 "tessuro-devserver: http://127.0.0.1:" + QByteArray::number(port));
        // The query and the Authorization header both carry a marker. The exact comparison below
        // shows the log line holds method, path and status, and neither of them.
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/api/version?token=segredo").arg(port));
        QCOMPARE(send(*nam, "GET", url, {}, {{"Authorization", "Bearer segredo"}}).status, 200);
        QTRY_VERIFY(proc.canReadLine());
        const QByteArray line = proc.readLine().trimmed();
        QCOMPARE(line, QByteArray("GET /api/version -> 200"));
        proc.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it is
        // still running.
        proc.waitForFinished();
    }
};

// Runs with a QCoreApplication: network and processes need an event loop but no display.
QTEST_GUILESS_MAIN(TestDevServer)
#include "tst_dev_server.moc"
