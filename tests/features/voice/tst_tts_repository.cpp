/*
 * Drives the text-to-speech repository through a real ApiClient against a DevServer started afresh
 * for each test. init() seeds a session and then builds the client with the same token, so a call
 * goes from sintetizar() over HTTP to the server and comes back through runTask() or failureOf().
 * Tests change the answer by scripting the POST to kPath, by emptying the seeded sessions or by
 * rebuilding the client on another base address. They check the request sent, the bytes returned,
 * and the message and status a failed call carries.
 */
#include "core/http/api_client.h"
#include "core/http/url_guard.h"
#include "dev_server.h"
#include "features/voice/tts_repository.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/fakes.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString kAna = QStringLiteral("ana.souza@grupodornell.com.br");
const QString kPath = QStringLiteral("/api/voz/tts");

}  // namespace

class TestTtsRepository : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    MemorySecureStore store;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<TtsRepository> tts;

    void makeClient(const QString& base) {
        ApiClientSettings settings;
        settings.timeouts.connect = 2s;
        // The receive limit must stay below the 1500 ms delay scripted in timeOutHasNoCode(), or
        // that call would succeed instead of timing out.
        settings.timeouts.receive = 1s;
        api = std::make_unique<ApiClient>(base, store, settings);
        api->setSessionToken(QStringLiteral("sessao-ana"));
        tts = std::make_unique<TtsRepository>(*api);
    }

private Q_SLOTS:
    void initTestCase() {
        // These guard settings are static, so setting them once covers every client built later,
        // including those on the dev server's local address.
        UrlGuard::setCorporateDomain(QStringLiteral("localhost"));
        UrlGuard::setAllowLoopbackHttp(true);
    }

    void init() {
        server = std::make_unique<DevServer>();
        // The server has to listen before baseUrl() is read below; a zero result fails init(), and
        // Qt Test then skips the test function.
        QVERIFY(server->listen() != 0);
        server->seed().sessions.insert(QStringLiteral("sessao-ana"), kAna);
        makeClient(server->baseUrl().toString());
    }
    void cleanup() {
        // Teardown runs against the order of construction: the repository was built on *api, and
        // the client talks to the server.
        tts.reset();
        api.reset();
        server.reset();
    }

    void speaksTheTextAsAudioBytes() {
        const QByteArray audio = runTask(tts->sintetizar(QStringLiteral("Olá, Ana! Sua solicitação foi aberta.")));
        // A WAV file starts with "RIFF", then a four-byte size, then "WAVE" at offset 8; the size
        // is not checked.
        QVERIFY(audio.startsWith("RIFF"));
        QCOMPARE(audio.mid(8, 4), QByteArray("WAVE"));

        const QList<DevRequest> sent = server->requestsTo(kPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].method, QByteArray("POST"));
        QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer sessao-ana"));
        QCOMPARE(sent[0].header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(sent[0].body, QByteArray(R"({"texto":"Olá, Ana! Sua solicitação foi aberta."})"));
    }

    // The bytes are handed over as they came, whatever their format.
    void bytesComeBackUntouched_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        // The explicit length of 14 keeps the zero bytes; without it the array would end at the
        // first one, after four bytes.
        QTest::newRow("mp3") << QByteArray("ID3\x04\x00\x00\x00\x00\x00\x00\xff\xfb\x90\x00", 14) << QByteArray("audio/mpeg");
        QTest::newRow("json-looking bytes stay bytes") << QByteArray(R"({"detail":"x"})") << QByteArray("application/json");
        // An empty body with status 200 counts as success and yields an empty array, not a
        // failure.
        QTest::newRow("no body") << QByteArray() << QByteArray("audio/wav");
    }
    void bytesComeBackUntouched() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        DevScript s;
        s.status = 200;
        s.rawBody = body;
        s.contentType = type;
        server->script("POST", kPath, s);
        QCOMPARE(runTask(tts->sintetizar(QStringLiteral("oi"))), body);
    }

    void failures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("message");
        QTest::newRow("not configured") << 503 << false << "A voz não está configurada neste servidor.";
        QTest::newRow("server error") << 500 << false << "Não consegui gerar o áudio da resposta (código 500).";
        QTest::newRow("unknown call") << 404 << false << "Não consegui gerar o áudio da resposta (código 404).";
        QTest::newRow("session gone") << 401 << false << "Não consegui gerar o áudio da resposta (código 401).";
        // With the connection dropped there is no HTTP status, so the failure reports 0 and its
        // text leaves out the code.
        QTest::newRow("no answer at all") << 0 << true << "Não consegui gerar o áudio da resposta.";
    }
    void failures() {
        QFETCH(int, status);
        QFETCH(bool, drop);
        QFETCH(QString, message);
        DevScript s;
        s.status = status;
        s.drop = drop;
        // The server's own sentence never replaces these texts.
        s.detail = QStringLiteral("TTS provider offline");
        server->script("POST", kPath, s);
        const auto failure = failureOf<AppError>(tts->sintetizar(QStringLiteral("oi")));
        QVERIFY(failure);
        QCOMPARE(failure->message(), message);
        QCOMPARE(failure->status(), status);
    }

    void timeOutHasNoCode() {
        server->script("POST", kPath, DevScript{.delay = 1500ms, .times = 1});
        const auto failure = failureOf<AppError>(tts->sintetizar(QStringLiteral("oi")));
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("Não consegui gerar o áudio da resposta."));
    }

    // A 401 still ends the session first, like every call to the back end.
    void unauthorisedEndsTheSession() {
        // The outer optional tells whether the callback ran, the inner one holds the token it was
        // given; a single optional could not tell "not called" from "called without a token".
        std::optional<std::optional<QString>> expiredWith;
        api->onSessionExpired = [&](const std::optional<QString>& sent) { expiredWith = sent; };
        // The client keeps its token while the server forgets it, so the real session check
        // answers 401 without a script.
        server->seed().sessions.clear();
        const auto failure = failureOf<AppError>(tts->sintetizar(QStringLiteral("oi")));
        QVERIFY(failure);
        QCOMPARE(failure->status(), 401);
        QVERIFY(expiredWith);
        QCOMPARE(*expiredWith, std::optional<QString>(QStringLiteral("sessao-ana")));
    }

    // Failures that are not the HTTP call's pass unchanged.
    void untrustedBaseFailsUnchanged() {
        makeClient(QStringLiteral("https://api.evil.example"));
        const auto failure = failureOf<AppError>(tts->sintetizar(QStringLiteral("oi")));
        QVERIFY(failure);
        QCOMPARE(failure->message(), UntrustedBackendError::kMessage);
        QVERIFY(server->requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTtsRepository)
#include "tst_tts_repository.moc"
