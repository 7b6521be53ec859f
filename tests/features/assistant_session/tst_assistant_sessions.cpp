/*
 * Checks that ending an assistant session leaves nothing behind: no open state, no stored token
 * and no cookie on the next request. Each session test runs once per assistant, through a small
 * common interface over the two repositories, against a local TLS server and an in-memory token
 * store. Two tests sign out while another step is still under way, one during the token write and
 * one during validation of a stored token. A third lets the server refuse the session with 401.
 * The last test is separate and checks how a user key is cut from an e-mail address.
 */
#include "core/http/url_guard.h"
#include "dev_server.h"
#include "features/assistant_session/assistant_client_setup.h"
#include "features/conversations/selka_repository.h"
#include "features/quendra/data/repository.h"
#include "platform/secure_store.h"
#include "support/async_test.h"

#include <QCoroTimer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString kAna = QStringLiteral("ana.souza@grupodornell.com.br");

// A store whose writes take a while and say when one is under way.
class SlowWriteStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        std::optional<QString> value;
        if (values.contains(key)) value = values.value(key);
        co_return value;
    }
    // The value goes in only after the delay. A remove() during that time therefore finds nothing
    // to delete, and the insert still follows, which is the overlap the sign-out test needs.
    QCoro::Task<void> write(QString key, QString value) override {
        writing = true;
        co_await QCoro::sleepFor(writeDelay);
        values.insert(key, value);
        writing = false;
    }
    QCoro::Task<void> remove(QString key) override {
        values.remove(key);
        co_return;
    }

    QHash<QString, QString> values;
    std::chrono::milliseconds writeDelay{0};
    bool writing = false;
};

// The limit of one keeps the 401 to a single answer, so it does not carry over to later requests.
DevScript refusedOnce() {
    DevScript refused;
    refused.status = 401;
    refused.detail = QStringLiteral("expirada");
    refused.times = 1;
    return refused;
}

// Both assistants' clients seen through the session they share.
class AssistantClient {
public:
    virtual ~AssistantClient() = default;
    virtual QCoro::Task<void> open(QString microsoftToken) = 0;
    virtual QCoro::Task<bool> restore() = 0;
    virtual QCoro::Task<void> forget() = 0;
    virtual bool isOpen() const = 0;
    // A request of the current session that the back end refuses with 401.
    virtual void refuseOnce(DevServer& server) = 0;
    virtual HttpClient& http() = 0;
};

class SelkaClient final : public AssistantClient {
public:
    SelkaClient(SecureStore& store, SelkaRepository::Settings settings) : repo(store, std::move(settings)) {}
    QCoro::Task<void> open(QString microsoftToken) override { return repo.primeSession(std::move(microsoftToken)); }
    QCoro::Task<bool> restore() override { return repo.tryRestoreSession(); }
    QCoro::Task<void> forget() override { return repo.forgetSession(); }
    bool isOpen() const override { return repo.hasSession(); }
    // sendMessage() deals with the 401 itself and reports it as an AppError, so the exception is
    // the sign that the refusal was seen.
    void refuseOnce(DevServer& server) override {
        server.script("POST", QStringLiteral("/selka/api/chat"), refusedOnce());
        QVERIFY_THROWS_EXCEPTION(AppError, runTask(repo.sendMessage(QStringLiteral("c1"), kAna, QStringLiteral("Oi"))));
    }
    HttpClient& http() override { return repo.http(); }

    SelkaRepository repo;
};

class QuendraClient final : public AssistantClient {
public:
    QuendraClient(SecureStore& store, QuendraRepository::Settings settings) : repo(store, std::move(settings)) {}
    QCoro::Task<void> open(QString microsoftToken) override {
        return repo.abrirSessao(MsTokens{std::move(microsoftToken), QStringLiteral("id-token"), std::nullopt});
    }
    QCoro::Task<bool> restore() override { return repo.tentarRestaurarSessao(); }
    QCoro::Task<void> forget() override { return repo.esquecerSessao(); }
    bool isOpen() const override { return repo.sessaoAberta(); }
    // Works in two steps, unlike the other client: enviar() returns the 401 as an ordinary answer,
    // and the session ends only once that answer is handed to tratou401(), which returns true if
    // it dealt with it.
    void refuseOnce(DevServer& server) override {
        server.script("GET", QStringLiteral("/quendra/api/chats/ana.souza"), refusedOnce());
        const QuendraRepository::Response answer = runTask(repo.enviar("GET", QStringLiteral("/api/chats/ana.souza")));
        QVERIFY(runTask(repo.tratou401(answer)));
    }
    HttpClient& http() override { return repo.http(); }

    QuendraRepository repo;
};

}  // namespace

class TestAssistantSessions : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    // Shared by all clients within a test, so a second client can find the token that the first
    // one stored.
    SlowWriteStore store;

    QString baseOf(const QString& assistant) const { return server->tlsBaseUrl().toString() + u'/' + assistant; }
    // Must match the key the repositories store under, for example "selka_jwt"; otherwise the
    // checks that a token is absent would pass for nothing.
    static QString keyOf(const QString& assistant) { return assistant + QStringLiteral("_jwt"); }

    // A template because the two Settings types are separate but have the same member names. The 5
    // s receive limit is far above the 300 ms delay scripted below, so a slow answer does not turn
    // into a timeout.
    template <typename Settings>
    Settings settingsFor(const QString& assistant) const {
        Settings s;
        s.baseUrl = baseOf(assistant);
        s.timeouts.connect = 3s;
        s.timeouts.receive = 5s;
        s.timeouts.send = 5s;
        s.extraCaCertificates = DevServer::testCaCertificates();
        return s;
    }

    // Any name other than "selka" gives the Quendra client, so a new assistant needs its own
    // branch here.
    std::unique_ptr<AssistantClient> makeClient(const QString& assistant) {
        if (assistant == QStringLiteral("selka"))
            return std::make_unique<SelkaClient>(store, settingsFor<SelkaRepository::Settings>(assistant));
        return std::make_unique<QuendraClient>(store, settingsFor<QuendraRepository::Settings>(assistant));
    }

    // The Cookie header the back end sees on the client's next request,
    // whether it comes from the default header or from the cookie jar.
    QByteArray nextCookie(AssistantClient& client, const QString& assistant) {
        const QString path = u'/' + assistant + QStringLiteral("/api/auth/validate-token");
        // Goes through the client's own HttpClient, since another one would have neither its
        // headers nor its jar. The answer is ignored; what counts is the request the server
        // recorded.
        runTask(client.http().send("POST", QUrl(server->tlsBaseUrl().toString() + path), ApiBody{},
                                   ApiRequestOptions{}));
        // Takes the last request because a test may already have called this path, as the
        // validation test does.
        return server->requestsTo(path).constLast().header("Cookie");
    }

private Q_SLOTS:
    // Runs once before the first init(), so the domain is set before any client is built.
    void initTestCase() { UrlGuard::setCorporateDomain(QStringLiteral("localhost")); }

    // Runs before every data row, so each starts with a fresh server, an empty store and no write
    // delay. The seeded entry links the Microsoft token "ms-ana" to the user the tests sign in as.
    void init() {
        server = std::make_unique<DevServer>();
        QVERIFY(server->listenTls() != 0);
        server->seed().msAccessTokens.insert(QStringLiteral("ms-ana"), kAna);
        store.values.clear();
        store.writeDelay = 0ms;
    }
    void cleanup() { server.reset(); }

    void bothAssistants_data() {
        QTest::addColumn<QString>("assistant");
        QTest::newRow("regulatory") << QStringLiteral("selka");
        QTest::newRow("documents") << QStringLiteral("quendra");
    }

    void forgetDuringTheTokenWriteLeavesNothing_data() { bothAssistants_data(); }
    void forgetDuringTheTokenWriteLeavesNothing() {
        QFETCH(QString, assistant);
        auto client = makeClient(assistant);
        store.writeDelay = 200ms;

        // A QCoro task starts running when it is called, so the login proceeds while the test goes
        // on to wait for the write.
        QCoro::Task<void> opening = client->open(QStringLiteral("ms-ana"));
        // Signing out earlier would test a different moment: the write has to be under way, with
        // its value not yet inserted.
        QTRY_VERIFY(store.writing);
        runTask(client->forget());
        // The login must run to its end before the checks, because the late insert happens in
        // there.
        runTask(std::move(opening));

        QVERIFY(!client->isOpen());
        QVERIFY(!store.values.contains(keyOf(assistant)));
        // Neither the header nor the cookie the login answer set goes out.
        QVERIFY(nextCookie(*client, assistant).isEmpty());
    }

    void forgetDuringTheValidationKeepsTheSessionClosed_data() { bothAssistants_data(); }
    void forgetDuringTheValidationKeepsTheSessionClosed() {
        QFETCH(QString, assistant);
        // The temporary client exists only for this statement. It leaves its token in the store,
        // as an earlier run of the program would.
        runTask(makeClient(assistant)->open(QStringLiteral("ms-ana")));
        QVERIFY(store.values.contains(keyOf(assistant)));

        // A new process validates the stored token; the sign-out comes first.
        auto client = makeClient(assistant);
        DevScript slow;
        slow.delay = 300ms;
        slow.times = 1;
        const QString validate = u'/' + assistant + QStringLiteral("/api/auth/validate-token");
        server->script("POST", validate, slow);
        QCoro::Task<bool> restoring = client->restore();
        // Once the request has reached the server, its answer is held back for 300 ms, which
        // leaves time for the sign-out to come first.
        QTRY_COMPARE(server->requestsTo(validate).size(), 1);
        runTask(client->forget());

        // The restore must report failure, although it began with a stored token and its request
        // was already sent.
        QVERIFY(!runTask(std::move(restoring)));
        QVERIFY(!client->isOpen());
        QVERIFY(!store.values.contains(keyOf(assistant)));
        QVERIFY(nextCookie(*client, assistant).isEmpty());
    }

    void aRefusedSessionSendsNoCookieAfterwards_data() { bothAssistants_data(); }
    void aRefusedSessionSendsNoCookieAfterwards() {
        QFETCH(QString, assistant);
        auto client = makeClient(assistant);
        runTask(client->open(QStringLiteral("ms-ana")));
        // Shows that a cookie is sent while the session is open; without this the empty result
        // further down would prove nothing.
        QVERIFY(nextCookie(*client, assistant).contains("session_token="));

        client->refuseOnce(*server);
        // A failed QVERIFY inside refuseOnce() returns only from that helper, so the test has to
        // stop itself here.
        if (QTest::currentTestFailed()) return;

        QVERIFY(!client->isOpen());
        QVERIFY(!store.values.contains(keyOf(assistant)));
        // The cookie the back end set at login is as gone as the header.
        QVERIFY(nextCookie(*client, assistant).isEmpty());
        // With the token gone from the store, a later restore has nothing to reopen the session
        // with.
        QVERIFY(!runTask(client->restore()));
    }

    void userKeyIsTheLocalPart_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("key");
        QTest::newRow("e-mail") << kAna << QStringLiteral("ana.souza");
        // The cut is at the first at sign, so "a@b@c" gives "a" and not "a@b". Without one the
        // whole text is the key, and a leading one gives an empty key.
        QTest::newRow("first at sign") << QStringLiteral("a@b@c") << QStringLiteral("a");
        QTest::newRow("no at sign") << QStringLiteral("semarroba") << QStringLiteral("semarroba");
        QTest::newRow("at sign first") << QStringLiteral("@grupodornell.com.br") << QString();
    }
    void userKeyIsTheLocalPart() {
        QFETCH(QString, email);
        QFETCH(QString, key);
        QCOMPARE(assistantUserKey(email), key);
    }
};

// Starts a QCoreApplication without a GUI, which provides the event loop the coroutines, timers
// and network calls depend on.
QTEST_GUILESS_MAIN(TestAssistantSessions)
#include "tst_assistant_sessions.moc"
