/*
 * Exercises ChatRepository end to end against a local DevServer, checking both the decoded replies
 * and the exact requests the server recorded. Two routes are covered: the back end's /api paths,
 * called through ApiClient with a session token, and assistant webhooks, called over TLS without
 * that session. Every test gets a new server, client and repository, built in that order because
 * the client needs the server's address and the repository needs the client. Scripts set on the
 * server replace its normal answers to bring about delays, error codes, odd bodies and cookies.
 */
#include "core/http/api_client.h"
#include "core/http/url_guard.h"
#include "dev_server.h"
#include "features/conversations/chat_repository.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/fakes.h"

#include <QTcpServer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// The first address owns the seeded back-end session. The second is the one the seeded Microsoft
// access token belongs to, so the test that checks the HR answer sends as that person.
const QString kAna = QStringLiteral("ana.souza@grupodornell.com.br");
const QString kCarolina = QStringLiteral("carolina.menezes@grupodornell.com.br");
const QString kSession = QStringLiteral("sessao-ana");
const QString kHrPath = QStringLiteral("/webhook/tuli-v2-consulta");
const QString kBotPath = QStringLiteral("/webhook/bots/bot-compras");

QString bodyOf(const DevRequest& r) { return QString::fromUtf8(r.body); }

// The fixed false is the truncated flag. An empty exitCode leaves the exit_code key out of the
// JSON altogether, as the cancelled result in toolResultsBody() shows.
AgentToolResult result(const char* id, const char* tool, ToolExitStatus status, const char* output,
                       std::optional<int> exitCode) {
    return AgentToolResult{QString::fromUtf8(id), QString::fromUtf8(tool), status, QString::fromUtf8(output), false,
                           exitCode};
}

}  // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so scripts,
// recorded requests and cookies from one row cannot reach the next.
class TestChatRepository : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    // Unlike the server, client and repository, this object lives through the whole run, which is
    // why init() empties it.
    MemorySecureStore store;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<ChatRepository> repo;

    // The 600 ms webhook wait is tied to the delays scripted below: it must stay above the 300 ms
    // of the overlapping and cookie tests and below the 1500 ms of the "no answer in time" row.
    // The extra certificates let webhook calls accept the dev server's own TLS certificate.
    ChatRepository::Settings settings() const {
        ChatRepository::Settings s;
        s.chatReceiveTimeout = 5s;
        s.webhookTimeouts.connect = 3s;
        s.webhookTimeouts.receive = 600ms;
        s.extraCaCertificates = DevServer::testCaCertificates();
        return s;
    }
    // Valid only once init() has the TLS listener running, because the address is read from the
    // live server.
    QString webhook(const QString& path) const { return server->tlsBaseUrl().toString() + path; }
    // The last field decides whether a Graph token may go along: given the same token, hr() puts
    // it in the body and bot() leaves it out.
    WebhookAssistant hr() const { return {QStringLiteral("tuli-v2"), webhook(kHrPath), true}; }
    WebhookAssistant bot() const { return {QStringLiteral("bot-compras"), webhook(kBotPath), false}; }

private Q_SLOTS:
    void initTestCase() {
        UrlGuard::setCorporateDomain(QStringLiteral("localhost"));
        UrlGuard::setAllowLoopbackHttp(true);
    }

    // Both listeners must be up before the client is made, since baseUrl() is read at that moment.
    // A QVERIFY that fails here makes Qt Test skip the test function instead of running it without
    // a server.
    void init() {
        server = std::make_unique<DevServer>();
        QVERIFY(server->listen() != 0);
        QVERIFY(server->listenTls() != 0);
        server->seed().sessions.insert(kSession, kAna);
        server->seed().msAccessTokens.insert(QStringLiteral("graph-carolina"), kCarolina);
        store.values.clear();
        api = std::make_unique<ApiClient>(server->baseUrl().toString(), store);
        api->setSessionToken(kSession);
        repo = std::make_unique<ChatRepository>(*api, settings());
    }
    // Reverse order of init(): the repository was given a reference to the client, so it has to go
    // first.
    void cleanup() {
        repo.reset();
        api.reset();
        server.reset();
    }

    // Checks the built-in waits, which settings() replaces with short ones for the other tests.
    void defaultTimeouts() {
        const ChatRepository::Settings s = ChatRepository::Settings::fromEnvironment();
        QCOMPARE(s.chatReceiveTimeout, 190s);
        QCOMPARE(s.webhookTimeouts.connect, 20s);
        QCOMPARE(s.webhookTimeouts.receive, 120s);
    }

    void chatMessageBodyAndScriptedToolRequest() {
        const AgentReply reply = runTask(repo->sendMessage(QStringLiteral("chat_1"), kAna,
                                                           QStringLiteral("A internet está lenta"),
                                                           QStringLiteral("auto"), kAna, std::nullopt));
        const DevRequest sent = server->requestsTo(QStringLiteral("/api/chat")).constLast();
        // Compared as text, so the order of the keys is part of the check. There is no image key
        // because the last argument was nullopt.
        QCOMPARE(bodyOf(sent), QStringLiteral(R"({"message":"A internet está lenta","username":")") + kAna +
                                   QStringLiteral(R"(","chat_id":"chat_1","email":")") + kAna +
                                   QStringLiteral(R"(","system":"auto"})"));
        QCOMPARE(sent.header("Authorization"), "Bearer " + kSession.toUtf8());

        QCOMPARE(reply.text, QStringLiteral("Vou verificar a rede e coletar as informações da sua máquina."));
        QCOMPARE(reply.actions.size(), 2);
        QCOMPARE(reply.actions.at(0).kind, AgentToolKind::powershell);
        QCOMPARE(reply.actions.at(0).id, QStringLiteral("call_ps_1"));
        QVERIFY(reply.actions.at(0).command.startsWith(QLatin1String("Get-NetIPConfiguration")));
        QCOMPARE(reply.actions.at(1).kind, AgentToolKind::machineInfo);
        QCOMPARE(reply.actions.at(1).timeout, 60s);

        // The results go back as the next message and close the exchange.
        const QString results = QStringLiteral("[resultado da ferramenta run_powershell · ok]\nEthernet 10.0.0.5\n\n"
                                               "[resultado da ferramenta collect_machine_info · ok]\n{}");
        // Two bracketed blocks, one for each requested action, give the 2 in the closing reply.
        // The empty action list means nothing more is to be run.
        const AgentReply closing = runTask(repo->sendMessage(QStringLiteral("chat_1"), kAna, results,
                                                             QStringLiteral("auto"), kAna, std::nullopt));
        QVERIFY(closing.text.startsWith(QLatin1String("Analisei 2 resultado(s)")));
        QVERIFY(closing.actions.isEmpty());
    }

    void imageTravelsLastOnlyWhenGiven() {
        // Here the user name and e-mail differ, which shows where each argument lands: the second
        // becomes email and the fifth becomes username. The null text is still sent, as an empty
        // message.
        runTask(repo->sendMessage(QStringLiteral("c"), kAna, QString(), QStringLiteral("auto"), QStringLiteral("ana"),
                                  QStringLiteral("iVBORw0KGgo=")));
        QCOMPARE(bodyOf(server->requestsTo(QStringLiteral("/api/chat")).constLast()),
                 QStringLiteral(R"({"message":"","username":"ana","chat_id":"c","email":")") + kAna +
                     QStringLiteral(R"(","system":"auto","image":"iVBORw0KGgo="})"));
    }

    void chatCallHasItsOwnLongerWait() {
        // The shared client's own receive limit is far shorter than the chat's.
        ApiClientSettings quick;
        // The answer takes 700 ms, the shared client waits 200 ms and the chat 3 s. A reply can
        // therefore arrive only if the chat's own limit replaces the client's.
        quick.timeouts.receive = 200ms;
        api = std::make_unique<ApiClient>(server->baseUrl().toString(), store, quick);
        api->setSessionToken(kSession);
        ChatRepository::Settings s = settings();
        s.chatReceiveTimeout = 3s;
        repo = std::make_unique<ChatRepository>(*api, s);
        DevScript slow;
        slow.delay = 700ms;
        // The script is used up by one request, so it is set again before the second call.
        slow.times = 1;
        server->script("POST", QStringLiteral("/api/chat"), slow);
        const AgentReply reply = runTask(repo->sendMessage(QStringLiteral("c"), kAna, QStringLiteral("Oi"),
                                                           QStringLiteral("auto"), kAna, std::nullopt));
        QVERIFY(!reply.text.isEmpty());

        // Now the chat's wait of 300 ms is shorter than the 700 ms delay, so the same call has to
        // end in a timeout.
        s.chatReceiveTimeout = 300ms;
        repo = std::make_unique<ChatRepository>(*api, s);
        server->script("POST", QStringLiteral("/api/chat"), slow);
        // runTask() passes on the exception thrown inside the task. An error of another type is
        // not caught here and fails the test as well.
        try {
            runTask(repo->sendMessage(QStringLiteral("c"), kAna, QStringLiteral("Oi"), QStringLiteral("auto"), kAna,
                                      std::nullopt));
            QFAIL("an answer past the chat's wait was taken");
        } catch (const ApiError& e) {
            QCOMPARE(e.kind(), ApiError::Kind::Timeout);
        }
    }

    void backEndDetailBecomesTheFailure() {
        DevScript failing;
        // The detail sent with the error status becomes the message word for word. Webhook
        // failures behave differently: webhookFailures() expects a fixed sentence in place of the
        // detail.
        failing.status = 502;
        failing.detail = QStringLiteral("Modelo indisponível no momento.");
        server->script("POST", QStringLiteral("/api/chat"), failing);
        QCOMPARE(messageOf(repo->sendMessage(QStringLiteral("c"), kAna, QStringLiteral("Oi"), QStringLiteral("auto"),
                                             kAna, std::nullopt)),
                 QStringLiteral("Modelo indisponível no momento."));
    }

    void historyListAndDeleteRoundTrip() {
        // Ids and e-mails stay one path segment each.
        const QString chatId = QStringLiteral("chat/1 ?#");
        // Sending the first message is what creates the conversation on the server: it yields two
        // history entries, question and answer, and the question becomes the title. The id
        // contains a slash, a space, ? and #, which would split the path or start a query or
        // fragment if sent unescaped.
        runTask(repo->sendMessage(chatId, kAna, QStringLiteral("Trocar senha"), QStringLiteral("auto"), kAna,
                                  std::nullopt));

        const QList<ChatMessage> history = runTask(repo->getHistory(kAna, chatId));
        QCOMPARE(history.size(), 2);
        QCOMPARE(history.at(0).role, ChatRole::user);
        QCOMPARE(history.at(0).text, QStringLiteral("Trocar senha"));
        QCOMPARE(history.at(1).role, ChatRole::agent);
        QVERIFY(history.at(1).text.contains(QLatin1String("senha do Outlook")));

        QList<ChatSummary> chats = runTask(repo->listChats(kAna));
        QCOMPARE(chats.size(), 1);
        QCOMPARE(chats.at(0).id, chatId);
        QCOMPARE(chats.at(0).title, QStringLiteral("Trocar senha"));
        QCOMPARE(chats.at(0).agentId, QStringLiteral("zarvo"));

        runTask(repo->deleteChat(kAna, chatId));
        // Looked up by the plain id, so one match shows that the escaped id was read back whole by
        // the server.
        QCOMPARE(server->requestsTo(QStringLiteral("/api/chat/") + kAna + u'/' + chatId).size(), 1);
        QVERIFY(runTask(repo->listChats(kAna)).isEmpty());
        QVERIFY(runTask(repo->getHistory(kAna, chatId)).isEmpty());
        // Deleting it again reports the back end's refusal.
        QCOMPARE(messageOf(repo->deleteChat(kAna, chatId)), QStringLiteral("Conversa não encontrada."));
    }

    // A count of -1 marks a row that must fail instead of giving a size. History is read
    // leniently: a missing or mistyped list counts as empty and items that are not objects are
    // skipped, so [1,"x",{...}] gives 1. A chat without an id, however, fails the whole list, even
    // when its neighbour is valid.
    void listsRead_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        const QString history = QStringLiteral("/api/history/") + kAna + QStringLiteral("/c");
        const QString chats = QStringLiteral("/api/chats/") + kAna;
        QTest::newRow("history missing") << history << QByteArray("{}") << 0;
        QTest::newRow("history not a list") << history << QByteArray(R"({"history":{"role":"bot"}})") << 0;
        QTest::newRow("history items that are not objects")
            << history << QByteArray(R"({"history":[1,"x",{"role":"bot","content":"ok"}]})") << 1;
        QTest::newRow("history not an object") << history << QByteArray("[]") << 0;
        QTest::newRow("chats missing") << chats << QByteArray(R"({"ok":true})") << 0;
        QTest::newRow("chats") << chats << QByteArray(R"({"chats":[{"id":"a","title":"A"},{"id":"b"}]})") << 2;
        QTest::newRow("chat without id") << chats << QByteArray(R"({"chats":[{"id":"a"},{"title":"B"}]})") << -1;
    }
    // The script applies to one exact path, so the conversation id "c" and the e-mail used here
    // must match those in the data rows.
    void listsRead() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        DevScript answer;
        answer.status = 200;
        answer.rawBody = body;
        server->script("GET", path, answer);
        if (path.startsWith(QLatin1String("/api/history/"))) {
            QCOMPARE(runTask(repo->getHistory(kAna, QStringLiteral("c"))).size(), count);
        } else if (count < 0) {
            QCOMPARE(messageOf(repo->listChats(kAna)), QStringLiteral("Conversa inválida na lista."));
        } else {
            QCOMPARE(runTask(repo->listChats(kAna)).size(), count);
        }
    }

    // The token is expected only when both conditions hold: the assistant is HR and a token was
    // given.
    void webhookMessageBody_data() {
        QTest::addColumn<bool>("toHr");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<bool>("carriesToken");
        QTest::newRow("HR with a token") << true << true << true;
        QTest::newRow("HR without a token") << true << false << false;
        QTest::newRow("custom bot handed a token") << false << true << false;
        QTest::newRow("custom bot") << false << false << false;
    }
    void webhookMessageBody() {
        QFETCH(bool, toHr);
        QFETCH(bool, withToken);
        QFETCH(bool, carriesToken);
        const std::optional<QString> token =
            withToken ? std::optional<QString>(QStringLiteral("graph-carolina")) : std::nullopt;
        const AgentReply reply = runTask(repo->sendToWebhook(QStringLiteral("chat_9"), token,
                                                             QStringLiteral("Qual é a descrição do meu cargo"),
                                                             kCarolina, toHr ? hr() : bot()));
        const DevRequest sent = server->requestsTo(toHr ? kHrPath : kBotPath).constLast();
        QVERIFY(sent.tls);
        const QString q = QStringLiteral("\"Qual é a descrição do meu cargo\"");
        // The text is repeated under five keys and the conversation id under two. The graph_token
        // key comes last, so it can be added just before the closing brace.
        QString expected = QStringLiteral(R"({"message":)") + q + QStringLiteral(R"(,"chatInput":)") + q +
                           QStringLiteral(R"(,"text":)") + q + QStringLiteral(R"(,"question":)") + q +
                           QStringLiteral(R"(,"prompt":)") + q + QStringLiteral(R"(,"user":")") + kCarolina +
                           QStringLiteral(R"(","sessionId":"chat_9","chat_id":"chat_9")");
        if (carriesToken) expected += QStringLiteral(R"(,"graph_token":"graph-carolina")");
        QCOMPARE(bodyOf(sent), expected + u'}');
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        // The back end's session never goes to a webhook.
        QVERIFY(sent.header("Authorization").isEmpty());
        QVERIFY(sent.header("Cookie").isEmpty());

        // A second proof, from the receiving side: with the token the HR webhook names the person
        // and job, without it it asks for access, and the custom bot simply echoes the question.
        if (toHr && carriesToken) QVERIFY2(reply.text.startsWith(QStringLiteral("Carolina Menezes, você atua")), qPrintable(reply.text));
        if (toHr && !carriesToken) QVERIFY(reply.text.startsWith(QLatin1String("Preciso do seu acesso")));
        if (!toHr) QCOMPARE(reply.text, QStringLiteral("Você disse: Qual é a descrição do meu cargo"));
    }

    void toolResultsBody() {
        const QList<AgentToolResult> results = {
            result("bot_ps_1", "run_powershell", ToolExitStatus::ok, "Name Status\nSpooler Running", 0),
            result("act_2", "machineInfo", ToolExitStatus::cancelled, "Execução recusada pelo colaborador.", {})};
        const AgentReply reply =
            runTask(repo->continueWithToolResults(QStringLiteral("chat_9"), results, kAna, bot()));
        QCOMPARE(reply.text, QStringLiteral("Analisei 2 resultado(s)."));

        // The readable copy of the results: a header line with tool, id and status, then the
        // output, with a blank line between results. The doubled backslashes leave \n here as two
        // characters, the JSON escape; the raw literals below write it with one.
        const QString chatInput = QStringLiteral("Ferramenta run_powershell (bot_ps_1) — status: ok\\nName Status\\n"
                                                 "Spooler Running\\n\\nFerramenta machineInfo (act_2) — status: "
                                                 "cancelled\\nExecução recusada pelo colaborador.");
        QCOMPARE(bodyOf(server->requestsTo(kBotPath).constLast()),
                 QStringLiteral(R"({"type":"tool_results","tool_results":[)"
                                R"({"id":"bot_ps_1","tool":"run_powershell","status":"ok","output":"Name Status\nSpooler Running","truncated":false,"exit_code":0},)"
                                R"({"id":"act_2","tool":"machineInfo","status":"cancelled","output":"Execução recusada pelo colaborador.","truncated":false}],)"
                                R"("chatInput":")") +
                     chatInput + QStringLiteral(R"(","user":")") + kAna +
                     QStringLiteral(R"(","sessionId":"chat_9","chat_id":"chat_9"})"));
        QCOMPARE(ChatRepository::resultsAsText({}), QString());
    }

    void webhookRepliesBecomeAgentReplies() {
        // The server's normal answer to this text is a JSON reply with one action. The scripts
        // that follow cover the other forms a webhook may answer in.
        const AgentReply reply = runTask(repo->sendToWebhook(QStringLiteral("c"), std::nullopt,
                                                             QStringLiteral("faça um diagnóstico"), kAna, bot()));
        QCOMPARE(reply.actions.size(), 1);
        QCOMPARE(reply.actions.at(0).kind, AgentToolKind::powershell);
        QCOMPARE(reply.actions.at(0).reason, QStringLiteral("Listar os serviços"));

        DevScript plain;
        plain.status = 200;
        // The surrounding spaces must be gone from the reply, and plain text brings no actions.
        plain.rawBody = QByteArray("  Resposta em texto simples  ");
        plain.contentType = "text/plain; charset=utf-8";
        server->script("POST", kBotPath, plain);
        QCOMPARE(runTask(repo->sendToWebhook(QStringLiteral("c"), std::nullopt, QStringLiteral("x"), kAna, bot())),
                 (AgentReply{QStringLiteral("Resposta em texto simples"), {}}));

        // The body decides, not its declared type: JSON labelled text/plain, with spaces around
        // it, is still decoded. The "resposta" value becomes the text and the single "commands"
        // entry becomes one action.
        DevScript jsonAsText;
        jsonAsText.status = 200;
        jsonAsText.rawBody = QByteArray(R"( {"resposta":"Oi","commands":["hostname"]} )");
        jsonAsText.contentType = "text/plain";
        server->script("POST", kBotPath, jsonAsText);
        const AgentReply decoded =
            runTask(repo->sendToWebhook(QStringLiteral("c"), std::nullopt, QStringLiteral("x"), kAna, bot()));
        QCOMPARE(decoded.text, QStringLiteral("Oi"));
        QCOMPARE(decoded.actions.size(), 1);

        // An answer with no body is a valid, empty reply, not a failure.
        DevScript empty;
        empty.status = 204;
        empty.rawBody = QByteArray();
        server->script("POST", kBotPath, empty);
        QCOMPARE(runTask(repo->sendToWebhook(QStringLiteral("c"), std::nullopt, QStringLiteral("x"), kAna, bot())),
                 AgentReply{});
    }

    // Qt Test calls this before init() starts the row's server, so the ports are not known yet: %1
    // marks the plain port and %2 the TLS one.
    void untrustedWebhookGetsNothing_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("plain http") << QStringLiteral("http://localhost:%1") + kBotPath;
        QTest::newRow("loopback address outside the domain") << QStringLiteral("https://127.0.0.1:%2") + kBotPath;
        QTest::newRow("look-alike host") << QStringLiteral("https://localhost.evil.example:%2") + kBotPath;
        QTest::newRow("empty") << QString();
        QTest::newRow("local file") << QStringLiteral("file:///etc/passwd");
        QTest::newRow("no scheme") << QStringLiteral("//localhost:%2") + kBotPath;
        QTest::newRow("relative path") << kBotPath;
    }
    void untrustedWebhookGetsNothing() {
        QFETCH(QString, url);
        // replace() is used because arg() fills the lowest-numbered marker it finds: in a URL with
        // only %2, the first arg() call would put the plain port where the TLS port belongs.
        url.replace(QLatin1String("%1"), QString::number(server->baseUrl().port()));
        url.replace(QLatin1String("%2"), QString::number(server->tlsBaseUrl().port()));
        const WebhookAssistant target{QStringLiteral("tuli-v2"), url, true};
        QCOMPARE(messageOf(repo->sendToWebhook(QStringLiteral("c"), QStringLiteral("graph-carolina"),
                                               QStringLiteral("x"), kAna, target)),
                 QStringLiteral("Webhook do assistente não confiável (fora do domínio corporativo)."));
        QCOMPARE(messageOf(repo->continueWithToolResults(QStringLiteral("c"), {}, kAna, target)),
                 QStringLiteral("Webhook do assistente não confiável (fora do domínio corporativo)."));
        QVERIFY(server->requests().isEmpty());
    }

    void webhookFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("message");
        // Used when no HTTP status came back at all; with a status, the sentence includes its
        // code. A 0 in the status column means the script sets none, and the 1500 ms delay
        // outlasts the 600 ms webhook wait.
        const QString noAnswer = QStringLiteral("O assistente não conseguiu responder agora. Tente novamente.");
        QTest::newRow("500") << 500 << 0 << false
                             << QStringLiteral("O assistente não conseguiu responder agora (código 500). Tente novamente.");
        QTest::newRow("404") << 404 << 0 << false
                             << QStringLiteral("O assistente não conseguiu responder agora (código 404). Tente novamente.");
        QTest::newRow("no answer in time") << 0 << 1500 << false << noAnswer;
        QTest::newRow("connection dropped") << 0 << 0 << true << noAnswer;
    }
    void webhookFailures() {
        QFETCH(int, status);
        QFETCH(int, delayMs);
        QFETCH(bool, drop);
        QFETCH(QString, message);
        DevScript s;
        s.status = status;
        // This detail must not show up in the message, which gives only the code.
        if (status) s.detail = QStringLiteral("erro interno");
        s.delay = std::chrono::milliseconds(delayMs);
        s.drop = drop;
        server->script("POST", kBotPath, s);
        QCOMPARE(messageOf(repo->sendToWebhook(QStringLiteral("c"), std::nullopt, QStringLiteral("x"), kAna, bot())),
                 message);
        // The same script answers this second call, so both ways of calling a webhook must word
        // the failure alike. An empty result list is sent too, not cut short.
        QCOMPARE(messageOf(repo->continueWithToolResults(QStringLiteral("c"), {}, kAna, bot())), message);
    }

    void refusedConnectionHasNoCode() {
        // Listening briefly and closing again yields a port number on which nothing answers. The
        // https localhost address passes the domain check, so the failure comes from the
        // connection itself.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        const WebhookAssistant gone{QStringLiteral("bot"), QStringLiteral("https://localhost:%1/webhook").arg(port),
                                    false};
        QCOMPARE(messageOf(repo->sendToWebhook(QStringLiteral("c"), std::nullopt, QStringLiteral("x"), kAna, gone)),
                 QStringLiteral("O assistente não conseguiu responder agora. Tente novamente."));
    }

    // A webhook may not send the conversation on to another address.
    void redirectElsewhereIsNotFollowed() {
        DevScript moved;
        // A 307 asks for the same POST, body included, at the new address. The Location is a live
        // path on this server, so a client that followed it would leave a request for the last
        // check to find.
        moved.status = 307;
        moved.rawBody = QByteArray();
        moved.headers = {{"Location", server->baseUrl().toString().toUtf8() + "/api/chat"}};
        server->script("POST", kHrPath, moved);
        QCOMPARE(messageOf(repo->sendToWebhook(QStringLiteral("c"), QStringLiteral("graph-carolina"),
                                               QStringLiteral("x"), kCarolina, hr())),
                 QStringLiteral("O assistente não conseguiu responder agora (código 307). Tente novamente."));
        QVERIFY(server->requestsTo(QStringLiteral("/api/chat")).isEmpty());
    }

    // Two conversations waiting at once each get their own answer.
    void overlappingWebhookCallsKeepTheirAnswers() {
        DevScript slow;
        slow.delay = 300ms;
        // Only the first request is held for 300 ms. The second is answered at once, so the
        // answers come back in the opposite order to the questions.
        slow.times = 1;
        server->script("POST", kBotPath, slow);
        // A QCoro task starts running when it is created, so both calls are under way before
        // either is waited for.
        QCoro::Task<AgentReply> first =
            repo->sendToWebhook(QStringLiteral("c1"), std::nullopt, QStringLiteral("primeira"), kAna, bot());
        QCoro::Task<AgentReply> second =
            repo->sendToWebhook(QStringLiteral("c2"), std::nullopt, QStringLiteral("segunda"), kAna, bot());
        QCOMPARE(runTask(std::move(second)).text, QStringLiteral("Você disse: segunda"));
        QCOMPARE(runTask(std::move(first)).text, QStringLiteral("Você disse: primeira"));
    }

    void webhookCookiesEndWithThePerson_data() {
        QTest::addColumn<bool>("inFlight");
        QTest::newRow("cookie set by an earlier answer") << false;
        QTest::newRow("answer still under way") << true;
    }
    void webhookCookiesEndWithThePerson() {
        QFETCH(bool, inFlight);
        DevScript setsCookie;
        setsCookie.headers = {{"Set-Cookie", "bot_session=ana; Path=/"}};
        // Only the first answer sets the cookie, so a Cookie header on a later request can come
        // only from what the repository kept.
        setsCookie.times = 1;
        if (inFlight) setsCookie.delay = 300ms;
        server->script("POST", kBotPath, setsCookie);
        QCoro::Task<AgentReply> first =
            repo->sendToWebhook(QStringLiteral("c1"), std::nullopt, QStringLiteral("primeira"), kAna, bot());
        if (inFlight) {
            // Waits until the request has reached the server; otherwise forgetSession() might stop
            // a call that had not yet been sent.
            QTRY_COMPARE(server->requestsTo(kBotPath).size(), 1);
            runTask(repo->forgetSession());
            // Stopped: its answer, and the cookie in it, never arrive.
            QCOMPARE(failureOf<ApiError>(std::move(first))->kind(), ApiError::Kind::Cancelled);
            // Longer than the 300 ms delay, so a late answer would have had time to arrive and
            // leave its cookie behind.
            QTest::qWait(400);
        } else {
            runTask(std::move(first));
            // Shows that the cookie is kept and sent back while the same person is in session.
            // Without this step the final check would pass even if cookies were never stored.
            runTask(repo->sendToWebhook(QStringLiteral("c1"), std::nullopt, QStringLiteral("de novo"), kAna, bot()));
            QCOMPARE(server->requestsTo(kBotPath).constLast().header("Cookie"), QByteArray("bot_session=ana"));
            runTask(repo->forgetSession());
        }
        // Also shows that the repository can still be used after forgetSession(): the next
        // person's call goes through and gets its own answer.
        const AgentReply next =
            runTask(repo->sendToWebhook(QStringLiteral("c2"), std::nullopt, QStringLiteral("outra"), kCarolina, bot()));
        QCOMPARE(next.text, QStringLiteral("Você disse: outra"));
        QVERIFY(server->requestsTo(kBotPath).constLast().header("Cookie").isEmpty());
    }
};

// Creates a QCoreApplication, which gives the sockets and timers their event loop without needing
// a display.
QTEST_GUILESS_MAIN(TestChatRepository)
#include "tst_chat_repository.moc"
