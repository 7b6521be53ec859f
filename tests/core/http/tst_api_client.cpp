/*
 * Sends real requests from ApiClient to a DevServer on this computer and checks both what reached
 * the server and what the caller got back. Before each test, init makes a new server and client,
 * empties the shared store and resets the static UrlGuard rules; cleanup takes the client down
 * before the server. Requests under /echo/ are answered with a JSON copy of themselves, unless a
 * test scripts a failure, a delay or a dropped connection for that path. runTask waits for a
 * request's coroutine and rethrows its exception, which messageOf turns into text, status and kind
 * for comparison.
 */
#include "core/http/api_client.h"
#include "core/http/path.h"
#include "core/http/url_guard.h"
#include "dev_server.h"
#include "support/async_test.h"
#include "support/fakes.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Echoes what arrived, so a test can look at headers and body from the answer.
DevResponse echo(DevRequest& r) {
    // The segments are listed apart from the path so that a test can tell an encoded slash inside
    // one segment from a slash that separates two.
    Json out = Json::object();
    out["path"] = r.path.toStdString();
    out["segments"] = Json::array();
    for (const QString& s : r.segments) out["segments"].push_back(s.toStdString());
    // FullyEncoded keeps the percent escapes, so the tests compare the encoded query and not a
    // decoded, prettier form of it.
    out["query"] = r.query.query(QUrl::FullyEncoded).toStdString();
    out["authorization"] = r.header("Authorization").toStdString();
    out["cookie"] = r.header("Cookie").toStdString();
    out["content_type"] = r.header("Content-Type").toStdString();
    out["body"] = r.body.toStdString();
    return DevResponse::json(out);
}

// Only ApiError is caught; any other exception passes through to the test. When nothing is thrown,
// status and kind keep the values the caller gave them, and the returned marker text makes a
// comparison with an expected message fail.
QString messageOf(const std::function<void()>& call, int* status = nullptr,
                  ApiError::Kind* kind = nullptr) {
    try {
        call();
    } catch (const ApiError& e) {
        if (status) *status = e.status();
        if (kind) *kind = e.kind();
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

// This lives outside the class because a Qt message handler is a plain function pointer and cannot
// carry a capture. The test that installs the handler clears the list first.
QStringList captured;
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& msg) { captured << msg; }
}  // namespace

class TestApiClient : public QObject {
    Q_OBJECT

    DevServer* server = nullptr;
    // The clients work on this object directly, not on a copy, so tests can look into its values
    // and count its reads. Being declared before api, it is also destroyed after it.
    MemorySecureStore store;
    std::unique_ptr<ApiClient> api;

    // Gives only the decoded body, and lets a failed request throw. Tests that need the status,
    // headers or raw bytes use runTask with api->get themselves.
    Json call(const QString& path) { return runTask(api->get(path)).data; }

private Q_SLOTS:
    void init() {
        // These two settings are static and outlive a test. onlyTrustedBaseUrlsAreTalkedTo
        // switches loopback http off in some of its rows, so they have to be put back here or
        // later tests could not reach the plain server.
        UrlGuard::setCorporateDomain(QStringLiteral("localhost"));
        UrlGuard::setAllowLoopbackHttp(true);
        server = new DevServer;
        QVERIFY(server->listen() != 0);
        server->route("*", QStringLiteral("/echo/*"), echo);
        // The store is a member and survives from one test to the next, so a token or a failure
        // switch left by an earlier test has to be cleared.
        store.values.clear();
        store.failing = false;
        ApiClientSettings settings;
        // Other delays are chosen around this limit: the held 401 answers at 200 and 300 ms fit
        // under it, while the slow answers at 600 and 1500 ms exceed it.
        settings.timeouts.receive = 400ms;
        api = std::make_unique<ApiClient>(server->baseUrl().toString(), store, settings);
    }
    void cleanup() {
        api.reset();
        delete server;
    }

    void bearerHeaderFollowsTheStoredToken() {
        QCOMPARE(call("/echo/a")["authorization"], "");  // nothing stored

        runTask(api->persistToken(QStringLiteral("")));
        QCOMPARE(call("/echo/a")["authorization"], "");  // empty token: no header

        runTask(api->persistToken(QStringLiteral("tok-1")));
        QCOMPARE(call("/echo/a")["authorization"], "Bearer tok-1");

        // A new token applies at once, and replaces a header the caller set.
        runTask(api->persistToken(QStringLiteral("tok-2")));
        ApiRequestOptions options;
        // The caller's own Authorization header must lose to the session token, so the echo shows
        // tok-2 and not the Basic value.
        options.headers = {{"Authorization", "Basic abc"}};
        QCOMPARE(runTask(api->get(QStringLiteral("/echo/a"), options)).data["authorization"], "Bearer tok-2");
        QCOMPARE(store.values.value(QStringLiteral("tessuro_jwt")), QStringLiteral("tok-2"));

        runTask(api->clearToken());
        QCOMPARE(api->sessionToken(), std::nullopt);
        QVERIFY(!store.values.contains(QStringLiteral("tessuro_jwt")));
        QCOMPARE(call("/echo/a")["authorization"], "");

        // Held in memory: the store only keeps it, and no request reads it.
        QCOMPARE(store.reads, 0);
    }

    // Told once the store has the change, with the value already there; not
    // when the store failed, nor for a drop of a token no longer held.
    void theStoresChangeIsToldOnceItIsThere() {
        QStringList seen;
        // The callback reads the store itself, so each entry in seen records what was stored at
        // the moment of the call. A callback made too early would record the previous value.
        api->onStoredTokenChanged = [&] { seen << store.values.value(QStringLiteral("tessuro_jwt"), u"<none>"_qs); };
        runTask(api->persistToken(QStringLiteral("tok-1")));
        // tok-0 is not the token held, so this drop does nothing and calls nobody. That is why
        // seen ends with two entries after three operations: one for storing tok-1 and one for
        // dropping it.
        runTask(api->dropToken(QStringLiteral("tok-0")));
        runTask(api->dropToken(QStringLiteral("tok-1")));
        QCOMPARE(seen, (QStringList{u"tok-1"_qs, u"<none>"_qs}));
        store.failing = true;
        bool failed = false;
        try {
            runTask(api->persistToken(QStringLiteral("tok-2")));
        } catch (const AppError&) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(seen.size(), 2);
    }

    void tokenNeverLeavesForAnotherOrigin() {
        // A second server listens on its own port, and a different port is enough to make it
        // another origin although the host is the same.
        DevServer other;
        QVERIFY(other.listen() != 0);
        other.route("GET", QStringLiteral("/echo/*"), echo);
        runTask(api->persistToken(QStringLiteral("secret-token")));

        const QString elsewhere = other.baseUrl().toString() + QStringLiteral("/echo/x");
        QCOMPARE(call(elsewhere)["authorization"], "");
        QCOMPARE(call("/echo/x")["authorization"], "Bearer secret-token");

        // Nor along a redirect: one to another origin is not followed.
        server->route("GET", QStringLiteral("/jump"), [&other](DevRequest&) {
            DevResponse r = DevResponse::empty(302);
            r.headers = {{"Location", other.baseUrl().toString().toUtf8() + "/echo/stolen"}};
            return r;
        });
        int status = 0;
        // The unfollowed redirect reaches the caller as a failure with status 302. The empty
        // request list of the other server then proves that nothing was sent there, with or
        // without a token.
        messageOf([&] { call("/jump"); }, &status);
        QCOMPARE(status, 302);
        QVERIFY(other.requestsTo(QStringLiteral("/echo/stolen")).isEmpty());
    }

    void jsonGoesOutInOrderWithItsNumbers() {
        Json body = Json::object();
        // The keys are added out of alphabetical order on purpose: a JSON type that sorts would
        // send alpha first. Likewise 12.0 must keep its decimal part, since 12 would be a
        // different text on the wire.
        body["zeta"] = 1;
        body["alpha"] = 12.0;
        body["texto"] = "ação";
        const Json answer = runTask(api->post(QStringLiteral("/echo/p"), body)).data;
        QCOMPARE(answer["content_type"], "application/json");
        QCOMPARE(answer["body"], R"({"zeta":1,"alpha":12.0,"texto":"ação"})");

        // A POST without a body sends none.
        QCOMPARE(runTask(api->post(QStringLiteral("/echo/p"))).data["body"], "");
        // Raw bytes keep their own type.
        const Json raw = runTask(api->put(QStringLiteral("/echo/r"), ApiBody::bytes("PNG", "image/png"))).data;
        QCOMPARE(raw["content_type"], "image/png");
        QCOMPARE(raw["body"], "PNG");
    }

    void answersAreDecodedByTheirDeclaredType() {
        // The body looks like JSON but is declared as text, so it has to arrive as one string.
        // Guessing from the content would turn it into an object.
        server->route("GET", QStringLiteral("/texto"),
                      [](DevRequest&) { return DevResponse::text("{\"not\":\"json\"}"); });
        const ApiResponse text = runTask(api->get(QStringLiteral("/texto")));
        QVERIFY(!text.isJson);
        QCOMPARE(text.data, Json("{\"not\":\"json\"}"));

        ApiRequestOptions bytes;
        // Asking for bytes overrides the declared type: the echo answers with application/json,
        // yet data stays null and the undecoded answer is in body.
        bytes.asBytes = true;
        const ApiResponse raw = runTask(api->get(QStringLiteral("/echo/b"), bytes));
        QVERIFY(raw.data.is_null());
        QVERIFY(raw.body.startsWith("{"));
        QCOMPARE(raw.header("content-type"), QByteArray("application/json"));
    }

    void cookiesComeBackOnLaterRequests() {
        DevScript setCookie;
        setCookie.headers = {{"Set-Cookie", "sessao=abc123; Path=/; HttpOnly"}};
        // The scripted answer serves one request only. The second call goes to another path and
        // gets the echo, which shows that just the name and value come back, without the Path and
        // HttpOnly attributes.
        setCookie.times = 1;
        server->script("GET", QStringLiteral("/echo/login"), setCookie);
        call("/echo/login");
        QCOMPARE(call("/echo/depois")["cookie"], "sessao=abc123");
    }

    void queryAndPathSegmentsAreEncoded() {
        ApiRequestOptions options;
        // The pairs keep the order given, z before a. The space becomes %20, the ampersand %26 and
        // the plus %2B; a bare ampersand would start a new pair, and a bare plus is often read as
        // a space.
        options.query = {{"z", "1"}, {"a", "b c&d"}, {"email", "ana+x@grupo.com"}};
        const Json q = runTask(api->get(QStringLiteral("/echo/q"), options)).data;
        QCOMPARE(q["query"], "z=1&a=b%20c%26d&email=ana%2Bx%40grupo.com");

        for (const QString& value : {QStringLiteral("a/b@grupo.com"), QStringLiteral("ana+1@x.com"),
                                     QStringLiteral("a..b"), QStringLiteral("x?y#z%"), QStringLiteral("ação")}) {
            const Json seg = call(QStringLiteral("/echo/") + pathSegment(value));
            // The two segments are echo and the value. An unescaped slash in the first value would
            // make three, and an unescaped question mark in the fourth would cut the path short.
            QCOMPARE(seg["segments"].size(), size_t(2));
            QCOMPARE(seg["segments"][1], value.toStdString());
        }
        // A dot segment would climb out of the path: refused before any request.
        QVERIFY_THROWS_EXCEPTION(AppError, pathSegment(QStringLiteral("..")));
        QVERIFY_THROWS_EXCEPTION(AppError, pathSegment(QStringLiteral(".")));
    }

    void sessionExpiredRunsBeforeTheCallerSeesTheFailure() {
        server->script("GET", QStringLiteral("/echo/x"), DevScript{.status = 401, .detail = QStringLiteral("Token inválido")});
        int calls = 0;
        api->onSessionExpired = [&calls](const std::optional<QString>&) { ++calls; };
        // Starting at -1 keeps two failures apart: -1 means the request never threw, while 0 would
        // mean it threw before the callback had run.
        int seenCallsAtFailure = -1;
        int status = 0;
        const QString message = messageOf(
            [&] {
                try {
                    call("/echo/x");
                } catch (const ApiError&) {
                    // The count is taken inside the catch block, at the first moment the caller
                    // sees the failure. Rethrowing lets messageOf still read the status and
                    // message of the same exception.
                    seenCallsAtFailure = calls;
                    throw;
                }
            },
            &status);
        QCOMPARE(seenCallsAtFailure, 1);
        QCOMPARE(status, 401);
        QCOMPARE(message, QStringLiteral("Token inválido"));

        // Other failures do not touch the callback.
        server->script("GET", QStringLiteral("/echo/y"), DevScript{.status = 403});
        messageOf([&] { call("/echo/y"); });
        QCOMPARE(calls, 1);
    }

    void sessionExpiredNamesTheTokenTheRequestCarried() {
        // The marker tells a callback that never ran from one that ran with no token, which leaves
        // nullopt in seen.
        std::optional<QString> seen = QStringLiteral("<not called>");
        api->onSessionExpired = [&seen](const std::optional<QString>& sent) { seen = sent; };

        // The session token changes while the request is out (a renewal):
        // the callback names the one that went.
        runTask(api->persistToken(QStringLiteral("tok-1")));
        server->script("GET", QStringLiteral("/echo/x"), DevScript{.status = 401, .delay = 200ms, .times = 1});
        QCoro::Task<ApiResponse> pending = api->get(QStringLiteral("/echo/x"));
        // This runs the event loop until the server has the request, so tok-1 has certainly gone
        // out before tok-2 is stored. The 200 ms delay keeps the 401 back long enough for that
        // change.
        QTRY_COMPARE(server->requestsTo(QStringLiteral("/echo/x")).size(), 1);
        runTask(api->persistToken(QStringLiteral("tok-2")));
        QVERIFY_THROWS_EXCEPTION(ApiError, runTask(std::move(pending)));
        QCOMPARE(seen, std::optional<QString>(QStringLiteral("tok-1")));

        // A session named by the caller.
        server->script("GET", QStringLiteral("/echo/y"), DevScript{.status = 401});
        ApiRequestOptions named;
        // A bearer given in the options goes instead of the session token, so the callback must
        // name tok-old although tok-2 is still the one held.
        named.bearer = QStringLiteral("tok-old");
        QVERIFY_THROWS_EXCEPTION(ApiError, runTask(api->get(QStringLiteral("/echo/y"), named)));
        QCOMPARE(seen, std::optional<QString>(QStringLiteral("tok-old")));

        // No token, or another origin: nothing went.
        runTask(api->clearToken());
        QVERIFY_THROWS_EXCEPTION(ApiError, runTask(api->get(QStringLiteral("/echo/y"))));
        QCOMPARE(seen, std::nullopt);
        runTask(api->persistToken(QStringLiteral("tok-3")));
        DevServer other;
        QVERIFY(other.listen() != 0);
        other.script("GET", QStringLiteral("/z"), DevScript{.status = 401});
        // Resetting the marker matters here: seen is already nullopt from the previous step, so
        // without it the last check would pass even if the callback did not run.
        seen = QStringLiteral("<not called>");
        QVERIFY_THROWS_EXCEPTION(ApiError, runTask(api->get(other.baseUrl().toString() + QStringLiteral("/z"))));
        QCOMPARE(seen, std::nullopt);
    }

    // A request its caller stopped ends cancelled and never ends the
    // session, even where the back end answers 401; stopped before it starts,
    // it reads no token and sends nothing.
    void stoppedRequestNeverEndsTheSession_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("before sending") << "before";
        QTest::newRow("while the 401 is held") << "held";
        QTest::newRow("as the 401 is written") << "written";
        QTest::newRow("401 in, not yet handed over") << "in";
    }
    void stoppedRequestNeverEndsTheSession() {
        QFETCH(QString, when);
        const QString path = QStringLiteral("/echo/x");
        runTask(api->persistToken(QStringLiteral("tok-1")));
        // No limit on the number of uses is set, because the same 401 is needed again for the
        // unstopped request at the end of the test.
        server->script("GET", path,
                       DevScript{.status = 401, .detail = QStringLiteral("Token inválido"), .delay = 300ms});
        int expired = 0;
        api->onSessionExpired = [&expired](const std::optional<QString>&) { ++expired; };
        RequestStop stop;
        ApiRequestOptions options;
        // Copies of a RequestStop share one state. The options and the lambdas below each hold a
        // copy, and stopping through a lambda's copy cancels the request that carries this one.
        options.stop = stop;
        if (when == "before") stop.stop();
        // The signal comes when the request has arrived, while the 300 ms delay still holds the
        // answer back. The server is the context object, so the connection ends when cleanup
        // deletes it.
        if (when == "held") connect(server, &DevServer::requestReceived, server, [stop] { stop.stop(); });
        if (when == "written") connect(server, &DevServer::requestAnswered, server, [stop] { stop.stop(); });
        // The manager hears of a finished reply before the request resumes.
        if (when == "in") {
            connect(&api->http().network(), &QNetworkAccessManager::finished, server, [stop] { stop.stop(); });
        }
        const int readsBefore = store.reads;

        ApiError::Kind kind{};
        QCOMPARE(messageOf([&] { runTask(api->get(path, options)); }, nullptr, &kind),
                 QStringLiteral("A requisição foi cancelada."));
        QCOMPARE(kind, ApiError::Kind::Cancelled);
        QCOMPARE(expired, 0);
        QCOMPARE(server->requestsTo(path).size(), when == "before" ? 0 : 1);
        if (when == "before") QCOMPARE(store.reads, readsBefore);

        // The same answer to a request nobody stopped does end it.
        QVERIFY_THROWS_EXCEPTION(ApiError, runTask(api->get(path)));
        QCOMPARE(expired, 1);
    }

    // Production builds refuse plain http outright; development ones allow
    // it to this computer's loopback only. https must be corporate in both.
    void onlyTrustedBaseUrlsAreTalkedTo_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("loopbackHttp");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("loopback http, development") << "http://127.0.0.1:{plain}" << true << true;
        QTest::newRow("loopback http, production") << "http://127.0.0.1:{plain}" << false << false;
        QTest::newRow("other http host, development") << "http://tessuro.localhost:{plain}" << true << false;
        // Plain http needs the literal loopback address. The name localhost is refused even in
        // development, although it is the corporate domain set by init and normally resolves to
        // this computer.
        QTest::newRow("name for loopback, development") << "http://localhost:{plain}" << true << false;
        QTest::newRow("https outside the domain") << "https://127.0.0.1:{tls}" << false << false;
        QTest::newRow("https in the domain, production") << "https://localhost:{tls}" << false << true;
    }
    void onlyTrustedBaseUrlsAreTalkedTo() {
        QFETCH(QString, base);
        QFETCH(bool, loopbackHttp);
        QFETCH(bool, allowed);
        // The plain listener is already up from init; this adds one for TLS. Both ports are known
        // only now, which is why the rows carry {plain} and {tls} to be filled in below.
        QVERIFY(server->listenTls() != 0);
        base.replace(QStringLiteral("{plain}"), QString::number(server->baseUrl().port()));
        base.replace(QStringLiteral("{tls}"), QString::number(server->tlsBaseUrl().port()));
        UrlGuard::setAllowLoopbackHttp(loopbackHttp);
        ApiClientSettings settings;
        // With the test certificates trusted, an https row that fails can only have been refused
        // for its address and not for a bad certificate.
        settings.extraCaCertificates = DevServer::testCaCertificates();
        settings.timeouts.connect = 2s;
        // A separate store starts with a read count of zero, so the last check concerns this
        // client alone.
        MemorySecureStore secrets;
        ApiClient client(base, secrets, settings);
        client.setSessionToken(QStringLiteral("session-secret"));
        QCOMPARE(client.baseAllowed(), allowed);

        Json body = Json::object();
        body["accessToken"] = "ms-secret";
        if (allowed) {
            QCOMPARE(runTask(client.post(QStringLiteral("/echo/login"), body)).data["authorization"],
                     "Bearer session-secret");
            return;
        }
        try {
            runTask(client.post(QStringLiteral("/echo/login"), body));
            QFAIL("sent to an untrusted back end");
        } catch (const UntrustedBackendError& e) {
            QCOMPARE(e.message(), UntrustedBackendError::kMessage);
        }
        // An error alone would not be enough, as it could come after the body had gone out. The
        // empty list shows that neither listener received a request.
        QVERIFY(server->requests().isEmpty());
        QCOMPARE(secrets.reads, 0);  // the session token was not even read
    }

    void detailBecomesTheMessage_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("message");
        // The detail is used only when it is a string with something left after trimming. A
        // number, a list, a blank string or a body that is not JSON falls back to a sentence
        // naming the status.
        QTest::newRow("detail trimmed") << 400 << QByteArray(R"({"detail":"  Campo obrigatório. "})")
                                        << QByteArray("application/json") << "Campo obrigatório.";
        QTest::newRow("not json") << 500 << QByteArray("<html>oops</html>") << QByteArray("text/html")
                                  << "O servidor respondeu com o status 500.";
        QTest::newRow("detail is a number") << 500 << QByteArray(R"({"detail":42})")
                                            << QByteArray("application/json")
                                            << "O servidor respondeu com o status 500.";
        QTest::newRow("detail blank") << 500 << QByteArray(R"({"detail":"   "})")
                                      << QByteArray("application/json")
                                      << "O servidor respondeu com o status 500.";
        QTest::newRow("detail is a list") << 422 << QByteArray(R"({"detail":[{"msg":"x"}]})")
                                          << QByteArray("application/json")
                                          << "O servidor respondeu com o status 422.";
        QTest::newRow("404 names its code") << 404 << QByteArray() << QByteArray("text/plain")
                                            << "O servidor respondeu com o status 404.";
    }
    void detailBecomesTheMessage() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(QString, message);
        server->script("*", QStringLiteral("/echo/f"),
                       DevScript{.status = status, .rawBody = body, .contentType = type});
        int seenStatus = 0;
        ApiError::Kind kind{};
        QCOMPARE(messageOf([&] { call("/echo/f"); }, &seenStatus, &kind), message);
        QCOMPARE(seenStatus, status);
        QCOMPARE(kind, ApiError::Kind::BadResponse);
    }

    void transportFailures() {
        ApiError::Kind kind{};
        // Dropped connection.
        server->script("GET", QStringLiteral("/echo/drop"), DevScript{.drop = true});
        QVERIFY(!messageOf([&] { call("/echo/drop"); }, nullptr, &kind).isEmpty());
        QCOMPARE(kind, ApiError::Kind::Connection);

        // Slower than the receive limit.
        server->script("GET", QStringLiteral("/echo/slow"), DevScript{.delay = 1500ms});
        // The answer would come after 1500 ms, but the client gives up at the 400 ms set in init.
        QCOMPARE(messageOf([&] { call("/echo/slow"); }, nullptr, &kind),
                 QStringLiteral("O servidor demorou demais para responder. Tente novamente."));
        QCOMPARE(kind, ApiError::Kind::Timeout);

        // A caller may allow a longer wait on its own request.
        server->script("GET", QStringLiteral("/echo/slowish"), DevScript{.delay = 600ms});
        // 600 ms is over the client's 400 ms limit, so this request succeeds only because its own
        // 3000 ms replaces that limit.
        ApiRequestOptions patient;
        patient.receiveTimeout = 3000ms;
        QCOMPARE(runTask(api->get(QStringLiteral("/echo/slowish"), patient)).status, 200);

        // Nobody listening.
        const QString closed = QStringLiteral("http://127.0.0.1:1");
        ApiClient nowhere(closed, store);
        QCOMPARE(messageOf([&] { runTask(nowhere.get(QStringLiteral("/x"))); }, nullptr, &kind),
                 QStringLiteral("Não foi possível conectar ao servidor. Verifique sua conexão."));
        QCOMPARE(kind, ApiError::Kind::Connection);
    }

    void tlsWithTheTrustedTestCertificate() {
        DevServer tls;
        QVERIFY(tls.listenTls() != 0);
        tls.route("GET", QStringLiteral("/echo/*"), echo);

        ApiClientSettings trusting;
        trusting.extraCaCertificates = DevServer::testCaCertificates();
        QVERIFY(!trusting.extraCaCertificates.isEmpty());
        ApiClient secure(tls.tlsBaseUrl().toString(), store, trusting);
        runTask(secure.persistToken(QStringLiteral("tls-token")));
        QCOMPARE(runTask(secure.get(QStringLiteral("/echo/s"))).data["authorization"], "Bearer tls-token");

        // This client gets no extra certificates. The handshake with the test server fails, and
        // the caller sees that as an ordinary connection failure.
        ApiClient untrusting(tls.tlsBaseUrl().toString(), store);
        ApiError::Kind kind{};
        messageOf([&] { runTask(untrusting.get(QStringLiteral("/echo/s"))); }, nullptr, &kind);
        QCOMPARE(kind, ApiError::Kind::Connection);
    }

    // Reading a certificate loads the TLS back end: a client made at start,
    // copied into other settings and used over plain HTTP, never reads them.
    void extraCertificatesAreReadOnTheFirstTlsRequest() {
        DevServer tls;
        QVERIFY(tls.listenTls() != 0);
        tls.route("GET", QStringLiteral("/echo/*"), echo);
        int reads = 0;
        ApiClientSettings settings;
        settings.extraCaCertificates = CaCertificates::onFirstUse([&reads] {
            ++reads;
            return DevServer::testCaCertificates();
        });
        // The copy is made before anything has been read, and must share the later result: at the
        // end, listing the copy's certificates leaves the count at 1.
        const ApiClientSettings copied = settings;
        ApiClient plain(server->baseUrl().toString(), store, copied);
        ApiClient secure(tls.tlsBaseUrl().toString(), store, settings);
        runTask(plain.get(QStringLiteral("/echo/p")));
        QCOMPARE(reads, 0);

        runTask(secure.get(QStringLiteral("/echo/s")));
        runTask(secure.get(QStringLiteral("/echo/s")));
        QCOMPARE(reads, 1);
        QCOMPARE(copied.extraCaCertificates.list().size(), DevServer::testCaCertificates().size());
        QCOMPARE(reads, 1);
    }

    void secretsNeverReachTheLogOrTheErrorText() {
        runTask(api->persistToken(QStringLiteral("very-secret-jwt")));
        DevScript setCookie;
        setCookie.headers = {{"Set-Cookie", "sid=cookie-secret; Path=/"}};
        server->script("GET", QStringLiteral("/echo/c"), setCookie);
        server->script("POST", QStringLiteral("/echo/fail"), DevScript{.status = 500, .rawBody = "boom", .contentType = "text/plain"});

        // The checks below need log output to search, so logging is switched on for these
        // categories. Otherwise captured could stay empty.
        QLoggingCategory::setFilterRules(QStringLiteral("tessuro.*=true"));
        captured.clear();
        auto previous = qInstallMessageHandler(captureMessages);
        call("/echo/c");
        Json body = Json::object();
        body["password"] = "body-secret";
        const QString message = messageOf([&] { runTask(api->post(QStringLiteral("/echo/fail"), body)); });
        // The earlier handler goes back before the checks, so that messages from QVERIFY and later
        // tests are not swallowed into captured.
        qInstallMessageHandler(previous);

        QVERIFY(!captured.isEmpty());  // the calls are logged...
        const QString all = captured.join(u'\n') + message;
        // Bearer is in the list although it is no secret: finding it would show that an
        // Authorization header had been logged, even with its token masked.
        for (const char* secret : {"very-secret-jwt", "cookie-secret", "body-secret", "Bearer"})
            QVERIFY2(!all.contains(QLatin1String(secret)), secret);  // ...without their secrets
    }
};

QTEST_MAIN(TestApiClient)
#include "tst_api_client.moc"
