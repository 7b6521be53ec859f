/*
 * Runs AgentConversation against a local DevServer and compares what it shows, what it sends and
 * what it keeps on disk. For each data row, init builds a fresh signed-in fixture, and deps wires
 * that fixture's services and the tool runner into a conversation. linesOf and stored then reduce
 * the screen and the local store to string lists with the same prefixes, so the two can be
 * compared whole. Tests of interrupted waits start a coroutine without running it to its end,
 * close, switch or sign out while it is suspended, then finish it and count what still happened.
 */
#include "app/services.h"
#include "core/auth/auth_controller.h"
#include "core/auth/msal_service.h"
#include "core/http/api_client.h"
#include "dev_server.h"
#include "features/agent_chat/state/agent_conversation.h"
#include "features/agent_tools/agent_audit.h"
#include "features/agent_tools/agent_tool_runner.h"
#include "features/agent_tools/command_executor.h"
#include "features/agent_tools/command_policy.h"
#include "features/agents/all_agents_provider.h"
#include "features/conversations/chat_repository.h"
#include "features/conversations/local_chat_store.h"
#include "features/conversations/selka_repository.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"
#include "support/sqlite_file.h"

#include <QCoroTimer>
#include <QDir>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// A conversation whose history the dev server already holds: one question and one answer. Tests
// that open or resume it expect exactly those two lines and no greeting.
const QString kSeedChat = QStringLiteral("chat_1715950000000");
// The output recorded on a card that was refused. It also goes back to the assistant as that
// tool's result, so it shows up in the second post of the exchange.
const QString kRefusedOutput = QStringLiteral("Execução recusada pelo colaborador.");

// The message list as lines a reader can compare: "user: …", "agent: …",
// "tool: <command> <phase>[ <status>]".
QStringList linesOf(const AgentConversationState& state) {
    QStringList out;
    for (const ConversationEntry& e : state.entries) {
        if (const MessageEntry* m = e.message()) {
            out << (m->message.role == ChatRole::user ? QStringLiteral("user: ") : QStringLiteral("agent: ")) +
                       m->message.text;
        } else if (const ToolEntry* t = e.tool()) {
            // Indexed by the enum's integer value, so the names must stay in the same order as the
            // enumerators of ToolPhase, with one for each phase.
            static const char* phases[] = {"awaitingApproval", "running", "done"};
            QString line = QStringLiteral("tool: ") + t->action.command + u' ' +
                           QString::fromLatin1(phases[int(t->phase)]);
            // A card has no result while it waits, so its line ends at the phase: "tool:
            // Restart-Service -Name Spooler awaitingApproval". With a result the status follows:
            // "tool: whoami done ok".
            if (t->result) line += u' ' + toolExitStatusName(t->result->status);
            out << line;
        }
    }
    return out;
}

// Uses the same prefixes as linesOf, so stored messages can be compared directly with the bubbles
// on screen.
QStringList textsOf(const QList<ChatMessage>& messages) {
    QStringList out;
    for (const ChatMessage& m : messages)
        out << (m.role == ChatRole::user ? QStringLiteral("user: ") : QStringLiteral("agent: ")) + m.text;
    return out;
}

// Gives null both for an unknown key and for a key that belongs to a message. Tests look the card
// up again by key after each step, because its phase and result change as the exchange moves on.
const ToolEntry* toolAt(const AgentConversationState& state, quint64 key) {
    for (const ConversationEntry& e : state.entries)
        if (e.key == key) return e.tool();
    return nullptr;
}

// The key of the card waiting for an answer, or 0.
quint64 waitingCard(const AgentConversationState& state) {
    // The first waiting card in screen order wins. Returning 0 for "none" relies on real entries
    // having nonzero keys.
    for (const ConversationEntry& e : state.entries)
        if (e.tool() && e.tool()->phase == ToolPhase::awaitingApproval) return e.key;
    return 0;
}

QList<Json> chatPosts(DevServer& server) {
    // Keeps the order in which the server logged the requests. A body that is not JSON becomes an
    // empty object instead of being left out, so the size of the list is still the number of
    // posts.
    QList<Json> out;
    for (const DevRequest& r : server.requestsTo(QStringLiteral("/api/chat")))
        if (r.method == "POST") out << r.json().value_or(Json::object());
    return out;
}

QString messageOf(const Json& post) { return lenient::text(post, "message"); }

// Turns the list-returning task into a Task<void>, so a test can keep sending, opening or listing
// in one variable. The result is written only once the await finishes, and both references must
// outlive the task.
QCoro::Task<void> listInto(AgentConversation& c, QList<ChatSummary>& out) { out = co_await c.agentChats(); }

// What ends an exchange while it waits: "close", "sign out" or "new chat".
void endBy(const QString& how, AgentConversation& c, AuthController& auth) {
    // Any text other than the first two means "new chat". Signing out is itself a coroutine and is
    // run to its end here, while the suspended exchange may move on in the meantime.
    if (how == u"close"_qs)
        c.close();
    else if (how == u"sign out"_qs)
        runTask(auth.signOut());
    else
        c.newChat();
}

// The second account, for the test in which another person signs in on the same computer.
const QString kOtherPerson = QStringLiteral("rafael.tavares@grupodornell.com.br");

}  // namespace

// The members are declared in the order they depend on each other: the fixture first, then
// executor and audit, and last the runner that is built from them. Implicit destruction therefore
// runs in the same backward order as cleanup.
class TestAgentConversation : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;
    std::unique_ptr<PowerShellCommandExecutor> executor;
    std::unique_ptr<AgentAudit> audit;
    std::unique_ptr<AgentToolRunner> runner;
    // The runner reaches this through a lambda that captures the test object, so each evaluation
    // uses this one instance.
    CommandPolicy policy;
    // The person under whose address the local store files conversations. A test that signs in
    // someone else must change it too, or stored keeps reading the first person's messages.
    QString email;

    // Hands out plain pointers into the current fixture and runner and passes no ownership. A
    // conversation must be gone before either is replaced or reset, which the tests get by keeping
    // it in a local.
    AgentConversationDeps deps() {
        Services& s = fx->services();
        AgentConversationDeps d;
        d.auth = &s.authController();
        d.agents = &s.allAgents();
        d.chats = &s.chatRepository();
        d.selka = &s.selkaRepository();
        d.tools = runner.get();
        d.localStore = &s.localChatStore();
        d.clock = &s.clock();
        d.microsoftAccessToken = [&s] { return s.msalService().acquireToken(nullptr); };
        // The caller's predicate is passed on to the controller, so a token request can ask during
        // its wait whether the exchange still wants the token. The lambda refers to the fixture's
        // services and is valid only as long as they are.
        d.graphToken = [&s](std::function<bool()> stillWanted) {
            return s.authController().obterGraphToken(nullptr, std::move(stillWanted));
        };
        return d;
    }

    // Runs open to its end, so the caller gets a conversation that already shows its greeting or
    // history. Tests that interrupt or overlap the opening construct the object themselves
    // instead. The unique_ptr lets a test destroy the conversation in the middle of an exchange.
    std::unique_ptr<AgentConversation> make(const QString& agentId, std::optional<QString> chat = std::nullopt) {
        auto conversation = std::make_unique<AgentConversation>(deps(), agentId, std::move(chat));
        runTask(conversation->open());
        return conversation;
    }

    // Reads the store itself rather than the conversation's state, so it still works after the
    // conversation was closed, destroyed or moved on to another chat.
    QStringList stored(const QString& agentId, const QString& chatId) {
        return textsOf(fx->services().localChatStore().messages(email, agentId, chatId));
    }

    // Spins the event loop, which a suspended exchange needs to go on. It returns as soon as a
    // card waits, and gives false if none has appeared after ten seconds.
    bool waitForCard(AgentConversation& c) {
        return QTest::qWaitFor([&] { return waitingCard(c.state()) != 0; }, 10000);
    }

    // From now on the Microsoft dialog stays open `open` before it answers
    // as the signed-in administrator; counts the dialogs in `opened`.
    void slowDialog(std::chrono::milliseconds open, int& opened) {
        // Built from the administrator's name, so the answer stands for the same person who signed
        // in. The id token below is this whole string with "ms-id-" in front, so it starts with
        // "ms-id-ms-at-".
        const QString token = u"ms-at-"_qs + SignedInFixture::kAdmin;
        fx->services().msalService().setInteractiveFlow(
            [&opened, token, open](QWidget*) -> QCoro::Task<std::optional<MsTokens>> {
                // Counted when the dialog opens, before any delay, so a test can wait for the
                // count to reach 1 and act while the dialog is still open. The counter is captured
                // by reference and must outlive the flow. The token and the delay are copies,
                // because slowDialog has returned by the time this runs.
                ++opened;
                // A zero delay skips the await altogether, so the dialog answers without going
                // back to the event loop.
                if (open.count() > 0) co_await QCoro::sleepFor(open);
                co_return MsTokens{token, u"ms-id-"_qs + token, std::nullopt};
            });
    }

private Q_SLOTS:
    // QtTest calls this before each data row, so no row sees the server, store or clock changes of
    // another.
    void init() {
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
        const QString tls = fx->server().tlsBaseUrl().toString();
        // The bots are changed before signIn because the agent list is loaded for the signed-in
        // person. A later change to the seed could miss that load.
        QList<DevBot>& bots = fx->server().seed().agents.bots;
        // The first bot answers on this server's own TLS address and may ask for tools. The second
        // is left without a webhook, the case that botWithoutWebhookOnlyShowsTheSnack needs.
        bots[0].webhookUrl = tls + QStringLiteral("/webhook/bots/compras");
        bots[0].agentic = true;
        bots[1].webhookUrl.clear();
        QVERIFY(fx->signIn());
        email = fx->auth().state().user->email;
        // Commands run for real in a POSIX shell. whoami and hostname exist there and end with
        // "ok", while cmdlets such as Get-Service and Restart-Service do not, which is why the
        // expected lines give them the status "error".
        executor = std::make_unique<PowerShellCommandExecutor>(CommandShell::posix());
        audit = std::make_unique<AgentAudit>(fx->services().apiClient());
        runner = std::make_unique<AgentToolRunner>(
            *executor, [this](const AgentAction& a) { return policy.evaluate(a); }, *audit, basicMachineInfo,
            fx->services().clock());
        AllAgentsProvider& agents = fx->services().allAgents();
        // An id that is not in the list opens the IT assistant. Without this wait a test could ask
        // for "compras" too early and talk to the wrong assistant.
        QVERIFY(QTest::qWaitFor([&] { return agents.value().size() >= 6; }, 5000));
    }
    void cleanup() {
        // Released in reverse order of construction: the runner was given the executor, the audit
        // and the fixture's clock, and the audit was given the fixture's API client.
        runner.reset();
        audit.reset();
        executor.reset();
        fx.reset();
    }

    void opening_data() {
        QTest::addColumn<QString>("agentId");
        // An empty string in this column stands for "no chat given"; the test turns it into
        // nullopt.
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QString>("openedAgent");
        QTest::addColumn<QStringList>("lines");
        // Takes the expected text from the built-in catalogue, so rewording a greeting does not
        // break these rows. The HR assistant is the exception: opening it shows kTuliOpening,
        // while a new chat shows its catalogue greeting, as newChatTakesTheTuliCatalogueGreeting
        // checks.
        const auto greetingOf = [](const QString& id) {
            return QStringLiteral("agent: ") + agents::agentOrZarvo(agents::builtInAgents(), id).greeting;
        };
        QTest::newRow("IT assistant") << "zarvo" << "" << "zarvo" << QStringList{greetingOf(agents::kZarvo)};
        QTest::newRow("HR assistant: its fixed opening")
            << "tuli-v2" << "" << "tuli-v2" << QStringList{u"agent: "_qs + AgentConversation::kTuliOpening};
        QTest::newRow("unknown id opens the IT assistant")
            << "nobody" << "" << "zarvo" << QStringList{greetingOf(agents::kZarvo)};
        QTest::newRow("history instead of greeting")
            << "zarvo" << kSeedChat << "zarvo"
            << QStringList{u"user: Impressora do terceiro andar sem rede"_qs,
                           u"agent: Reiniciei a fila de impressão do servidor. Tente imprimir de novo."_qs};
        QTest::newRow("a chat without history shows the greeting")
            << "zarvo" << "chat_404" << "zarvo" << QStringList{greetingOf(agents::kZarvo)};
    }
    void opening() {
        QFETCH(QString, agentId);
        QFETCH(QString, chat);
        QFETCH(QString, openedAgent);
        QFETCH(QStringList, lines);
        AgentConversation c(deps(), agentId, chat.isEmpty() ? std::nullopt : std::optional(chat));
        // Connected before open, because the greeting is offered during the opening itself.
        QSignalSpy offered(&c, &AgentConversation::replyShown);
        runTask(c.open());
        QCOMPARE(c.state().agent.id, openedAgent);
        QCOMPARE(linesOf(c.state()), lines);
        // The requested id is kept even when no history is found: "chat_404" shows the greeting
        // but stays "chat_404".
        if (!chat.isEmpty()) QCOMPARE(c.state().chatId, chat);
        QVERIFY(c.state().chatId.startsWith(QLatin1String("chat_")));
        // Only a greeting is offered to read-aloud, and it is never stored.
        QCOMPARE(offered.size(), chat == kSeedChat ? 0 : 1);
        // Empty for kSeedChat as well: history fetched from the back end is shown without being
        // copied into the local store.
        QCOMPARE(stored(openedAgent, c.state().chatId), QStringList{});
    }

    void greetingLines_data() {
        QTest::addColumn<QString>("agentId");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("selka") << "selka" << "Vamos ao que importa.";
        QTest::newRow("zarvo") << "zarvo" << "Em que posso ajudar?";
        QTest::newRow("tuli-v2") << "tuli-v2" << "Em que posso ajudar?";
    }
    void greetingLines() {
        QFETCH(QString, agentId);
        QFETCH(QString, greeting);
        auto c = make(agentId);
        // This is the headline of the intro, a different text from the greeting bubble among the
        // entries. The intro shows while there is nothing but that bubble and is gone once a
        // question was sent, as toolRoundWithApproval checks.
        QCOMPARE(c->state().greeting(), greeting);
        QVERIFY(c->state().showIntro());
    }

    void sendToEachBackEnd_data() {
        QTest::addColumn<QString>("agentId");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("path");
        // The spaces around the question are trimmed before it becomes a bubble, so the expected
        // line has none.
        QTest::newRow("IT assistant, text only")
            << "zarvo" << "  Esqueci a senha  "
            << QStringList{u"user: Esqueci a senha"_qs,
                           u"agent: Para redefinir a senha do Outlook, acesse o portal de senhas e siga as "
                           u"instruções. Se preferir, abro um chamado para a equipe de suporte."_qs}
            << "/api/chat";
        // Only the question is listed here. The answer ends with its sources, so the test checks
        // how it begins and cuts it off before comparing.
        QTest::newRow("regulatory assistant")
            << "selka" << "Como funciona o registro?" << QStringList{u"user: Como funciona o registro?"_qs}
            << "/selka/api/chat";
        QTest::newRow("custom bot over its webhook")
            << "compras" << "Olá" << QStringList{u"user: Olá"_qs, u"agent: Você disse: Olá"_qs}
            << "/webhook/bots/compras";
        // The command runs without a card to approve, and its result goes back to the same webhook
        // in a second post, which brings the closing line.
        QTest::newRow("agentic custom bot: a tool round over the webhook")
            << "compras" << "diagnóstico"
            << QStringList{u"user: diagnóstico"_qs, u"agent: Você disse: diagnóstico"_qs,
                           u"tool: Get-Service | Select-Object -First 5 Name, Status done error"_qs,
                           u"agent: Analisei 1 resultado(s)."_qs}
            << "/webhook/bots/compras";
    }
    void sendToEachBackEnd() {
        QFETCH(QString, agentId);
        QFETCH(QString, question);
        QFETCH(QStringList, lines);
        QFETCH(QString, path);
        auto c = make(agentId);
        // Both spies are connected after the opening, so they count signals of this one send.
        QSignalSpy cleared(c.get(), &AgentConversation::composerCleared);
        QSignalSpy busy(c.get(), &AgentConversation::busyChanged);
        runTask(c->send(question, std::nullopt));
        QStringList got = linesOf(c->state()).mid(1);  // after the greeting
        if (agentId == agents::kSelka) {
            // The answer carries its sources after the canned text.
            QCOMPARE(got.size(), 2);
            QVERIFY2(got.at(1).startsWith(u"agent: O registro de medicamentos"_qs), qPrintable(got.at(1)));
            got = got.mid(0, 1);
        }
        QCOMPARE(got, lines);
        // The row with a tool round has four lines: question, reply, tool and closing answer. It
        // needs a second post for the tool's result. The other rows have one or two lines and need
        // one post.
        QCOMPARE(fx->server().requestsTo(path).size(), lines.size() > 3 ? 2 : 1);
        QCOMPARE(cleared.size(), 1);
        // Once for turning busy and once for turning idle. A tool round in between must not toggle
        // it again.
        QCOMPARE(busy.size(), 2);
        QVERIFY(!c->state().busy && !c->state().typing);
        // Stored: the question and every reply shown; never the tool card.
        QStringList bubbles;
        for (const QString& l : linesOf(c->state()).mid(1))
            if (!l.startsWith(u"tool: "_qs)) bubbles << l;
        QCOMPARE(stored(agentId, c->state().chatId), bubbles);
    }

    void hrAssistantSendsTheGraphToken() {
        // The HR assistant's webhook address is fixed at build time.
        DevServer hr;
        // Zero means the port could not be taken, for instance because another process holds it.
        // The address is compiled in, so the test cannot move to another port and is skipped.
        if (hr.listenTls(QUrl(agents::tuliWebhookUrl()).port()) == 0)
            QSKIP("the HR assistant's fixed port is in use");
        const QString graph = fx->auth().state().graphToken.value_or(QString());
        QVERIFY(!graph.isEmpty());
        // This second server has a seed of its own and does not know the tokens of the fixture's
        // server. Without this entry it could not tie the Graph token to a person and answer with
        // that person's data.
        hr.seed().msAccessTokens.insert(graph, SignedInFixture::kAdmin);
        auto c = make(agents::kTuli);
        runTask(c->send(u"Qual é o meu cargo?"_qs, std::nullopt));
        const QStringList lines = linesOf(c->state());
        // Greeting, question and answer.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(2).contains(u"você atua no departamento"_qs), qPrintable(lines.at(2)));
        const QList<DevRequest> posts = hr.requestsTo(u"/webhook/tuli-v2-consulta"_qs);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(lenient::text(posts.at(0).json().value_or(Json::object()), "graph_token"), graph);
    }

    // A store that cannot write says so on the screen; the conversation goes on.
    void aStoreThatRefusesWritesIsReported() {
        auto c = make(agents::kZarvo);
        // This exchange is saved before writes are refused. It leaves two messages in the file,
        // the number that must still be there after the failed saves and after the failed delete.
        runTask(c->send(u"Esqueci a senha"_qs, std::nullopt));
        const QString chatId = c->state().chatId;
        const QString file = QDir(fx->fakes().knownFolders->appData()).filePath(LocalChatStore::kFileName);
        QVERIFY(refuseWrites(file, u"messages"_qs));
        // Deleting is blocked separately, so that the last part of the test reaches the failure of
        // deleteChatEverywhere.
        QVERIFY(refuseWrites(file, u"conversations"_qs, u"DELETE"_qs));
        QSignalSpy snack(c.get(), &AgentConversation::snack);
        // Each ignoreMessage covers one warning, and QtTest fails the test if an expected one does
        // not come. The call is therefore made twice, for the question and for the reply.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"local conversations: saving a message failed"_qs));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"local conversations: saving a message failed"_qs));
        runTask(c->send(u"Minha senha expirou"_qs, std::nullopt));
        const QString sentence =
            u"Não foi possível salvar a conversa neste computador. Verifique se há espaço livre no disco."_qs;
        // Once for the question, once for the reply, which is still shown.
        QCOMPARE(snack.size(), 2);
        QCOMPARE(snack.at(0).at(0).toString(), sentence);
        QCOMPARE(snack.at(0).at(1).toBool(), true);
        // The greeting plus two exchanges of two bubbles each: a failed save takes nothing off the
        // screen.
        QCOMPARE(linesOf(c->state()).size(), 5);
        QCOMPARE(stored(agents::kZarvo, chatId).size(), 2);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"local conversations: deleting a conversation failed"_qs));
        runTask(c->deleteChatEverywhere(chatId));
        QCOMPARE(snack.size(), 3);
        QCOMPARE(snack.at(2).at(0).toString(), u"Não foi possível apagar a conversa deste computador."_qs);
        QCOMPARE(stored(agents::kZarvo, chatId).size(), 2);
    }

    void botWithoutWebhookOnlyShowsTheSnack() {
        auto c = make(u"juridico"_qs);
        QSignalSpy snack(c.get(), &AgentConversation::snack);
        QSignalSpy cleared(c.get(), &AgentConversation::composerCleared);
        // The attachment is there to show that a send which goes nowhere leaves it alone. The
        // composer is not cleared either, so the person keeps what they had prepared.
        c->setAttachment(u"aGk="_qs, u"a.png"_qs);
        const QStringList before = linesOf(c->state());
        runTask(c->send(u"Olá"_qs, std::nullopt));
        QCOMPARE(snack.size(), 1);
        QCOMPARE(snack.at(0).at(0).toString(), u"Consultor Jurídico estará disponível em breve."_qs);
        // Not even the question becomes a bubble, as the send ends before it touches the entries,
        // the store or the busy flag.
        QCOMPARE(linesOf(c->state()), before);
        QCOMPARE(cleared.size(), 0);
        QCOMPARE(c->state().attachmentName, std::optional(u"a.png"_qs));
        QCOMPARE(stored(u"juridico"_qs, c->state().chatId), QStringList{});
        QVERIFY(!c->state().busy);
    }

    void attachments_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bubble");
        // The bubble and the posted message differ on purpose. The line with the file name is for
        // the screen and the store, while the back end gets the typed text alone, which is empty
        // when there is just an image.
        QTest::addColumn<QString>("sent");
        QTest::newRow("image only") << "" << "foto.png" << "📎 foto.png" << "";
        QTest::newRow("text and image") << "Veja o erro" << "tela.jpg" << "Veja o erro\n📎 tela.jpg"
                                        << "Veja o erro";
    }
    void attachments() {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, bubble);
        QFETCH(QString, sent);
        auto c = make(agents::kZarvo);
        // Spaces alone cannot be sent, but the same spaces with an attachment can.
        QVERIFY(!c->canSend(u"  "_qs));
        c->setAttachment(u"aW1hZ2Vt"_qs, name);
        QVERIFY(c->canSend(u"  "_qs));
        // A question that asks for no tools keeps the exchange to one post.
        fx->server().script("POST", u"/api/chat"_qs,
                            DevScript{200, std::nullopt, QByteArray("{\"reply\":\"Recebi a imagem.\"}"), "application/json"});
        runTask(c->send(text, std::nullopt));
        QCOMPARE(linesOf(c->state()).mid(1), (QStringList{u"user: "_qs + bubble, u"agent: Recebi a imagem."_qs}));
        const QList<Json> posts = chatPosts(fx->server());
        QCOMPARE(posts.size(), 1);
        QCOMPARE(messageOf(posts.at(0)), sent);
        QCOMPARE(lenient::text(posts.at(0), "image"), u"aW1hZ2Vt"_qs);
        // The image is released once it is sent, so the next question does not carry it again.
        QVERIFY(!c->state().attachmentBase64 && !c->state().attachmentName);
        // The store keeps the bubble with the file name, not the image data.
        QCOMPARE(stored(agents::kZarvo, c->state().chatId).value(0), u"user: "_qs + bubble);
    }

    void chipTextWinsOverTheComposer() {
        auto c = make(agents::kZarvo);
        QSignalSpy cleared(c.get(), &AgentConversation::composerCleared);
        // The second argument stands for a tapped suggestion. It replaces the draft in what is
        // sent, and the composer is cleared all the same.
        runTask(c->send(u"rascunho"_qs, u"Minha senha expirou"_qs));
        QCOMPARE(messageOf(chatPosts(fx->server()).value(0)), u"Minha senha expirou"_qs);
        QCOMPARE(cleared.size(), 1);
    }

    void toolRoundWithApproval_data() {
        QTest::addColumn<bool>("approve");
        QTest::addColumn<QString>("status");
        // "Approved" still ends in an error, because the POSIX shell has no Restart-Service. The
        // row shows that the command was really run, not that it succeeded.
        QTest::newRow("approved") << true << "error";
        QTest::newRow("refused") << false << "cancelled";
    }
    void toolRoundWithApproval() {
        QFETCH(bool, approve);
        QFETCH(QString, status);
        auto c = make(agents::kZarvo);
        // The coroutine starts at once and returns at its first suspension. Keeping the task lets
        // the test answer the card in between and then run the exchange to its end.
        QCoro::Task<void> exchange = c->send(u"A impressora não imprime"_qs, std::nullopt);
        QVERIFY(waitForCard(*c));
        const quint64 card = waitingCard(c->state());
        // The read-only command ran at once; the changing one waits.
        QCOMPARE(linesOf(c->state()).mid(1),
                 (QStringList{u"user: A impressora não imprime"_qs,
                              u"agent: Vou conferir o seu usuário e reiniciar o spooler de impressão."_qs,
                              u"tool: whoami done ok"_qs, u"tool: Restart-Service -Name Spooler awaitingApproval"_qs}));
        QVERIFY(toolAt(c->state(), card)->decision.has_value());
        QCOMPARE(toolAt(c->state(), card)->decision->verdict, PolicyVerdict::needsApproval);
        QVERIFY(c->state().busy);
        QVERIFY(!c->state().showIntro());

        c->answerApproval(card, approve);
        // Checked without going back to the event loop: the answer changes the phase at once. A
        // refused card goes straight to done and is never running.
        QCOMPARE(toolAt(c->state(), card)->phase, approve ? ToolPhase::running : ToolPhase::done);
        c->answerApproval(card, !approve);  // a second tap changes nothing
        runTask(std::move(exchange));

        const ToolEntry* tool = toolAt(c->state(), card);
        QCOMPARE(toolExitStatusName(tool->result->status), status);
        if (!approve) QCOMPARE(tool->result->output, kRefusedOutput);
        const QList<Json> posts = chatPosts(fx->server());
        QCOMPARE(posts.size(), 2);
        const QString results = messageOf(posts.at(1));
        // The entries are 0 greeting, 1 question, 2 first reply, 3 whoami and 4 the service
        // command.
        const QString whoami = toolAt(c->state(), c->state().entries.at(3).key)->result->output;
        // One message carries the results of the whole round, in the order of the cards and with a
        // blank line between them. Each block names the tool and its status first, and a refused
        // command is reported as "cancelled" rather than left out.
        QCOMPARE(results, u"[resultado da ferramenta run_powershell · ok]\n"_qs + whoami +
                              u"\n\n[resultado da ferramenta run_powershell · "_qs + status + u"]\n"_qs +
                              tool->result->output);
        // The closing answer quotes what came back.
        const QString last = linesOf(c->state()).last();
        QVERIFY2(last.startsWith(u"agent: Veja o que voltou:\n\n"_qs + results), qPrintable(last));
        QVERIFY(!c->state().busy);
        // The question, the first reply and the closing answer. The two cards are not stored.
        QCOMPARE(stored(agents::kZarvo, c->state().chatId).size(), 3);
    }

    void sixRoundsAtMost() {
        auto c = make(agents::kZarvo);
        runTask(c->send(u"Confira sem parar"_qs, std::nullopt));
        const QStringList lines = linesOf(c->state());
        // The assistant asks for the same command in every reply, so nothing but the limit ends
        // the exchange.
        QCOMPARE(lines.filter(QRegularExpression(u"^tool: hostname done ok$"_qs)).size(), 6);
        // One post for the question and one for the results of each of the six rounds. The seventh
        // reply is still shown, but its tool request is not carried out; the warning follows it.
        QCOMPARE(chatPosts(fx->server()).size(), 7);
        QCOMPARE(lines.last(), u"agent: "_qs + AgentConversation::kRoundLimit);
        QVERIFY(lines.at(lines.size() - 2).startsWith(u"agent: Veja o que voltou:"_qs));
        // Question and seven replies; never the warning.
        const QStringList kept = stored(agents::kZarvo, c->state().chatId);
        QCOMPARE(kept.size(), 8);
        QVERIFY(!kept.contains(u"agent: "_qs + AgentConversation::kRoundLimit));
    }

    void nonAgenticAssistantShowsTextOnly() {
        // init has already signed in with the first bot marked as agentic. A new fixture lets the
        // flag be off before the sign-in loads the agents.
        fx.reset();
        fx = std::make_unique<SignedInFixture>();
        QList<DevBot>& bots = fx->server().seed().agents.bots;
        bots[0].webhookUrl = fx->server().tlsBaseUrl().toString() + u"/webhook/bots/compras"_qs;
        bots[0].agentic = false;
        QVERIFY(fx->signIn());
        runner = std::make_unique<AgentToolRunner>(
            *executor, [this](const AgentAction& a) { return policy.evaluate(a); }, *audit, basicMachineInfo,
            fx->services().clock());
        AllAgentsProvider& agents = fx->services().allAgents();
        QVERIFY(QTest::qWaitFor([&] { return agents.value().size() >= 5; }, 5000));
        auto c = make(u"compras"_qs);
        // The same question gives a tool card and a second reply in the agentic row of
        // sendToEachBackEnd. Here the exchange ends with the text of the first reply.
        runTask(c->send(u"diagnóstico"_qs, std::nullopt));
        QCOMPARE(linesOf(c->state()).mid(1),
                 (QStringList{u"user: diagnóstico"_qs, u"agent: Você disse: diagnóstico"_qs}));
    }

    void failures_data() {
        QTest::addColumn<QString>("agentId");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("bubble");
        // For a webhook the bubble gives the status code in a sentence of the app's own. For the
        // group back end, in the next row, it shows the detail the server sent.
        QTest::newRow("webhook 502")
            << "compras" << "/webhook/bots/compras" << 502
            << "🔧 Falha ao falar com o serviço: Exception: O assistente não conseguiu responder agora "
               "(código 502). Tente novamente.";
        QTest::newRow("group back end 500, its detail shown")
            << "zarvo" << "/api/chat" << 500 << "Serviço do assistente fora do ar.";
    }
    void failures() {
        QFETCH(QString, agentId);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, bubble);
        auto c = make(agentId);
        fx->server().script("POST", path, DevScript{status, u"Serviço do assistente fora do ar."_qs});
        runTask(c->send(u"Olá"_qs, std::nullopt));
        // A failure is shown as a bubble of the assistant, so it stands last in the list like any
        // reply.
        const QString last = linesOf(c->state()).last();
        QVERIFY2(last.startsWith(u"agent: "_qs + AgentConversation::kFailurePrefix), qPrintable(last));
        QVERIFY2(last.contains(bubble), qPrintable(last));
        QVERIFY(!c->state().busy && !c->state().typing);
        // The question is kept; the failure bubble is not.
        QCOMPARE(stored(agentId, c->state().chatId), QStringList{u"user: Olá"_qs});
    }

    void history_data() {
        QTest::addColumn<QString>("agentId");
        QTest::addColumn<bool>("remoteFails");
        QTest::addColumn<bool>("localCopy");
        QTest::addColumn<QStringList>("lines");
        const QStringList remote{u"user: Impressora do terceiro andar sem rede"_qs,
                                 u"agent: Reiniciei a fila de impressão do servidor. Tente imprimir de novo."_qs};
        const QStringList local{u"user: cópia local"_qs, u"agent: resposta local"_qs};
        // Both copies exist in this row and differ in text, so the lines show which one was used.
        QTest::newRow("remote wins") << "zarvo" << false << true << remote;
        QTest::newRow("remote fails: local copy") << "zarvo" << true << true << local;
        QTest::newRow("remote fails, no copy: greeting") << "zarvo" << true << false
                                                         << QStringList{u"agent: "_qs + agents::builtInAgents()
                                                                                             .at(0)
                                                                                             .greeting};
        // This assistant has no history on the back end, so the local copy is shown without any
        // failure in the row.
        QTest::newRow("webhook assistant: local only") << "compras" << false << true << local;
    }
    void history() {
        QFETCH(QString, agentId);
        QFETCH(bool, remoteFails);
        QFETCH(bool, localCopy);
        QFETCH(QStringList, lines);
        LocalChatStore& store = fx->services().localChatStore();
        if (localCopy) {
            store.append(agentId, kSeedChat, ChatRole::user, u"cópia local"_qs, email);
            store.append(agentId, kSeedChat, ChatRole::agent, u"resposta local"_qs, email);
        }
        // Only the history of this one chat fails; the rest of the server keeps answering, so the
        // agent list and the session are not affected.
        if (remoteFails)
            fx->server().script("GET", u"/api/history/"_qs + email + u"/"_qs + kSeedChat, DevScript{503});
        auto c = make(agentId, kSeedChat);
        QCOMPARE(linesOf(c->state()), lines);
        // The first bubble is msg-0 whether it comes from the back end, from the local copy or is
        // the greeting.
        QCOMPARE(c->state().entries.at(0).message()->id, u"msg-0"_qs);
    }

    void resumeAndNewChat() {
        auto c = make(agents::kZarvo);
        runTask(c->send(u"Esqueci a senha"_qs, std::nullopt));
        const QString first = c->state().chatId;
        runTask(c->resumeChat(kSeedChat));
        QCOMPARE(c->state().chatId, kSeedChat);
        QCOMPARE(linesOf(c->state()).size(), 2);
        // Resuming starts the ids over: the two bubbles of the history are msg-0 and msg-1,
        // although the earlier exchange had already used such ids. newChat below goes on with
        // msg-2 instead.
        QCOMPARE(c->state().entries.at(1).message()->id, u"msg-1"_qs);
        // The clock is a fake that the test moves by hand. Time passes here so that the new
        // conversation cannot share a moment, and with it an id, with the first one.
        fx->fakes().clock->advance(5);
        c->newChat();
        QVERIFY(c->state().chatId != kSeedChat && c->state().chatId != first);
        QCOMPARE(linesOf(c->state()), QStringList{u"agent: "_qs + agents::builtInAgents().at(0).greeting});
        // Entry ids go on counting after "Nova conversa".
        QCOMPARE(c->state().entries.at(0).message()->id, u"msg-2"_qs);
    }

    void newChatTakesTheTuliCatalogueGreeting() {
        auto c = make(agents::kTuli);
        c->newChat();
        QCOMPARE(linesOf(c->state()),
                 QStringList{u"agent: "_qs + agents::agentOrZarvo(agents::builtInAgents(), agents::kTuli).greeting});
    }

    void switchingDuringAnApprovalRefusesIt_data() {
        QTest::addColumn<bool>("resume");
        QTest::newRow("new conversation") << false;
        QTest::newRow("resume another") << true;
    }
    void switchingDuringAnApprovalRefusesIt() {
        QFETCH(bool, resume);
        auto c = make(agents::kZarvo);
        // Kept because the conversation's own chatId changes with the switch, while the old
        // messages stay under this one.
        const QString asked = c->state().chatId;
        QCoro::Task<void> exchange = c->send(u"A impressora não imprime"_qs, std::nullopt);
        QVERIFY(waitForCard(*c));
        const quint64 card = waitingCard(c->state());
        if (resume)
            runTask(c->resumeChat(kSeedChat));
        else
            c->newChat();
        // The exchange is over at once: not busy, no card of it here.
        QVERIFY(!c->state().busy && !c->state().typing);
        // Nobody has answered the card, so the task can only finish because switching ended its
        // wait.
        runTask(std::move(exchange));
        for (const QString& l : linesOf(c->state())) QVERIFY2(!l.startsWith(u"tool: "_qs), qPrintable(l));
        c->answerApproval(card, true);  // the old card's answer does nothing
        // Gives a late command or post time to appear before the posts are counted. The one post
        // is the question; the results of the abandoned round are not sent.
        QTest::qWait(50);
        QCOMPARE(chatPosts(fx->server()).size(), 1);
        // The question stays stored under its own conversation.
        QCOMPARE(stored(agents::kZarvo, asked).size(), 2);
        // And the new conversation converses.
        runTask(c->send(u"Esqueci a senha"_qs, std::nullopt));
        QVERIFY(linesOf(c->state()).last().startsWith(u"agent: Para redefinir a senha"_qs));
    }

    void switchingDuringAReplyDropsIt() {
        auto c = make(agents::kZarvo);
        const QString asked = c->state().chatId;
        // Status 0 lets the server give its normal answer. The 300 ms delay keeps that answer
        // under way while the chat is switched, and the final 1 limits the script to one request.
        fx->server().script("POST", u"/api/chat"_qs, DevScript{0, {}, {}, "application/json", {}, 300ms, false, 1});
        QCoro::Task<void> exchange = c->send(u"Esqueci a senha"_qs, std::nullopt);
        fx->fakes().clock->advance(5);
        c->newChat();
        runTask(std::move(exchange));
        QCOMPARE(linesOf(c->state()).size(), 1);  // the new greeting alone
        // The late reply is kept off the new chat's screen but is still saved under the
        // conversation that asked. Closing differs: in closingMidExchange the store keeps the
        // question alone.
        QCOMPARE(stored(agents::kZarvo, asked).size(), 2);
        QCOMPARE(stored(agents::kZarvo, c->state().chatId), QStringList{});
    }

    void closingMidExchange_data() {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("destroy");
        // "failed results' reply": the answer to the tools' results fails after the end.
        for (const char* when : {"reply", "approval", "tool run", "failed results' reply"}) {
            QTest::newRow(qPrintable(QStringLiteral("close, %1").arg(QLatin1String(when)))) << when << false;
            QTest::newRow(qPrintable(QStringLiteral("destroy, %1").arg(QLatin1String(when)))) << when << true;
        }
    }
    void closingMidExchange() {
        QFETCH(QString, when);
        QFETCH(bool, destroy);
        auto c = make(agents::kZarvo);
        const QString chatId = c->state().chatId;
        if (when == u"reply"_qs)
            fx->server().script("POST", u"/api/chat"_qs,
                                DevScript{0, {}, {}, "application/json", {}, 300ms, false, 1});
        QSignalSpy changed(c.get(), &AgentConversation::changed);
        QSignalSpy busy(c.get(), &AgentConversation::busyChanged);
        QCoro::Task<void> exchange = c->send(u"A impressora não imprime"_qs, std::nullopt);
        const bool results = when == u"failed results' reply"_qs;
        if (when != u"reply"_qs) {
            QVERIFY(waitForCard(*c));
            // Set up only after the card has appeared, so the first post gets its normal answer
            // and the script hits the post that carries the results.
            if (results) {
                DevScript failing{500, u"indisponível"_qs, {}, "application/json", {}, 300ms, false, 1};
                fx->server().script("POST", u"/api/chat"_qs, failing);
            }
            if (when != u"approval"_qs) c->answerApproval(waitingCard(c->state()), true);
            // Waits until the second post has reached the server. Its failure is then still on its
            // way when the conversation ends.
            if (results) QTRY_COMPARE(chatPosts(fx->server()).size(), 2);
        }
        // Counted before the end, so the later comparison also shows that close itself emits
        // neither signal.
        const int changes = changed.size();
        const int busyChanges = busy.size();
        if (destroy)
            c.reset();
        else
            c->close();
        // The task must finish even when the object it belongs to has been destroyed. A wait that
        // is never released would hang here.
        runTask(std::move(exchange));
        // Longer than the 300 ms delay of the scripts, so an answer that comes after the end would
        // show in the counts below.
        QTest::qWait(400);  // any late answer lands
        if (!destroy) {
            QCOMPARE(changed.size(), changes);
            QCOMPARE(busy.size(), busyChanges);
            QVERIFY(c->isClosed());
        }
        // Nothing more was sent or stored; an abandoned approval never ran.
        QCOMPARE(chatPosts(fx->server()).size(), results ? 2 : 1);
        // Ended during the reply, the store has the question alone. In the other rows the first
        // reply was shown and stored before the card appeared.
        QCOMPARE(stored(agents::kZarvo, chatId).size(), when == u"reply"_qs ? 1 : 2);
        // Audited: whoami, and the spooler only when it was approved before the close.
        const int audited = when == u"reply"_qs ? 0 : when == u"approval"_qs ? 1 : 2;
        QCOMPARE(fx->server().seed().agentAudit.size(), audited);
    }

    void replyAfterSignOutIsDropped() {
        auto c = make(agents::kZarvo);
        fx->server().script("POST", u"/api/chat"_qs, DevScript{0, {}, {}, "application/json", {}, 300ms, false, 1});
        QCoro::Task<void> exchange = c->send(u"Esqueci a senha"_qs, std::nullopt);
        // Runs to its end while the reply is still held back by its delay, so the answer arrives
        // for someone who is no longer signed in.
        runTask(fx->auth().signOut());
        runTask(std::move(exchange));
        // There is no failure bubble either: the exchange ends silently instead of reporting an
        // error.
        QCOMPARE(linesOf(c->state()).size(), 2);  // greeting and question
        QVERIFY(!c->state().busy && !c->state().typing);
        QCOMPARE(stored(agents::kZarvo, c->state().chatId), QStringList{u"user: Esqueci a senha"_qs});
        // Signed out, nothing is sent.
        runTask(c->send(u"De novo"_qs, std::nullopt));
        QCOMPARE(chatPosts(fx->server()).size(), 1);
    }

    void selkaWaitsOutlivedByTheirExchange_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("duringDialog");
        QTest::addColumn<QString>("end");
        // Three ends, two roads and two moments make twelve rows, and the conversation list adds
        // three more.
        for (const char* end : {"close", "sign out", "new chat"}) {
            for (const char* road : {"question", "history"}) {
                QTest::addRow("%s, validation, %s", road, end) << road << false << end;
                QTest::addRow("%s, dialog, %s", road, end) << road << true << end;
            }
        }
        QTest::addRow("conversation list, validation, close") << "list" << false << "close";
        QTest::addRow("conversation list, validation, sign out") << "list" << false << "sign out";
        QTest::addRow("conversation list, dialog, sign out") << "list" << true << "sign out";
    }
    void selkaWaitsOutlivedByTheirExchange() {
        QFETCH(QString, road);
        QFETCH(bool, duringDialog);
        QFETCH(QString, end);
        // A session stored earlier that the back end no longer takes: the
        // road validates it, then signs in again through the dialog.
        SelkaRepository& selka = fx->services().selkaRepository();
        // The session that comes with signing in must be there before it is forgotten. Otherwise
        // it could arrive afterwards and the road would find a working session.
        QVERIFY(QTest::qWaitFor([&] { return selka.hasSession(); }, 5000));
        runTask(selka.forgetSession());
        QHash<QString, QString>& secure = fx->fakes().secureStore->values;
        // Inserted after forgetSession, so no session is held in memory but a token is found in
        // the secure store and has to be validated.
        secure.insert(QString::fromLatin1(SelkaRepository::kTokenKey), u"selka-velho"_qs);
        const QString validate = u"/selka/api/auth/validate-token"_qs;
        DevScript refused{401};
        refused.times = 1;
        // The delay goes to the step that is to be interrupted: the validation here, or the dialog
        // through slowDialog below. The other step answers without one.
        if (!duringDialog) refused.delay = 300ms;
        fx->server().script("POST", validate, refused);
        int dialogs = 0;
        slowDialog(duringDialog ? 300ms : 0ms, dialogs);

        AgentConversation c(deps(), agents::kSelka, road == u"history"_qs ? std::optional(kSeedChat) : std::nullopt);
        // For the history road the opening is itself the work to be interrupted, so it is not run
        // here.
        if (road != u"history"_qs) runTask(c.open());
        // Drops what setup and opening have sent, so the loop at the end sees only requests of the
        // interrupted road.
        fx->server().clearRequests();
        // Starts with one blank entry, so an empty list at the end proves that the task finished
        // and assigned its result rather than being abandoned.
        QList<ChatSummary> listed{ChatSummary{}};
        QCoro::Task<void> work = road == u"question"_qs ? c.send(u"Como funciona o registro?"_qs, std::nullopt)
                                 : road == u"history"_qs ? c.open()
                                                         : listInto(c, listed);
        if (duringDialog)
            QVERIFY(QTest::qWaitFor([&] { return dialogs == 1; }, 5000));
        else
            QVERIFY(QTest::qWaitFor([&] { return fx->server().requestsTo(validate).size() == 1; }, 5000));
        endBy(end, c, fx->auth());
        // Taken after the end but before the task goes on, so that a dialog, or a write to the
        // secure store, made by the resumed road shows up as a difference.
        const int dialogsAtEnd = dialogs;
        const QString key = QString::fromLatin1(SelkaRepository::kTokenKey);
        const bool storedAtEnd = secure.contains(key);
        const QString tokenAtEnd = secure.value(key);
        runTask(std::move(work));

        // No dialog, no sign-in, no question, no history request; nothing written back.
        QCOMPARE(dialogs, dialogsAtEnd);
        QCOMPARE(dialogsAtEnd, duringDialog ? 1 : 0);
        // The validation was already sent when the conversation ended. It is the one path of this
        // back end that may appear.
        for (const DevRequest& r : fx->server().requests())
            QVERIFY2(!r.path.startsWith(u"/selka/"_qs) || r.path == validate, qPrintable(r.path));
        QCOMPARE(secure.contains(key), storedAtEnd);
        QCOMPARE(secure.value(key), tokenAtEnd);
        // Signing out removes the stored token, while closing or starting a new chat leaves the
        // old one in place.
        QCOMPARE(storedAtEnd, end != u"sign out"_qs);
        QVERIFY(!selka.hasSession());
        if (road == u"list"_qs) QVERIFY(listed.isEmpty());
        // Not checked after close, which gives no signal to say the exchange is over. The same
        // condition is used in the next two tests.
        if (end != u"close"_qs) QVERIFY(!c.state().busy);
    }

    void selkaQuestionSplitOutlivedByItsExchange_data() {
        QTest::addColumn<QString>("end");
        for (const char* end : {"close", "sign out", "new chat"}) QTest::newRow(end) << end;
    }
    void selkaQuestionSplitOutlivedByItsExchange() {
        QFETCH(QString, end);
        SelkaRepository& selka = fx->services().selkaRepository();
        QVERIFY(QTest::qWaitFor([&] { return selka.hasSession(); }, 5000));
        const QString decompose = u"/selka/api/decompose"_qs;
        DevScript slow;
        // The question is first posted to be split and only then asked. Here the session is valid,
        // so this first request is the wait that gets interrupted.
        slow.delay = 400ms;
        slow.times = 1;
        fx->server().script("POST", decompose, slow);
        AgentConversation c(deps(), agents::kSelka, std::nullopt);
        runTask(c.open());
        fx->server().clearRequests();

        QCoro::Task<void> exchange = c.send(u"Qual o prazo do registro?"_qs, std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return fx->server().requestsTo(decompose).size() == 1; }, 5000));
        endBy(end, c, fx->auth());
        runTask(std::move(exchange));

        // The split may still come back, but the question itself must not follow it.
        QCOMPARE(fx->server().requestsTo(u"/selka/api/chat"_qs).size(), 0);
        if (end != u"close"_qs) QVERIFY(!c.state().busy);
    }

    void hrGraphTokenWaitOutlivedByItsExchange_data() {
        QTest::addColumn<bool>("duringDialog");
        QTest::addColumn<QString>("end");
        for (const char* end : {"close", "sign out", "new chat"}) {
            QTest::addRow("renewal, %s", end) << false << end;
            QTest::addRow("dialog, %s", end) << true << end;
        }
    }
    void hrGraphTokenWaitOutlivedByItsExchange() {
        QFETCH(bool, duringDialog);
        QFETCH(QString, end);
        // The HR webhook and the identity stand-in share the build's fixed port.
        DevServer hr;
        if (hr.listenTls(QUrl(agents::tuliWebhookUrl()).port()) == 0)
            QSKIP("the HR assistant's fixed port is in use");
        MsalService& msal = fx->services().msalService();
        // As the stand-in logs it: without the empty tenant's segment.
        const QString tokenPath =
            u"/"_qs + msal.settings().tokenEndpoint().path().split(u'/', Qt::SkipEmptyParts).join(u'/');
        // The Graph token is stale: a renewal first, then the dialog.
        fx->fakes().clock->advance((AuthController::kTokenLifetimeSeconds + 1) * 1000LL);
        // With a refresh token in the store the renewal is tried first and is refused after 300
        // ms. Without one the road goes to the dialog, so the choice of row decides which wait is
        // interrupted.
        if (!duringDialog) {
            fx->fakes().secureStore->values.insert(MsalService::refreshTokenKey, u"ms-rt-velho"_qs);
            DevScript refused{400};
            refused.delay = 300ms;
            refused.times = 1;
            hr.script("POST", tokenPath, refused);
        }
        int dialogs = 0;
        slowDialog(duringDialog ? 300ms : 0ms, dialogs);
        auto c = make(agents::kTuli);

        QCoro::Task<void> exchange = c->send(u"Qual é o meu cargo?"_qs, std::nullopt);
        if (duringDialog)
            QVERIFY(QTest::qWaitFor([&] { return dialogs == 1; }, 5000));
        else
            QVERIFY(QTest::qWaitFor([&] { return hr.requestsTo(tokenPath).size() == 1; }, 5000));
        endBy(end, *c, fx->auth());
        const int dialogsAtEnd = dialogs;
        runTask(std::move(exchange));

        // When the refused renewal comes back after the end, it must not lead on to a dialog that
        // nobody wants any more.
        QCOMPARE(dialogs, dialogsAtEnd);
        QCOMPARE(dialogsAtEnd, duringDialog ? 1 : 0);
        // The exchange stopped before the token was obtained, so the question never reaches the
        // webhook.
        QCOMPARE(hr.requestsTo(u"/webhook/tuli-v2-consulta"_qs).size(), 0);
        if (end != u"close"_qs) QVERIFY(!c->state().busy);
    }

    void questionWhileTheHistoryLoads_data() {
        QTest::addColumn<bool>("backEndDown");
        QTest::addColumn<QStringList>("history");
        QTest::newRow("the back end's history")
            << false
            << QStringList{u"user: Impressora do terceiro andar sem rede"_qs,
                           u"agent: Reiniciei a fila de impressão do servidor. Tente imprimir de novo."_qs};
        QTest::newRow("back end down: this computer's copy")
            << true << QStringList{u"user: cópia local"_qs, u"agent: resposta local"_qs};
    }
    void questionWhileTheHistoryLoads() {
        QFETCH(bool, backEndDown);
        QFETCH(QStringList, history);
        LocalChatStore& store = fx->services().localChatStore();
        // Stored in both rows with a text unlike the back end's. The first row thus shows that the
        // remote history wins, the second that the copy is used when the request fails.
        store.append(agents::kZarvo, kSeedChat, ChatRole::user, u"cópia local"_qs, email);
        store.append(agents::kZarvo, kSeedChat, ChatRole::agent, u"resposta local"_qs, email);
        const QString historyPath = u"/api/history/"_qs + email + u"/"_qs + kSeedChat;
        DevScript slow{backEndDown ? 503 : 0};
        // Long enough for the question to be answered, the first command to run and the card to
        // appear before the history arrives.
        slow.delay = 600ms;
        slow.times = 1;
        fx->server().script("GET", historyPath, slow);

        AgentConversation c(deps(), agents::kZarvo, kSeedChat);
        QCoro::Task<void> opening = c.open();
        // Sent while open is still suspended, so the entries of this exchange exist before the
        // history that belongs above them.
        QCoro::Task<void> exchange = c.send(u"A impressora não imprime"_qs, std::nullopt);
        QVERIFY(waitForCard(c));
        QVERIFY(fx->server().requestsTo(historyPath).size() == 1);
        runTask(std::move(opening));

        // The history first, then the question and all that followed it, once.
        const QStringList asked{u"user: A impressora não imprime"_qs,
                                u"agent: Vou conferir o seu usuário e reiniciar o spooler de impressão."_qs,
                                u"tool: whoami done ok"_qs, u"tool: Restart-Service -Name Spooler awaitingApproval"_qs};
        // The late history is put in front of what is already there. It neither replaces the
        // exchange nor leaves a greeting between the two.
        QCOMPARE(linesOf(c.state()), history + asked);
        QSet<QString> ids;
        for (const ConversationEntry& e : c.state().entries)
            if (e.message()) ids.insert(e.message()->id);
        // History and question were numbered independently of each other's arrival, so this guards
        // against two bubbles sharing an id. With a repeated id the set would be smaller than the
        // number of messages.
        QCOMPARE(ids.size(), c.state().msgCount());
        QVERIFY(c.state().busy);

        // The card still answers, and the exchange ends.
        const quint64 card = waitingCard(c.state());
        QVERIFY(card != 0);
        // A refusal is also sent back as a result, so the assistant still gives its closing
        // answer.
        c.answerApproval(card, false);
        runTask(std::move(exchange));
        QVERIFY(!c.state().busy);
        QVERIFY2(linesOf(c.state()).last().startsWith(u"agent: Veja o que voltou:"_qs),
                 qPrintable(linesOf(c.state()).last()));
        runTask(c.send(u"Esqueci a senha"_qs, std::nullopt));
        QVERIFY(linesOf(c.state()).last().startsWith(u"agent: Para redefinir a senha"_qs));
    }

    void webhookCookiesStayWithTheirPerson() {
        const QString path = u"/webhook/bots/compras"_qs;
        fx->server().seed().agents.bots[0].restricted = false;  // the next person may use it too
        DevScript setsCookie;
        setsCookie.headers = {{"Set-Cookie", "bot_session=carolina; Path=/"}};
        // The second reply sets no cookie. The header checked after it can therefore come only
        // from what was remembered from the first.
        setsCookie.times = 1;
        fx->server().script("POST", path, setsCookie);
        auto c = make(u"compras"_qs);
        runTask(c->send(u"Olá"_qs, std::nullopt));
        runTask(c->send(u"De novo"_qs, std::nullopt));
        QCOMPARE(fx->server().requestsTo(path).constLast().header("Cookie"), QByteArray("bot_session=carolina"));
        c.reset();

        runTask(fx->auth().signOut());
        QVERIFY(fx->signIn(kOtherPerson));
        // stored and the local store calls use this address, so it has to follow the sign-in.
        email = kOtherPerson;
        AllAgentsProvider& agents = fx->services().allAgents();
        // Waits for the bot itself rather than for a number of agents, because the new person may
        // see a list of another length.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::any_of(agents.value().begin(), agents.value().end(),
                                   [](const DornellAgent& a) { return a.id == u"compras"_qs; });
            },
            5000));
        auto next = make(u"compras"_qs);
        runTask(next->send(u"Olá"_qs, std::nullopt));
        QCOMPARE(linesOf(next->state()).last(), u"agent: Você disse: Olá"_qs);
        QVERIFY(fx->server().requestsTo(path).constLast().header("Cookie").isEmpty());
    }

    void secondSendWhileBusyDoesNothing() {
        auto c = make(agents::kZarvo);
        fx->server().script("POST", u"/api/chat"_qs, DevScript{0, {}, {}, "application/json", {}, 200ms, false, 1});
        QCoro::Task<void> first = c->send(u"Esqueci a senha"_qs, std::nullopt);
        // Busy is already set when send returns for the first time, before the event loop runs, so
        // a second tap right after it is caught.
        QVERIFY(c->state().busy);
        QSignalSpy cleared(c.get(), &AgentConversation::composerCleared);
        runTask(c->send(u"Outra pergunta"_qs, std::nullopt));
        // The draft of the ignored question stays in the composer.
        QCOMPARE(cleared.size(), 0);
        runTask(std::move(first));
        QCOMPARE(chatPosts(fx->server()).size(), 1);
        QCOMPARE(linesOf(c->state()).filter(u"user: "_qs).size(), 1);
        QVERIFY(!c->state().busy);
    }

    void conversationList_data() {
        QTest::addColumn<QString>("agentId");
        QTest::addColumn<QStringList>("ids");
        // The local chat comes first, then the one from the back end. "chat_5" is in the scripted
        // list too but belongs to the HR assistant, so it is left out.
        QTest::newRow("IT assistant: its remote list and the local one") << "zarvo"
                                                                        << QStringList{u"chat_9"_qs, kSeedChat};
        QTest::newRow("webhook assistant: local only") << "compras" << QStringList{u"chat_9"_qs};
    }
    void conversationList() {
        QFETCH(QString, agentId);
        QFETCH(QStringList, ids);
        fx->services().localChatStore().append(agentId, u"chat_9"_qs, ChatRole::user, u"Local"_qs, email);
        // A conversation of another assistant in the remote list stays out.
        const QString listPath = u"/api/chats/"_qs + email;
        // Answers one request only. The list read after the deletions comes from the server's own
        // data, so a chat that was not really deleted would be back.
        fx->server().script("GET", listPath,
                            DevScript{200, std::nullopt,
                                      QByteArray("{\"chats\":[{\"id\":\"chat_5\",\"title\":\"RH\",\"agent_id\":"
                                                 "\"tuli-v2\"},{\"id\":\"") +
                                          kSeedChat.toUtf8() + "\",\"title\":\"Impressora\",\"agent_id\":\"zarvo\"}]}",
                                      "application/json", {}, 0ms, false, 1});
        auto c = make(agentId);
        QStringList got;
        for (const ChatSummary& s : runTask(c->agentChats())) got << s.id;
        QCOMPARE(got, ids);

        runTask(c->deleteChatEverywhere(u"chat_9"_qs));
        runTask(c->deleteChatEverywhere(kSeedChat));
        got.clear();
        for (const ChatSummary& s : runTask(c->agentChats())) got << s.id;
        QCOMPARE(got.contains(kSeedChat), false);
        QCOMPARE(got.contains(u"chat_9"_qs), false);
        // Deleting reaches the back end for the IT assistant. For the webhook assistant, whose
        // chats are local only, the server's conversation with this id must still exist.
        QCOMPARE(fx->server().seed().chat.find(email, kSeedChat) == nullptr, agentId == agents::kZarvo);
    }
};

// Supplies main with a Qt application and runs the private slots. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestAgentConversation)
#include "tst_agent_conversation.moc"
