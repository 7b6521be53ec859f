/*
 * Exercises the repository's session handling against a local TLS server and checks both ends:
 * what the repository reports and stores, and which requests the server recorded. A login trades
 * the Microsoft tokens for a session token, which is kept in the secure store and travels as a
 * cookie on later requests; restoring validates the stored token, and forgetting drops it from
 * store and cookie alike. init gives each test a new server, an emptied store and a new
 * repository, so the first login in a test yields quendra-sessao-1 and the second
 * quendra-sessao-2. Several tests let a slow reply overlap a forget or another login, and there
 * the order of the calls is the thing being tested.
 */
#include "core/http/url_guard.h"
#include "dev_server.h"
#include "features/quendra/data/repository.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/fakes.h"

#include <QtTest>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString kAna = QStringLiteral("ana.souza@grupodornell.com.br");
const QString kBruno = QStringLiteral("bruno.lima@grupodornell.com.br");
const QString kLogin = QStringLiteral("/quendra/api/auth/login");
const QString kValidate = QStringLiteral("/quendra/api/auth/validate-token");

// The id token has a default because many tests need just some valid one; those about its content
// or absence pass their own.
MsTokens tokensOf(const QString& access, std::optional<QString> id = QStringLiteral("id-token")) {
    return MsTokens{access, std::move(id), std::nullopt};
}

}  // namespace

class TestRepository : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    // Declared before repo, so it is destroyed after the repository built on it. Tests imitate a
    // restart by building a second repository on this same store.
    MemorySecureStore store;
    std::unique_ptr<QuendraRepository> repo;

    QString quendraBase() const { return server->tlsBaseUrl().toString() + QStringLiteral("/quendra"); }

    std::unique_ptr<QuendraRepository> makeRepo(const QString& base) {
        QuendraRepository::Settings s;
        s.baseUrl = base;
        s.timeouts.connect = 3s;
        s.timeouts.receive = 5s;
        s.timeouts.send = 5s;
        // The local server's certificate is issued for tests, so its authority has to be added or
        // the TLS handshake would fail.
        s.extraCaCertificates = DevServer::testCaCertificates();
        return std::make_unique<QuendraRepository>(store, s);
    }
    QByteArray lastCookie(const QString& path) const {
        const QList<DevRequest> sent = server->requestsTo(path);
        // The marker keeps "no request was made" apart from "a request without a cookie". With an
        // empty result for both, the isEmpty checks could pass although nothing was sent.
        return sent.isEmpty() ? QByteArray("<not sent>") : sent.constLast().header("Cookie");
    }
    QString storedToken() const { return store.values.value(QStringLiteral("quendra_jwt")); }

private Q_SLOTS:
    void initTestCase() { UrlGuard::setCorporateDomain(QStringLiteral("localhost")); }

    void init() {
        server = std::make_unique<DevServer>();
        QVERIFY(server->listenTls() != 0);
        // The plain listener serves the "http" row further down, where a request sent by mistake
        // must have somewhere to arrive and be recorded.
        QVERIFY(server->listen() != 0);
        server->seed().msAccessTokens.insert(QStringLiteral("ms-ana"), kAna);
        server->seed().msAccessTokens.insert(QStringLiteral("ms-bruno"), kBruno);
        // The store is a member and outlives a single test, so a token left by the previous one
        // has to go before the repository is built.
        store.values.clear();
        repo = makeRepo(quendraBase());
    }
    void cleanup() {
        // The client goes first, so it is never left holding connections to a server that no
        // longer exists.
        repo.reset();
        server.reset();
    }

    void sessionOpensAndTravelsAsCookie() {
        QVERIFY(repo->configurado());
        runTask(repo->abrirSessao(tokensOf(QStringLiteral("ms-ana"), QStringLiteral("id-ana"))));
        QVERIFY(repo->sessaoAberta());
        QCOMPARE(storedToken(), QStringLiteral("quendra-sessao-1"));

        const DevRequest login = server->requestsTo(kLogin).constLast();
        QCOMPARE(QString::fromUtf8(login.body), QStringLiteral(R"({"idToken":"id-ana","accessToken":"ms-ana"})"));
        QCOMPARE(login.header("Content-Type"), QByteArray("application/json"));
        // The login carries no session cookie; the tokens in the body are the whole proof of
        // identity.
        QVERIFY(login.header("Cookie").isEmpty());

        // A new process validates the stored token once, sending it as the cookie.
        auto restarted = makeRepo(quendraBase());
        // A stored token alone does not count as an open session; it has to be validated first.
        QVERIFY(!restarted->sessaoAberta());
        QVERIFY(runTask(restarted->tentarRestaurarSessao()));
        QCOMPARE(lastCookie(kValidate), QByteArray("session_token=quendra-sessao-1"));
        QVERIFY(server->requestsTo(kValidate).constLast().body.isEmpty());
        server->clearRequests();
        // Once validated, a further restore answers true from memory, hence no request after the
        // clear.
        QVERIFY(runTask(restarted->tentarRestaurarSessao()));
        QVERIFY(server->requests().isEmpty());
    }

    void forgetSessionLeavesNothingForTheNextUser() {
        runTask(repo->abrirSessao(tokensOf(QStringLiteral("ms-ana"))));
        runTask(repo->esquecerSessao());

        QVERIFY(!repo->sessaoAberta());
        QVERIFY(!store.values.contains(QStringLiteral("quendra_jwt")));
        server->clearRequests();
        // With the stored token gone there is nothing to validate, so the restore gives false
        // without contacting the server.
        QVERIFY(!runTask(repo->tentarRestaurarSessao()));
        QVERIFY(server->requests().isEmpty());

        // Neither the old Cookie header nor the cookie the back end set survives.
        runTask(repo->abrirSessao(tokensOf(QStringLiteral("ms-bruno"))));
        QVERIFY(server->requestsTo(kLogin).constLast().header("Cookie").isEmpty());
        const ApiResponse after = runTask(repo->enviar("POST", QStringLiteral("/api/auth/validate-token")));
        QCOMPARE(after.status, 200);
        const QByteArray cookie = lastCookie(kValidate);
        // The check looks for the token inside the header instead of comparing the whole header:
        // the new token has to be there and the old one must not appear anywhere in it.
        QVERIFY(cookie.contains("session_token=quendra-sessao-2"));
        QVERIFY(!cookie.contains("quendra-sessao-1"));
    }

    void forgetWinsOverAnOpeningUnderWay() {
        DevScript slow;
        slow.delay = 300ms;
        // Only the first login is slowed down; the second one, for the other user, gets its answer
        // without the delay.
        slow.times = 1;
        server->script("POST", kLogin, slow);

        // A QCoro task starts running when it is called, so the login is already under way when
        // the forget below is issued.
        QCoro::Task<void> opening = repo->abrirSessao(tokensOf(QStringLiteral("ms-ana")));
        runTask(repo->esquecerSessao());
        // The overtaken login ends without an exception, yet its token must be neither stored nor
        // used as a cookie.
        runTask(std::move(opening));

        QVERIFY(!repo->sessaoAberta());
        QVERIFY(!store.values.contains(QStringLiteral("quendra_jwt")));
        runTask(repo->abrirSessao(tokensOf(QStringLiteral("ms-bruno"))));
        QVERIFY(server->requestsTo(kLogin).constLast().header("Cookie").isEmpty());
    }

    void a401ForgetsTheSession() {
        runTask(repo->abrirSessao(tokensOf(QStringLiteral("ms-ana"))));
        const QuendraRepository::Response ok = runTask(repo->enviar("POST", QStringLiteral("/api/auth/validate-token")));
        // tratou401 reports whether the response was a 401. For a 200 it gives false and leaves
        // the session open.
        QVERIFY(!runTask(repo->tratou401(ok)));
        QVERIFY(repo->sessaoAberta());

        server->script("POST", kValidate, DevScript::answer(401, R"({"detail":"expirada"})"));
        const QuendraRepository::Response refused =
            runTask(repo->enviar("POST", QStringLiteral("/api/auth/validate-token")));
        // The response remembers which token its request carried, which makes it possible to tell
        // a refusal of the current session from one of an earlier session.
        QCOMPARE(refused.sessionSent, std::optional<QString>(QStringLiteral("quendra-sessao-1")));
        QVERIFY(runTask(repo->tratou401(refused)));
        QVERIFY(!repo->sessaoAberta());
        QVERIFY(!store.values.contains(QStringLiteral("quendra_jwt")));
        // Without the clear the next request could still meet the scripted 401 instead of the
        // server's own answer.
        server->clearScripts();
        runTask(repo->enviar("POST", QStringLiteral("/api/auth/validate-token")));
        QVERIFY(lastCookie(kValidate).isEmpty());
    }

    void aLate401NeverEndsTheSessionOpenedAfterIt() {
        runTask(repo->abrirSessao(tokensOf(QStringLiteral("ms-ana"))));
        DevScript late = DevScript::answer(401, R"({"detail":"expirada"})");
        late.delay = 300ms;
        late.times = 1;
        server->script("POST", kValidate, late);
        QCoro::Task<QuendraRepository::Response> old = repo->enviar("POST", QStringLiteral("/api/auth/validate-token"));
        // Waits until the server holds the first request, so it surely left with the first token
        // before that session is forgotten.
        QTRY_COMPARE(server->requestsTo(kValidate).size(), 1);

        // Meanwhile the session is forgotten and another one opens.
        runTask(repo->esquecerSessao());
        runTask(repo->abrirSessao(tokensOf(QStringLiteral("ms-bruno"))));
        QCOMPARE(storedToken(), QStringLiteral("quendra-sessao-2"));

        const QuendraRepository::Response refused = runTask(std::move(old));
        QCOMPARE(refused.status, 401);
        // The late 401 is still reported as handled, but it answers the first token while the
        // second is current, so store, state and cookie stay with the second.
        QVERIFY(runTask(repo->tratou401(refused)));
        QVERIFY(repo->sessaoAberta());
        QCOMPARE(storedToken(), QStringLiteral("quendra-sessao-2"));
        runTask(repo->enviar("POST", QStringLiteral("/api/auth/validate-token")));
        QVERIFY(lastCookie(kValidate).contains("quendra-sessao-2"));
    }

    void loginStatusesAreMapped_data() {
        QTest::addColumn<int>("status");  // 0: the stand-in's own answer
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("erro");    // empty: the session opens
        QTest::addColumn<QString>("mensagem");  // or the stored token
        const QByteArray json = "application/json";
        const QString refused = QStringLiteral("O Quendra recusou o login.");
        const QString noSession = QStringLiteral("O Quendra não devolveu a sessão.");
        // A session opens on status 200 with a JSON object holding a non-empty token. A number is
        // accepted as text, so 12345 is stored as "12345"; a list or plain text gives sem_sessao.
        QTest::newRow("200 token") << 200 << QByteArray(R"({"token":"t-1"})") << json << QString() << QStringLiteral("t-1");
        QTest::newRow("200 numeric token") << 200 << QByteArray(R"({"token":12345})") << json << QString()
                                           << QStringLiteral("12345");
        QTest::newRow("200 no token") << 200 << QByteArray(R"({"ok":true})") << json << "sem_sessao" << noSession;
        QTest::newRow("200 empty token") << 200 << QByteArray(R"({"token":""})") << json << "sem_sessao" << noSession;
        QTest::newRow("200 list") << 200 << QByteArray(R"([{"token":"t-1"}])") << json << "sem_sessao" << noSession;
        QTest::newRow("200 text") << 200 << QByteArray("t-1") << QByteArray("text/plain") << "sem_sessao" << noSession;
        // Success means exactly 200: a 201 is refused even though its body holds a token.
        QTest::newRow("201 token") << 201 << QByteArray(R"({"token":"t-1"})") << json << "login_recusado" << refused;
        QTest::newRow("unknown Microsoft token") << 0 << QByteArray() << json << "login_recusado"
                                                 << QStringLiteral("Token Microsoft inválido ou expirado.");
        // The message comes from detail if that is non-blank text, or from detail.mensagem if it
        // is an object. A numeric mensagem of 7 becomes "7", but a numeric detail of 42 gives the
        // general sentence.
        QTest::newRow("403 text detail") << 403 << QByteArray(R"({"detail":"Acesso negado."})") << json
                                         << "login_recusado" << QStringLiteral("Acesso negado.");
        QTest::newRow("422 detail without mensagem") << 422 << QByteArray(R"({"detail":{"erro":"x"}})") << json
                                                     << "login_recusado" << refused;
        QTest::newRow("400 numeric mensagem") << 400 << QByteArray(R"({"detail":{"mensagem":7}})") << json
                                              << "login_recusado" << QStringLiteral("7");
        QTest::newRow("400 blank detail") << 400 << QByteArray(R"({"detail":"  "})") << json << "login_recusado" << refused;
        QTest::newRow("500 numeric detail") << 500 << QByteArray(R"({"detail":42})") << json << "login_recusado" << refused;
        QTest::newRow("502 not JSON") << 502 << QByteArray("Bad Gateway") << QByteArray("text/html") << "login_recusado"
                                      << refused;
    }
    void loginStatusesAreMapped() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(QString, erro);
        QFETCH(QString, mensagem);
        if (status) server->script("POST", kLogin, DevScript::answer(status, body, type));
        // Status 0 leaves the login unscripted, so the server itself has to refuse, which takes a
        // token it was not seeded with.
        const QString access = status ? QStringLiteral("ms-ana") : QStringLiteral("ms-desconhecido");
        // An earlier token is planted so the test can see it replaced by a successful login and
        // left untouched by a refused one.
        store.values.insert(QStringLiteral("quendra_jwt"), QStringLiteral("anterior"));

        if (erro.isEmpty()) {
            runTask(repo->abrirSessao(tokensOf(access)));
            QVERIFY(repo->sessaoAberta());
            QCOMPARE(storedToken(), mensagem);
            return;
        }
        const Caught<FalhaQuendra> failure = failureOf<FalhaQuendra>(repo->abrirSessao(tokensOf(access)));
        QVERIFY(failure);
        QCOMPARE(failure->erro(), erro);
        QCOMPARE(failure->mensagem(), mensagem);
        // A refused login leaves the earlier state as it was.
        QVERIFY(!repo->sessaoAberta());
        QCOMPARE(storedToken(), QStringLiteral("anterior"));
        runTask(repo->enviar("POST", QStringLiteral("/api/auth/validate-token")));
        // The planted token was never loaded by this repository, so a failed login must not turn
        // it into a cookie either.
        QVERIFY(lastCookie(kValidate).isEmpty());
    }

    void loginTransportFailurePropagates() {
        DevScript drop;
        drop.drop = true;  // until cleared: the client's one resend is dropped as well
        server->script("POST", kLogin, drop);
        try {
            runTask(repo->abrirSessao(tokensOf(QStringLiteral("ms-ana"))));
            QFAIL("no failure");
        } catch (const ApiError& e) {
            // A lost connection keeps its own error type. It is not turned into a FalhaQuendra, so
            // callers can tell "no answer" from "refused".
            QCOMPARE(e.kind(), ApiError::Kind::Connection);
        }
        QVERIFY(!repo->sessaoAberta());
    }

    void missingIdTokenSendsNothing_data() {
        QTest::addColumn<std::optional<QString>>("idToken");
        QTest::newRow("none") << std::optional<QString>();
        // The optional is filled but its text is empty. It has to be treated like a missing id
        // token, so testing has_value() alone would not be enough.
        QTest::newRow("empty") << std::optional<QString>(QString());
    }
    void missingIdTokenSendsNothing() {
        QFETCH(std::optional<QString>, idToken);
        const Caught<FalhaQuendra> failure =
            failureOf<FalhaQuendra>(repo->abrirSessao(tokensOf(QStringLiteral("ms-ana"), idToken)));
        QVERIFY(failure);
        QCOMPARE(failure->erro(), QStringLiteral("sem_id_token"));
        QCOMPARE(failure->mensagem(), QStringLiteral("O login Microsoft não devolveu o idToken, exigido pelo Quendra. "
                                                  "Entre novamente no Tessuro."));
        // The check comes before any traffic, so the access token is not sent when the login could
        // not succeed anyway.
        QVERIFY(server->requests().isEmpty());
    }

    void restoreValidatesTheStoredToken_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("status");  // scripted validation answer; 0: the stand-in's, -1: dropped
        QTest::addColumn<bool>("usable");
        QTest::addColumn<int>("validations");
        QTest::newRow("nothing stored") << false << QString() << 0 << false << 0;
        // An empty stored token is treated as no token: the restore gives false and makes no
        // validation request.
        QTest::newRow("empty token") << true << QString() << 0 << false << 0;
        QTest::newRow("live token") << true << QStringLiteral("quendra-sessao-1") << 0 << true << 1;
        QTest::newRow("unknown token") << true << QStringLiteral("vencido") << 0 << false << 1;
        QTest::newRow("204 is not 200") << true << QStringLiteral("quendra-sessao-1") << 204 << false << 1;
        // Qt resends a request whose connection dropped, so "some" (-1) of them.
        QTest::newRow("connection lost") << true << QStringLiteral("quendra-sessao-1") << -1 << false << -1;
    }
    void restoreValidatesTheStoredToken() {
        QFETCH(bool, stored);
        QFETCH(QString, token);
        QFETCH(int, status);
        QFETCH(bool, usable);
        QFETCH(int, validations);
        // Seeding the session makes the server accept this token without a login, so the rows for
        // a live token need no prior sign-in.
        server->seed().assistants.quendra.sessions.insert(QStringLiteral("quendra-sessao-1"), kAna);
        if (stored) store.values.insert(QStringLiteral("quendra_jwt"), token);
        if (status > 0) {
            server->script("POST", kValidate, DevScript::answer(status, {}, {}));
        } else if (status < 0) {
            DevScript drop;
            drop.drop = true;
            server->script("POST", kValidate, drop);
        }

        QCOMPARE(runTask(repo->tentarRestaurarSessao()), usable);
        QCOMPARE(repo->sessaoAberta(), usable);
        const QList<DevRequest> sent = server->requestsTo(kValidate);
        if (validations >= 0) QCOMPARE(sent.size(), validations);
        else QVERIFY(!sent.isEmpty());
        // The totals match, so the restore made validation requests and nothing else; in
        // particular it did not fall back to a login.
        QCOMPARE(server->requests().size(), sent.size());
        if (validations) QCOMPARE(sent.constLast().header("Cookie"), "session_token=" + token.toUtf8());
        // The restore does not delete the token when validation fails, so a lost connection does
        // not cost the user the saved session.
        QCOMPARE(store.values.contains(QStringLiteral("quendra_jwt")), stored);

        // Refused or not, the stored token stays the cookie until a login or a forget.
        if (validations && !usable) {
            server->clearScripts();
            runTask(repo->enviar("POST", QStringLiteral("/api/auth/validate-token")));
            QCOMPARE(lastCookie(kValidate), "session_token=" + token.toUtf8());
        }
    }

    void untrustedBackendGetsNoRequest_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("configured");
        // {plain} and {tls} are filled in by the test, because the ports are known only once the
        // server listens.
        QTest::newRow("http") << QStringLiteral("http://localhost:{plain}/quendra") << true;
        QTest::newRow("host outside the domain") << QStringLiteral("https://127.0.0.1:{tls}/quendra") << true;
        // The name ends in the same letters as the domain but is not a subdomain of it, so a bare
        // suffix comparison would wrongly accept it.
        QTest::newRow("look-alike host") << QStringLiteral("https://badlocalhost/quendra") << true;
        // A base of blanks counts as not configured, while the other rows are configured but
        // refused as destinations.
        QTest::newRow("blanks only") << QStringLiteral("   ") << false;
    }
    void untrustedBackendGetsNoRequest() {
        QFETCH(QString, base);
        QFETCH(bool, configured);
        base.replace(QStringLiteral("{plain}"), QString::number(server->baseUrl().port()));
        base.replace(QStringLiteral("{tls}"), QString::number(server->tlsBaseUrl().port()));
        repo = makeRepo(base);
        store.values.insert(QStringLiteral("quendra_jwt"), QStringLiteral("quendra-sessao-1"));
        QCOMPARE(repo->configurado(), configured);

        const QString untrusted = QStringLiteral("destino_nao_confiavel");
        const Caught<FalhaQuendra> refused = failureOf<FalhaQuendra>(repo->abrirSessao(tokensOf(QStringLiteral("ms-ana"))));
        QVERIFY(refused);
        QCOMPARE(refused->erro(), untrusted);
        QCOMPARE(refused->mensagem(), QStringLiteral("Backend do Quendra fora do domínio corporativo."));
        // Reset after the login attempt, so the count below covers the restore alone.
        store.reads = 0;
        // Opening a session fails the same way in all rows, but restoring differs: a refused
        // destination throws, whereas a missing configuration quietly gives false.
        if (configured) {
            const Caught<FalhaQuendra> restore = failureOf<FalhaQuendra>(repo->tentarRestaurarSessao());
            QVERIFY(restore);
            QCOMPARE(restore->erro(), untrusted);
        } else {
            QVERIFY(!runTask(repo->tentarRestaurarSessao()));
        }
        // Refused before the stored token is even read.
        QCOMPARE(store.reads, 0);
        QVERIFY(server->requests().isEmpty());
    }

    void garantirSessaoSignsInOnlyWhenNeeded() {
        int asked = 0;
        std::optional<MsTokens> given;
        // The lambda is a named local because a coroutine lambda reaches its captures through the
        // lambda object, which must live until the task is done. asked counts how often a sign-in
        // was requested.
        auto source = [&]() -> QCoro::Task<std::optional<MsTokens>> {
            ++asked;
            co_return given;
        };

        // given is still empty, which stands for a cancelled sign-in. It becomes a failure with
        // its own code, and no login request is sent.
        const Caught<FalhaQuendra> cancelled = failureOf<FalhaQuendra>(repo->garantirSessao(source));
        QVERIFY(cancelled);
        QCOMPARE(cancelled->erro(), QStringLiteral("login_cancelado"));
        QCOMPARE(cancelled->mensagem(), QStringLiteral("Login Microsoft cancelado."));
        QCOMPARE(asked, 1);
        QVERIFY(server->requestsTo(kLogin).isEmpty());

        given = tokensOf(QStringLiteral("ms-ana"));
        runTask(repo->garantirSessao(source));
        QCOMPARE(asked, 2);
        QVERIFY(repo->sessaoAberta());

        auto restarted = makeRepo(quendraBase());
        // The new repository finds the stored token valid, so the sign-in source is not consulted
        // and asked stays at 2.
        runTask(restarted->garantirSessao(source));
        QCOMPARE(asked, 2);
        QVERIFY(restarted->sessaoAberta());
    }
};

// The class is defined in this .cpp file, so its generated meta-object code is included right
// after the main macro.
QTEST_GUILESS_MAIN(TestRepository)
#include "tst_repository.moc"
