#include "core/http/url_guard.h"
#include "dev_server.h"
#include "features/conversations/selka_repository.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/fakes.h"

#include <QtTest>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

const QString kAna = QStringLiteral("ana.souza@grupodornell.com.br");
const QString kBruno = QStringLiteral("bruno.lima@grupodornell.com.br");
// The repository's own messages, compared whole. Failures the server explains carry its text
// instead, as chatFailures() shows.
const QString kUntrusted = QStringLiteral("Backend do Selka não confiável (fora do domínio corporativo).");
const QString kNoSession = QStringLiteral("O SelkaAR não devolveu a sessão.");
const QString kExpired = QStringLiteral("Sessão do Selka expirada — envie a mensagem novamente para reautenticar.");

// Bodies are compared as text, so the order of the JSON keys and the absence of spaces are part of
// what is checked.
QString dumpOf(const QByteArray& body) { return QString::fromUtf8(body); }

}  // namespace

// The same object runs all the tests. The secure store outlives each repository, which lets a test
// build a second one on the same store, as after a restart of the program.
class TestSelkaRepository : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    MemorySecureStore store;
    std::unique_ptr<SelkaRepository> repo;

    QString selkaBase() const { return server->tlsBaseUrl().toString() + QStringLiteral("/selka"); }

    SelkaRepository::Settings settingsFor(const QString& base) const {
        SelkaRepository::Settings s;
        s.baseUrl = base;
        s.timeouts.connect = 3s;
        s.timeouts.receive = 5s;
        s.timeouts.send = 5s;
        // Much shorter than the receive time-out, so a test can make the decomposition too slow
        // without slowing down the chat request itself.
        s.decomposeTimeout = 300ms;
        s.extraCaCertificates = DevServer::testCaCertificates();
        return s;
    }
    // Each repository made here starts without an open session but shares the same secure store,
    // so it can find a token that another one saved.
    std::unique_ptr<SelkaRepository> makeRepo(const QString& base) {
        return std::make_unique<SelkaRepository>(store, settingsFor(base));
    }
    // Gives the Cookie header of the last request to a path. If there was none it returns a
    // marker, so that a request never sent is not mistaken for one sent without a cookie.
    QByteArray lastCookie(const QString& path) const {
        const QList<DevRequest> sent = server->requestsTo(path);
        return sent.isEmpty() ? QByteArray("<not sent>") : sent.constLast().header("Cookie");
    }

private Q_SLOTS:
    void initTestCase() { UrlGuard::setCorporateDomain(QStringLiteral("localhost")); }

    void init() {
        server = std::make_unique<DevServer>();
        QVERIFY(server->listenTls() != 0);
        // The plain port serves one row of untrustedBackendGetsNoRequest(); the other tests talk
        // to the TLS port.
        QVERIFY(server->listen() != 0);
        server->seed().msAccessTokens.insert(QStringLiteral("ms-ana"), kAna);
        server->seed().msAccessTokens.insert(QStringLiteral("ms-bruno"), kBruno);
        store.values.clear();
        repo = makeRepo(selkaBase());
    }
    // The repository goes first, so that it is never left with a server that no longer exists.
    void cleanup() {
        repo.reset();
        server.reset();
    }

    void sessionOpensAndTravelsAsCookie() {
        runTask(repo->primeSession(QStringLiteral("ms-ana")));
        QVERIFY(repo->hasSession());
        QCOMPARE(store.values.value(QStringLiteral("selka_jwt")), QStringLiteral("selka-sessao-1"));

        const DevRequest login = server->requestsTo(QStringLiteral("/selka/api/auth/login")).constLast();
        QCOMPARE(dumpOf(login.body), QStringLiteral(R"({"accessToken":"ms-ana"})"));
        QCOMPARE(login.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(login.header("Cookie").isEmpty());

        runTask(repo->listChats(kAna));
        // The path holds the part of the address before the "@". Only the start of the header is
        // compared, since other cookies may follow.
        QVERIFY(lastCookie(QStringLiteral("/selka/api/chats/ana.souza")).startsWith("session_token=selka-sessao-1"));

        // An open session needs no validation.
        server->clearRequests();
        QVERIFY(runTask(repo->tryRestoreSession()));
        QVERIFY(server->requests().isEmpty());
    }

    void storedTokenIsValidated_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<int>("validations");
        // Without a usable text there is nothing to ask the server about, so the first two rows
        // expect no request at all.
        QTest::newRow("nothing stored") << false << QString() << false << 0;
        QTest::newRow("empty token") << true << QString() << false << 0;
        QTest::newRow("unknown token") << true << QStringLiteral("vencido") << false << 1;
        QTest::newRow("live token") << true << QStringLiteral("selka-sessao-1") << true << 1;
    }
    void storedTokenIsValidated() {
        QFETCH(bool, stored);
        QFETCH(QString, token);
        QFETCH(bool, usable);
        QFETCH(int, validations);
        // The session is known to the server in every row, so the outcome depends on what is
        // stored: "vencido" is refused and "selka-sessao-1" is accepted.
        server->seed().assistants.selka.sessions.insert(QStringLiteral("selka-sessao-1"), kAna);
        if (stored) store.values.insert(QStringLiteral("selka_jwt"), token);

        QCOMPARE(runTask(repo->tryRestoreSession()), usable);
        QCOMPARE(repo->hasSession(), usable);
        const QList<DevRequest> sent = server->requests();
        QCOMPARE(sent.size(), validations);
        if (validations) {
            QCOMPARE(sent.constLast().path, QStringLiteral("/selka/api/auth/validate-token"));
            // The stored token travels in the cookie, just as it does in an open session, and the
            // body stays empty.
            QCOMPARE(sent.constLast().header("Cookie"), "session_token=" + token.toUtf8());
            QVERIFY(sent.constLast().body.isEmpty());
        }
        // A refused token stays stored; only a sign-in replaces it.
        QCOMPARE(store.values.contains(QStringLiteral("selka_jwt")), stored);
    }

    void forgetSessionLeavesNothingForTheNextUser() {
        runTask(repo->primeSession(QStringLiteral("ms-ana")));
        runTask(repo->forgetSession());

        QVERIFY(!repo->hasSession());
        QVERIFY(!store.values.contains(QStringLiteral("selka_jwt")));
        server->clearRequests();
        // With both the session and the stored token gone, the answer is known without a request.
        QVERIFY(!runTask(repo->tryRestoreSession()));
        QVERIFY(server->requests().isEmpty());

        // Neither the old Cookie header nor the cookie the back end set survives.
        runTask(repo->primeSession(QStringLiteral("ms-bruno")));
        QVERIFY(server->requestsTo(QStringLiteral("/selka/api/auth/login")).constLast().header("Cookie").isEmpty());
        runTask(repo->listChats(kBruno));
        const QByteArray cookie = lastCookie(QStringLiteral("/selka/api/chats/bruno.lima"));
        // The second login gets a session of its own, and the first one may not appear anywhere in
        // the header, not even next to the new one.
        QVERIFY(cookie.contains("session_token=selka-sessao-2"));
        QVERIFY(!cookie.contains("selka-sessao-1"));
    }

    void forgetWinsOverASignInUnderWay() {
        DevScript slow;
        slow.delay = 300ms;
        // Only the first login is slowed down; the one for the second person below gets the normal
        // answer.
        slow.times = 1;
        server->script("POST", QStringLiteral("/selka/api/auth/login"), slow);

        // The task starts running when it is called, so the login is already under way when
        // forgetSession() runs. It is waited for only afterwards.
        QCoro::Task<void> signIn = repo->primeSession(QStringLiteral("ms-ana"));
        runTask(repo->forgetSession());
        // The sign-in ends without an error, yet its late answer must not open a session or store
        // a token. Otherwise the person who signed out would be signed in again 300 ms later.
        runTask(std::move(signIn));

        QVERIFY(!repo->hasSession());
        QVERIFY(!store.values.contains(QStringLiteral("selka_jwt")));
        runTask(repo->primeSession(QStringLiteral("ms-bruno")));
        // The answer that came too late must not leave a cookie behind for the next person's login
        // either.
        QVERIFY(server->requestsTo(QStringLiteral("/selka/api/auth/login")).constLast().header("Cookie").isEmpty());
    }

    void signInAnswers_data() {
        QTest::addColumn<int>("status");  // 0: the stand-in's own answer
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("stored");
        const QByteArray json = "application/json";
        QTest::newRow("unknown Microsoft token") << 0 << QByteArray() << json
                                                << QStringLiteral("Token Microsoft inválido ou expirado.") << QString();
        // A number is taken as its text, so 123 is stored as "123". A list, plain text and an
        // empty or absent token all count as no session.
        QTest::newRow("numeric token") << 200 << QByteArray(R"({"token":123})") << json << QString() << QStringLiteral("123");
        QTest::newRow("empty token") << 200 << QByteArray(R"({"token":""})") << json << kNoSession << QString();
        QTest::newRow("no token") << 200 << QByteArray(R"({"user":"ana"})") << json << kNoSession << QString();
        QTest::newRow("list") << 200 << QByteArray(R"([{"token":"x"}])") << json << kNoSession << QString();
        QTest::newRow("text") << 200 << QByteArray("selka-x") << QByteArray("text/plain") << kNoSession << QString();
    }
    void signInAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(QString, failure);
        QFETCH(QString, stored);
        if (status) server->script("POST", QStringLiteral("/selka/api/auth/login"), DevScript::answer(status, body, type));
        const QString token = status ? QStringLiteral("ms-ana") : QStringLiteral("ms-desconhecido");

        if (failure.isEmpty()) {
            runTask(repo->primeSession(token));
            QVERIFY(repo->hasSession());
        } else {
            QCOMPARE(messageOf(repo->primeSession(token)), failure);
            QVERIFY(!repo->hasSession());
        }
        // A missing key reads as an empty text, so the failing rows also check that nothing was
        // stored.
        QCOMPARE(store.values.value(QStringLiteral("selka_jwt")), stored);
    }

    void untrustedBackendGetsNoRequest_data() {
        QTest::addColumn<QString>("base");
        // The ports are known only once init() has started the server, and that happens after this
        // table is built. The placeholders are therefore filled in by the test itself.
        QTest::newRow("http") << QStringLiteral("http://localhost:{plain}/selka");
        QTest::newRow("host outside the domain") << QStringLiteral("https://127.0.0.1:{tls}/selka");
        // Begins with the corporate domain but does not end with it, so a check of the beginning
        // alone would let it through.
        QTest::newRow("look-alike host") << QStringLiteral("https://localhost.example.com/selka");
        QTest::newRow("empty") << QString();
    }
    void untrustedBackendGetsNoRequest() {
        QFETCH(QString, base);
        base.replace(QStringLiteral("{plain}"), QString::number(server->baseUrl().port()));
        base.replace(QStringLiteral("{tls}"), QString::number(server->tlsBaseUrl().port()));
        repo = makeRepo(base);
        // Without a stored token tryRestoreSession() would return false before it ever looked at
        // the address, and the check below would prove nothing.
        store.values.insert(QStringLiteral("selka_jwt"), QStringLiteral("selka-sessao-1"));

        QCOMPARE(messageOf(repo->primeSession(QStringLiteral("ms-ana"))), kUntrusted);
        QCOMPARE(messageOf(repo->tryRestoreSession()), kUntrusted);
        QCOMPARE(messageOf(repo->ensureSession([]() -> QCoro::Task<std::optional<QString>> {
                     co_return QStringLiteral("ms-ana");
                 })),
                 kUntrusted);
        // Unlike the three calls above, the silent list reports the refusal as an empty list. No
        // request is sent here either.
        QVERIFY(runTask(repo->listChatsSilent(kAna)).isEmpty());
        QVERIFY(server->requests().isEmpty());
    }

    void ensureSessionSignsInOnlyWhenNeeded() {
        int asked = 0;
        std::optional<QString> given;
        // Reads given through a reference, so changing the variable below changes the next answer.
        // The counter shows how often the person would have been asked to sign in.
        auto source = [&]() -> QCoro::Task<std::optional<QString>> {
            ++asked;
            co_return given;
        };

        // The source is asked once, and its empty answer counts as a cancelled sign-in: the
        // service's login is not called.
        QCOMPARE(messageOf(repo->ensureSession(source)), QStringLiteral("Login Microsoft cancelado."));
        QCOMPARE(asked, 1);
        QVERIFY(server->requestsTo(QStringLiteral("/selka/api/auth/login")).isEmpty());

        given = QStringLiteral("ms-ana");
        runTask(repo->ensureSession(source));
        QCOMPARE(asked, 2);
        QVERIFY(repo->hasSession());

        // The stored token validates in a new process: no Microsoft sign-in.
        auto restarted = makeRepo(selkaBase());
        runTask(restarted->ensureSession(source));
        QCOMPARE(asked, 2);
        QVERIFY(restarted->hasSession());
    }

    void answerTextWithSources_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("text");
        const QString block = QStringLiteral("\n\n📄 Fontes consultadas:\n");
        // The answer loses its outer blanks, the repeated source with the same page is listed
        // once, and a source without a page gets no brackets.
        QTest::newRow("trimmed, duplicates once")
            << QByteArray(R"({"response":" Sim. ","sources":[{"filename":"a.pdf","page":3},)"
                          R"({"filename":"a.pdf","page":3},{"filename":"b.pdf"}]})")
            << QStringLiteral("Sim.") + block + QStringLiteral("• a.pdf (pág. 3)\n• b.pdf");
        QTest::newRow("no sources") << QByteArray(R"({"response":"Não.","sources":[]})") << QStringLiteral("Não.");
        // None of the entries can be shown, so the heading is left out too instead of standing
        // over an empty list.
        QTest::newRow("sources without objects") << QByteArray(R"({"response":"Não.","sources":["a.pdf",3,null]})")
                                                 << QStringLiteral("Não.");
        QTest::newRow("sources not a list") << QByteArray(R"({"response":"Não.","sources":{"filename":"a.pdf"}})")
                                            << QStringLiteral("Não.");
        // The page may be text. An empty page counts as none, while a missing file name leaves its
        // place empty, which explains the two spaces before "(pág. 2)".
        QTest::newRow("text page, empty page, no file")
            << QByteArray(R"({"response":"Ok","sources":[{"filename":"c.pdf","page":"iv"},)"
                          R"({"filename":"d.pdf","page":""},{"page":2}]})")
            << QStringLiteral("Ok") + block + QStringLiteral("• c.pdf (pág. iv)\n• d.pdf\n•  (pág. 2)");
        // The block keeps its leading line breaks, so only the answer is trimmed and not the
        // joined text.
        QTest::newRow("no response") << QByteArray(R"({"sources":[{"filename":"a.pdf"}]})")
                                     << block + QStringLiteral("• a.pdf");
        QTest::newRow("numeric response") << QByteArray(R"({"response":42})") << QStringLiteral("42");
    }
    void answerTextWithSources() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, text);
        runTask(repo->primeSession(QStringLiteral("ms-ana")));
        server->script("POST", QStringLiteral("/selka/api/chat"), DevScript::answer(200, reply));

        const AgentReply got = runTask(repo->sendMessage(QStringLiteral("chat_1"), kAna, QStringLiteral("Pergunta")));
        QCOMPARE(got.text, text);
        QVERIFY(got.actions.isEmpty());
    }

    // The decomposition is a help and not a condition: when it fails, is late or makes no sense,
    // the question is still sent, just without subqueries.
    void chatBodyCarriesSubqueriesOnlyWhenThereAreSome_data() {
        QTest::addColumn<int>("status");  // 0: the stand-in's own decomposition
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("subqueries");  // JSON, empty: not sent
        QTest::newRow("split by the back end") << 0 << QByteArray() << 0
                                               << QStringLiteral(R"(["Qual o prazo","qual a taxa?"])");
        QTest::newRow("nothing to split") << 200 << QByteArray(R"({"subqueries":[]})") << 0 << QString();
        QTest::newRow("failure") << 500 << QByteArray(R"({"detail":"erro"})") << 0 << QString();
        // 900 ms lies over the 300 ms allowed for the decomposition but well under the 5 s receive
        // time-out, so only the shorter one can end this request.
        QTest::newRow("slower than its time-out") << 200 << QByteArray(R"({"subqueries":["x"]})") << 900 << QString();
        QTest::newRow("not an object") << 200 << QByteArray(R"(["x"])") << 0 << QString();
        QTest::newRow("not a list") << 200 << QByteArray(R"({"subqueries":"x"})") << 0 << QString();
    }
    void chatBodyCarriesSubqueriesOnlyWhenThereAreSome() {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(int, delayMs);
        QFETCH(QString, subqueries);
        runTask(repo->primeSession(QStringLiteral("ms-ana")));
        if (status) {
            DevScript s = DevScript::answer(status, reply);
            s.delay = std::chrono::milliseconds(delayMs);
            server->script("POST", QStringLiteral("/selka/api/decompose"), s);
        }

        const QString question = QStringLiteral("Qual o prazo e qual a taxa?");
        // The message must succeed in every row, including those where the decomposition fails.
        QVERIFY(!runTask(repo->sendMessage(QStringLiteral("chat_7"), kAna, question)).text.isEmpty());

        QCOMPARE(dumpOf(server->requestsTo(QStringLiteral("/selka/api/decompose")).constLast().body),
                 QStringLiteral(R"({"message":"Qual o prazo e qual a taxa?"})"));
        // Built without its closing brace, so the subqueries can be added as the last key. When
        // there are none the key must be absent, not present with an empty list.
        QString expected = QStringLiteral(R"({"message":"Qual o prazo e qual a taxa?","username":"ana.souza",)"
                                          R"("chat_id":"chat_7","email":"ana.souza@grupodornell.com.br")");
        if (!subqueries.isEmpty()) expected += QStringLiteral(R"(,"subqueries":)") + subqueries;
        expected += u'}';
        QCOMPARE(dumpOf(server->requestsTo(QStringLiteral("/selka/api/chat")).constLast().body), expected);
    }

    void chatFailures() {
        runTask(repo->primeSession(QStringLiteral("ms-ana")));
        const QString chatId = QStringLiteral("chat_1");

        // The status says success, but the body is not the JSON object expected, so it is a
        // failure and not an answer to show.
        server->script("POST", QStringLiteral("/selka/api/chat"),
                       DevScript::answer(200, "resposta solta", "text/plain"));
        QCOMPARE(messageOf(repo->sendMessage(chatId, kAna, QStringLiteral("Oi"))),
                 QStringLiteral("O SelkaAR devolveu uma resposta inválida."));

        // The server's own explanation reaches the person with the outer blanks removed. A server
        // error says nothing about the session, which stays open.
        server->script("POST", QStringLiteral("/selka/api/chat"), DevScript::answer(500, R"({"detail":" Falha do índice. "})"));
        QCOMPARE(messageOf(repo->sendMessage(chatId, kAna, QStringLiteral("Oi"))), QStringLiteral("Falha do índice."));
        QVERIFY(repo->hasSession());

        // A refused session is dropped, so the next message signs in again.
        server->script("POST", QStringLiteral("/selka/api/chat"), DevScript::answer(401, R"({"detail":"expirada"})"));
        // For a 401 the repository uses its own text, which tells the person to send the message
        // again, and not the server's "expirada".
        QCOMPARE(messageOf(repo->sendMessage(chatId, kAna, QStringLiteral("Oi"))), kExpired);
        QVERIFY(!repo->hasSession());
        QVERIFY(!store.values.contains(QStringLiteral("selka_jwt")));
        server->clearRequests();
        // The stored token was removed along with the open session, so the next attempt does not
        // validate a token the server has just refused.
        QVERIFY(!runTask(repo->tryRestoreSession()));
        QVERIFY(server->requests().isEmpty());
    }

    void aLate401NeverEndsTheSessionOpenedAfterIt() {
        runTask(repo->primeSession(QStringLiteral("ms-ana")));
        DevScript late = DevScript::answer(401, R"({"detail":"expirada"})");
        late.delay = 300ms;
        // Only the first chat request gets this late refusal.
        late.times = 1;
        server->script("POST", QStringLiteral("/selka/api/chat"), late);
        QCoro::Task<AgentReply> pending = repo->sendMessage(QStringLiteral("chat_1"), kAna, QStringLiteral("Oi"));
        // Waits until the chat request has reached the server. It follows the decomposition, so
        // forgetting the session earlier would test a request that was not yet sent under the
        // first session.
        QTRY_COMPARE(server->requestsTo(QStringLiteral("/selka/api/chat")).size(), 1);

        // Meanwhile the next person's session opens.
        runTask(repo->forgetSession());
        runTask(repo->primeSession(QStringLiteral("ms-bruno")));
        // The caller of the old request still learns that its session expired; only the session
        // opened in the meantime must not suffer for it.
        QCOMPARE(messageOf(std::move(pending)), kExpired);

        QVERIFY(repo->hasSession());
        // Both places are checked: a late 401 that cleared just the stored token would go
        // unnoticed until the next start.
        QCOMPARE(store.values.value(QStringLiteral("selka_jwt")), QStringLiteral("selka-sessao-2"));
        runTask(repo->listChats(kBruno));
        QVERIFY(lastCookie(QStringLiteral("/selka/api/chats/bruno.lima")).contains("session_token=selka-sessao-2"));
    }

    void conversationsRoundTripWithEncodedSegments() {
        // "/", "?", "#", "%" and accents stay inside their segments.
        const QString email = QStringLiteral("joão/ana?x#1%@grupodornell.com.br");
        // Everything before the "@", which is what the paths must carry as one segment.
        const QString user = QStringLiteral("joão/ana?x#1%");
        const QString chatId = QStringLiteral("chat 1/ç?#%");
        server->seed().msAccessTokens.insert(QStringLiteral("ms-joao"), email);
        runTask(repo->primeSession(QStringLiteral("ms-joao")));

        const AgentReply reply = runTask(repo->sendMessage(chatId, email, QStringLiteral("Como funciona o registro?")));
        QVERIFY(reply.text.startsWith(QStringLiteral("O registro de medicamentos")));
        QVERIFY(reply.text.endsWith(QStringLiteral(
            "📄 Fontes consultadas:\n• RDC_753_2022.pdf (pág. 7)\n• Guia_Registro_Medicamentos.pdf")));

        const QList<ChatMessage> history = runTask(repo->getHistory(email, chatId));
        // The question and its answer, oldest first. The client did not keep them; they come back
        // from the server under the encoded path.
        QCOMPARE(history.size(), 2);
        QCOMPARE(history[0].role, ChatRole::user);
        QCOMPARE(history[0].text, QStringLiteral("Como funciona o registro?"));
        QCOMPARE(history[1].role, ChatRole::agent);
        QVERIFY(history[1].text.startsWith(QStringLiteral("O registro de medicamentos")));

        const QList<ChatSummary> chats = runTask(repo->listChats(email));
        // The title is the first question, as the server recorded it, and the assistant's id is
        // that of this service.
        QCOMPARE(chats, (QList<ChatSummary>{{chatId, QStringLiteral("Como funciona o registro?"), QStringLiteral("selka")}}));

        runTask(repo->deleteChat(email, chatId));
        QVERIFY(runTask(repo->listChats(email)).isEmpty());

        // Segments as the server decoded them. An unencoded "/" would give one segment too many,
        // and a "?" or "#" would end the path early and cut off the rest of the id.
        const QList<QStringList> expected = {
            {QStringLiteral("selka"), QStringLiteral("api"), QStringLiteral("history"), user, chatId},
            {QStringLiteral("selka"), QStringLiteral("api"), QStringLiteral("chats"), user},
            {QStringLiteral("selka"), QStringLiteral("api"), QStringLiteral("chat"), user, chatId},
        };
        for (const QStringList& segments : expected) {
            const bool found = std::any_of(server->requests().cbegin(), server->requests().cend(),
                                           [&](const DevRequest& r) { return r.segments == segments; });
            QVERIFY2(found, qPrintable(segments.join(u'|')));
        }

        // A deleted conversation cannot be deleted again: the failure reaches the caller.
        QCOMPARE(messageOf(repo->deleteChat(email, chatId)), QStringLiteral("Conversa não encontrada."));
        // A dot segment is refused before anything is sent.
        server->clearRequests();
        // Encoding does not help with "..", since dots need no escaping in a URL: it would still
        // mean the parent folder and lead to another address.
        QCOMPARE(messageOf(repo->getHistory(email, QStringLiteral(".."))), QStringLiteral("Identificador inválido."));
        QVERIFY(server->requests().isEmpty());
    }

    void listsReadLeniently() {
        runTask(repo->primeSession(QStringLiteral("ms-ana")));
        // The answer names another assistant, but the list gives "selka" for every conversation. A
        // missing title becomes the placeholder.
        server->script("GET", QStringLiteral("/selka/api/chats/ana.souza"),
                       DevScript::answer(200, R"({"chats":[{"id":"c1","title":"Rotulagem","agent_id":"zarvo"},{"id":"c2"}]})"));
        QCOMPARE(runTask(repo->listChats(kAna)),
                 (QList<ChatSummary>{{QStringLiteral("c1"), QStringLiteral("Rotulagem"), QStringLiteral("selka")},
                                     {QStringLiteral("c2"), QStringLiteral("Nova conversa"), QStringLiteral("selka")}}));

        // An object without the expected list counts as no conversations, not as a failure.
        server->script("GET", QStringLiteral("/selka/api/chats/ana.souza"), DevScript::answer(200, R"({})"));
        QVERIFY(runTask(repo->listChats(kAna)).isEmpty());

        // The loose text between the two messages is skipped, and "bot" is read as the agent.
        server->script("GET", QStringLiteral("/selka/api/history/ana.souza/c1"),
                       DevScript::answer(200, R"({"history":[{"role":"bot","content":"Oi"},"solto",{"role":"user","content":"Olá"}]})"));
        const QList<ChatMessage> history = runTask(repo->getHistory(kAna, QStringLiteral("c1")));
        QCOMPARE(history.size(), 2);
        QCOMPARE(history[0].role, ChatRole::agent);
        QCOMPARE(history[1].text, QStringLiteral("Olá"));

        server->script("GET", QStringLiteral("/selka/api/history/ana.souza/c1"), DevScript::answer(200, R"({"detail":"x"})"));
        QVERIFY(runTask(repo->getHistory(kAna, QStringLiteral("c1"))).isEmpty());
        // Being lenient ends at the status: a 404 reaches the caller with the server's text, while
        // the 200 without a history above gave an empty list.
        server->script("GET", QStringLiteral("/selka/api/history/ana.souza/c1"), DevScript::answer(404, R"({"detail":"Sem conversa."})"));
        QCOMPARE(messageOf(repo->getHistory(kAna, QStringLiteral("c1"))), QStringLiteral("Sem conversa."));
    }

    void listChatsSilentNeverFails() {
        // No session and nothing stored: empty, and nothing sent.
        QVERIFY(runTask(repo->listChatsSilent(kAna)).isEmpty());
        QVERIFY(server->requests().isEmpty());

        runTask(repo->primeSession(QStringLiteral("ms-ana")));
        runTask(repo->sendMessage(QStringLiteral("c1"), kAna, QStringLiteral("Rotulagem frontal")));
        // Shows that the silent list does return conversations when all goes well, so the empty
        // lists below come from the failures.
        QCOMPARE(runTask(repo->listChatsSilent(kAna)).size(), 1);

        const QString path = QStringLiteral("/selka/api/chats/ana.souza");
        server->script("GET", path, DevScript::answer(500, R"({"detail":"fora"})"));
        QVERIFY(runTask(repo->listChatsSilent(kAna)).isEmpty());
        // The only entry has no id, so nothing could be opened from it and the list stays empty.
        server->script("GET", path, DevScript::answer(200, R"({"chats":[{"title":"sem id"}]})"));
        QVERIFY(runTask(repo->listChatsSilent(kAna)).isEmpty());
        DevScript drop;
        // The connection ends without any answer, so there is no status to read. This too has to
        // become an empty list.
        drop.drop = true;
        server->script("GET", path, drop);
        QVERIFY(runTask(repo->listChatsSilent(kAna)).isEmpty());
    }
};

// No GUI is needed, but the coroutines and the local server depend on the event loop of the
// QCoreApplication this creates.
QTEST_GUILESS_MAIN(TestSelkaRepository)
#include "tst_selka_repository.moc"
