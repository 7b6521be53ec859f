/*
 * Drives the chat controller against a TLS server running in the same process and checks three
 * outcomes: the published state, the requests the server recorded, and the stored preferences.
 * init() builds a new server, repository and controller for each test and leaves a session open
 * with iniciar() finished, so a test body begins on a ready conversation. Tests about overlap hold
 * the task returned by enviar() or abrirConversa(), act while it is suspended, and then pass it to
 * runTask to finish it. Server scripts stretch or spoil single replies, and lines() flattens the
 * conversation into strings so that kind, order and text can be compared at once.
 */
#include "core/http/url_guard.h"
#include "dev_server.h"
#include "features/quendra/state/chat_controller.h"
#include "support/async_test.h"
#include "support/fakes.h"

#include <QCoroTimer>
#include <QTimer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// The part before the @ is the user's key in the server's paths and in its seeded chats, so a
// change to this address has to be repeated in the literal paths and seeds used by the tests.
const QString kAna = QStringLiteral("ana.souza@grupodornell.com.br");
const QString kBruno = QStringLiteral("bruno.lima@grupodornell.com.br");
const QString kQuestion = QStringLiteral("Como é a calibração?");
const QString kConnectionError = QStringLiteral("Erro de conexão com o servidor.");

// Status and body keep their defaults, so the server still gives its own answer, just later.
// `times` is the number of requests the script covers: two questions that both have to be slow
// need 2.
DevScript delayed(std::chrono::milliseconds delay, int times = 1) {
    DevScript s;
    s.delay = delay;
    s.times = times;
    return s;
}

// Fixes both status and body, which lets a test hand the client a refusal or a reply of the wrong
// shape in place of what the server would produce itself.
DevScript answer(int status, const QByteArray& body) {
    DevScript s;
    s.status = status;
    s.rawBody = body;
    return s;
}

// A recogniser that finds no document after `wait`: a send stays on its way that long.
QuendraChatController::DocumentRecogniser slowRecogniser(std::chrono::milliseconds wait) {
    // The captured `wait` lives in the lambda object, not in the coroutine frame. It is read
    // before the first suspension, so the suspended part needs only the timer, which the frame
    // owns.
    return [wait](QString) -> QCoro::Task<std::optional<DocumentoReconhecido>> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(wait);
        // Resumes from the event loop when the timer fires, so a caller that does not let events
        // run stays suspended here.
        co_await timer;
        co_return std::nullopt;
    };
}

// The texts of the current conversation's items: "eu:", "quendra:", "oferta:" or "erro:" and the text.
QStringList lines(const QuendraChatState& state) {
    QStringList out;
    for (const ItemDaConversa& item : state.itens()) {
        // An item of a kind not tested in this chain adds no string. A new kind therefore needs a
        // branch here, or comparisons of size and position will pass over it.
        if (const auto* m = std::get_if<MensagemQuendra>(&item))
            out << (m->ehUsuario ? QStringLiteral("eu:") : QStringLiteral("quendra:")) + m->texto;
        else if (const auto* o = std::get_if<OfertaDeDocumento>(&item))
            out << QStringLiteral("oferta:") + o->texto;
        else if (const auto* e = std::get_if<BlocoDeErro>(&item))
            out << QStringLiteral("erro:") + e->mensagem + (e->pergunta ? QStringLiteral(" [") + *e->pergunta + u']'
                                                                          : QString());
    }
    return out;
}

}  // namespace

// One object serves all the test functions, so members keep their values from test to test unless
// init() resets them. The declaration order matches the dependencies: the repository is given the
// server's address, and the controller is given the repository.
class TestChatController : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    MemorySecureStore store;
    MemoryPreferences preferences;
    FakeClock clock;
    // Milliseconds handed to the controller as its steady time. It moves only when a test adds to
    // it, and neither it nor `clock` is set back between tests, so assertions should rest on
    // differences and not on absolute values.
    qint64 monotonicMs = 1000;
    std::unique_ptr<QuendraRepository> repo;
    std::unique_ptr<QuendraChatController> chat;

    // The base address given to the repository ends in /quendra, and the server matches scripts
    // and recorded requests on the full path, so the prefix has to be put back here.
    QString path(const char* p) const { return QStringLiteral("/quendra") + QString::fromLatin1(p); }
    QString chatPath() const { return path("/api/chat"); }
    // Returns a copy, so an id saved before novaConversa() or a deletion still names the old
    // conversation afterwards.
    QString cur() const { return chat->state().chatId; }

    // Works only after the token has been seeded in the server. Tests also call it to sign the
    // first user in again after the session was forgotten or refused.
    void openSession() {
        runTask(repo->abrirSessao(MsTokens{QStringLiteral("ms-ana"), QStringLiteral("id"), std::nullopt}));
    }

private Q_SLOTS:
    // Runs once, ahead of the first init(). The setting is static and stays in force for the whole
    // run, so the guard knows the local host before a repository makes its first request.
    void initTestCase() { UrlGuard::setCorporateDomain(QStringLiteral("localhost")); }

    void init() {
        server = std::make_unique<DevServer>();
        // Listening has to come before the base address is read below. A zero result fails the
        // set-up, and the test function is then not run.
        QVERIFY(server->listenTls() != 0);
        server->seed().msAccessTokens.insert(QStringLiteral("ms-ana"), kAna);
        server->seed().msAccessTokens.insert(QStringLiteral("ms-bruno"), kBruno);
        // Without this, the active conversation stored by one test would be found by iniciar() in
        // the next.
        store.values.clear();
        preferences.values.clear();
        QuendraRepository::Settings s;
        s.baseUrl = server->tlsBaseUrl().toString() + QStringLiteral("/quendra");
        s.timeouts.connect = 3s;
        // Sits between the scripted delays: replies held for 300 or 400 ms arrive in time, while
        // the 3000 ms of the time-out row exceeds it.
        s.timeouts.receive = 1500ms;
        s.timeouts.send = 1500ms;
        s.decomposeTimeout = 500ms;
        s.extraCaCertificates = DevServer::testCaCertificates();
        repo = std::make_unique<QuendraRepository>(store, s);
        // The session has to be open before iniciar() below, which reads the conversation list
        // from the server.
        openSession();

        QuendraChatController::Settings cs;
        // These values are tied to waits in the tests. A quiet spell of 150 ms spans five ticks of
        // 30 ms, a login of 600 ms outlasts the 300 ms wait, and a pause of 100 ms goes past the
        // 50 ms list reload.
        cs.tick = 30ms;
        cs.loginWait = 300ms;
        cs.relistDelay = 50ms;
        // Reads the member at each call, so a test moves elapsed time by changing monotonicMs,
        // even while a query is running.
        cs.monotonic = [this] { return monotonicMs; };
        chat = std::make_unique<QuendraChatController>(*repo, preferences, clock, cs);
        runTask(chat->iniciar(kAna, std::nullopt));
    }
    // Takes things down in the reverse of their construction, so the controller goes before the
    // repository it works through, and the server goes last.
    void cleanup() {
        chat.reset();
        repo.reset();
        server.reset();
    }

    // The text is sent with blanks around it and expected without them, both in the user's bubble
    // and in the question kept with the answer.
    void aQuestionIsAnsweredInItsConversation() {
        QVERIFY(cur().startsWith(QStringLiteral("chat_")));
        QVERIFY(chat->state().ehNova);
        runTask(chat->enviar(kAna, QStringLiteral("  ") + kQuestion + QStringLiteral(" ")));
        const QuendraChatState& s = chat->state();
        QCOMPARE(lines(s).size(), 2);
        QCOMPARE(lines(s)[0], QStringLiteral("eu:") + kQuestion);
        // The second item has to be a message: std::get throws if it is an offer or an error card.
        const MensagemQuendra reply = std::get<MensagemQuendra>(s.itens()[1]);
        QVERIFY(reply.podeExportar());
        QVERIFY(reply.temFontesParaMostrar());
        QCOMPARE(reply.pergunta.value_or(QString()), kQuestion);
        // The test leaves monotonicMs alone, so the elapsed time is exactly zero however long the
        // exchange really takes.
        QCOMPARE(reply.decorrido.value_or(QString()), QStringLiteral("00:00"));
        QVERIFY(s.consultas.isEmpty());
        QVERIFY(!s.ehNova);
        // The new conversation is listed once the server knows it.
        QTRY_COMPARE(chat->state().conversas.size(), 1);
        QCOMPARE(chat->state().conversas[0].id, cur());
        // One read comes from iniciar() in the set-up and one from the reload after the answer.
        // The wait above has already seen the second one's result, so the count is settled.
        QCOMPARE(server->requestsTo(path("/api/chats/ana.souza")).size(), 2);
    }

    void blanksDoNothingAndAnImageSkipsDecomposition() {
        runTask(chat->enviar(kAna, QStringLiteral("   ")));
        QVERIFY(server->requestsTo(chatPath()).isEmpty());

        runTask(chat->enviar(kAna, QString(), QStringLiteral("data:image/png;base64,AA==")));
        // The placeholder exists only in the shown bubble. The request checked below carries an
        // empty message beside the image.
        QCOMPARE(lines(chat->state()).value(0), QStringLiteral("eu:Analisando imagem…"));
        QVERIFY(server->requestsTo(path("/api/decompose")).isEmpty());
        const Json body = json::parse(server->requestsTo(chatPath()).constLast().body).value();
        QCOMPARE(lenient::text(body, "message"), QString());
        QVERIFY(lenient::has(body, "image"));
    }

    void aSecondSendInTheSameConversationIsDropped() {
        // The recogniser holds the first send before its query exists.
        chat->setRecogniser(slowRecogniser(150ms));
        // The coroutine runs at once up to its first suspension, which leaves it waiting in the
        // recogniser. Holding the task lets the second send run to its end in between, so it meets
        // a conversation that is taken but has no query yet.
        QCoro::Task<void> first = chat->enviar(kAna, QStringLiteral("primeira"));
        runTask(chat->enviar(kAna, QStringLiteral("segunda")));
        runTask(std::move(first));
        QCOMPARE(server->requestsTo(chatPath()).size(), 1);
        QCOMPARE(lines(chat->state()).value(0), QStringLiteral("eu:primeira"));

        // While the question runs, too.
        server->script("POST", chatPath(), delayed(300ms));
        // The slow recogniser is still installed, so the query appears only after about 150 ms and
        // has to be waited for before the next send.
        QCoro::Task<void> running = chat->enviar(kAna, QStringLiteral("terceira"));
        QTRY_VERIFY(chat->state().consultaAtiva());
        runTask(chat->enviar(kAna, QStringLiteral("quarta")));
        runTask(std::move(running));
        // Two requests stand for "primeira" and "terceira"; both sends made while the conversation
        // was busy were dropped and not queued.
        QCOMPARE(server->requestsTo(chatPath()).size(), 2);
        QVERIFY(!lines(chat->state()).join(u'\n').contains(QStringLiteral("quarta")));
    }

    void anotherConversationRunsItsOwnQueryOnOneClock() {
        server->script("POST", chatPath(), delayed(300ms, 2));
        const QString a = cur();
        // The user moves to a new conversation before this send has finished, so the question has
        // to stay with the conversation it was sent from and not with the one now current.
        QCoro::Task<void> first = chat->enviar(kAna, QStringLiteral("na primeira"));
        chat->novaConversa();
        const QString b = cur();
        QVERIFY(a != b);
        QCoro::Task<void> second = chat->enviar(kAna, QStringLiteral("na segunda"));
        QTRY_COMPARE(chat->state().consultas.size(), 2);
        // Giving up here touches only this conversation.
        int published = 0;
        connect(chat.get(), &QuendraChatController::changed, this, [&] { ++published; });
        // The replies are held for 300 ms and the clock ticks every 30 ms, so about ten notices
        // fit in that time. Asking for three leaves room for a slow machine.
        QTRY_VERIFY(published >= 3);  // the shared clock ticks
        runTask(std::move(first));
        runTask(std::move(second));
        // Two messages per conversation, the question and its answer, show that neither reply
        // landed in the other's buffer.
        QCOMPARE(chat->state().buffer.value(a).size(), 2);
        QCOMPARE(chat->state().buffer.value(b).size(), 2);
        QCOMPARE(chat->state().buffer.value(a)[1].pergunta.value_or(QString()), QStringLiteral("na primeira"));
        QTRY_COMPARE(chat->state().conversas.size(), 2);  // both new: both listed
        // The delayed list reloads of both sends still publish once each; after
        // them the state goes quiet: a running clock would tick every 30 ms.
        int tries = 0;
        // Each round counts notices for 150 ms. A leftover reload spoils one round and the next
        // comes out at zero, which ends the loop. A clock still running would spoil all ten
        // rounds, about 1.5 s, and the comparison below would fail.
        do {
            published = 0;
            QTest::qWait(150);
        } while (published != 0 && ++tries < 10);
        QCOMPARE(published, 0);  // no query, no clock
    }

    void cancelThenAskKeepsTheNewQuestion() {
        server->script("POST", chatPath(), delayed(2s));
        QCoro::Task<void> given = chat->enviar(kAna, QStringLiteral("a desistida"));
        QTRY_VERIFY(chat->state().consultaAtiva());
        // Waits until the request has reached the server, so the cancellation hits a question in
        // flight and the two-second script has been taken up by the question it was meant for.
        QTRY_COMPARE(server->requestsTo(chatPath()).size(), 1);
        chat->cancelarConsulta();
        QVERIFY(!chat->state().consultaAtiva());

        // Makes sure that the next question meets the 300 ms script and not what is left of the
        // slow one.
        server->clearScripts();
        server->script("POST", chatPath(), delayed(300ms));
        QCoro::Task<void> asked = chat->enviar(kAna, QStringLiteral("a nova"));
        QTRY_VERIFY(chat->state().consultaAtiva());
        // The new question is held for 300 ms, so it is still running when the cancelled task
        // unwinds. That is the moment when the old task could wrongly clear the newer query or add
        // a card.
        runTask(std::move(given));
        // The given-up question ended without touching the new one, and shows no card.
        QVERIFY(chat->state().consultaAtiva());
        QVERIFY(chat->state().erros.isEmpty());
        runTask(std::move(asked));
        const QStringList shown = lines(chat->state());
        // The given-up question keeps its bubble but gets no answer, hence three lines and not
        // four.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0], QStringLiteral("eu:a desistida"));
        QCOMPARE(shown[1], QStringLiteral("eu:a nova"));
        QVERIFY(shown[2].startsWith(QStringLiteral("quendra:")));
        QCOMPARE(std::get<MensagemQuendra>(chat->state().itens()[2]).pergunta.value_or(QString()),
                 QStringLiteral("a nova"));
    }

    void cancelWithoutAQueryHereDoesNothing() {
        server->script("POST", chatPath(), delayed(300ms));
        QCoro::Task<void> running = chat->enviar(kAna, QStringLiteral("na primeira"));
        QTRY_VERIFY(chat->state().consultaAtiva());
        // The running query belongs to the conversation just left. The current one has none, so
        // the cancellation below finds nothing to stop and the count stays at one.
        chat->novaConversa();
        chat->cancelarConsulta();
        QCOMPARE(chat->state().consultas.size(), 1);
        runTask(std::move(running));
        QVERIFY(chat->state().consultas.isEmpty());
    }

    void signOutMidQueryLeavesNothing() {
        server->script("POST", chatPath(), delayed(400ms));
        QCoro::Task<void> running = chat->enviar(kAna, kQuestion);
        QTRY_VERIFY(chat->state().consultaAtiva());
        // The send is still suspended when the state is emptied. Once resumed, it has to notice
        // that its query is gone; otherwise its late answer would recreate a buffer entry, a card
        // or a list row for a user who has left.
        chat->reset();
        QVERIFY(chat->state().consultas.isEmpty());
        QVERIFY(chat->state().chatId.isEmpty());
        runTask(std::move(running));
        QVERIFY(chat->state().buffer.isEmpty());
        QVERIFY(chat->state().erros.isEmpty());
        QVERIFY(chat->state().conversas.isEmpty());
    }

    void theActiveConversationIsKeptPerUser() {
        const QString ana = cur();
        runTask(chat->enviar(kAna, kQuestion));
        // The conversation that iniciar() made up is not stored, not even after a question. The
        // preference is first written by novaConversa() below.
        QCOMPARE(preferences.value(QuendraChatController::activeChatKey(kAna)), std::nullopt);
        chat->novaConversa();
        const QString anasNewChat = cur();
        QCOMPARE(preferences.value(QuendraChatController::activeChatKey(kAna)).value_or(QString()), anasNewChat);

        // Another person in the same process starts afresh.
        runTask(repo->esquecerSessao());
        runTask(repo->abrirSessao(MsTokens{QStringLiteral("ms-bruno"), QStringLiteral("id"), std::nullopt}));
        // reset() is not called between the users: starting with a different address has to drop
        // the earlier user's buffer and list by itself.
        runTask(chat->iniciar(kBruno, std::nullopt));
        QVERIFY(cur() != ana && cur() != anasNewChat);
        QVERIFY(chat->state().ehNova);
        QVERIFY(chat->state().buffer.isEmpty());
        QVERIFY(chat->state().conversas.isEmpty());

        // Ana back: her stored conversation, not Bruno's.
        runTask(repo->esquecerSessao());
        openSession();
        runTask(chat->iniciar(kAna, std::nullopt));
        // The stored id belongs to the later conversation, in which nothing was asked, so the
        // server does not list it. The answered one is listed and is opened instead.
        QCOMPARE(cur(), ana);  // listed by the server, opened
        QCOMPARE(lines(chat->state()).size(), 2);
    }

    // Whether the current conversation has items agrees with its items,
    // whichever part holds them; another conversation's do not count.
    void hasItemsAgreesWithTheItems_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<bool>("current");
        // Six parts, each for the current and for another conversation, give twelve rows.
        for (const char* part : {"none", "history", "emptyHistory", "buffer", "offer", "error"}) {
            QTest::addRow("%s, current", part) << QString::fromLatin1(part) << true;
            QTest::addRow("%s, another", part) << QString::fromLatin1(part) << false;
        }
    }
    void hasItemsAgreesWithTheItems() {
        QFETCH(QString, part);
        QFETCH(bool, current);
        QuendraChatState state;
        state.chatId = QStringLiteral("chat_a");
        const QString id = current ? state.chatId : QStringLiteral("chat_b");
        const MensagemQuendra message{QStringLiteral("m-1"), true, QStringLiteral("Olá")};
        if (part == u"history") state.historico.insert(id, {message});
        // The key exists but its list is empty, so an answer based on the key alone would be
        // wrong.
        if (part == u"emptyHistory") state.historico.insert(id, {});
        if (part == u"buffer") state.buffer.insert(id, {message});
        if (part == u"offer") state.ofertas.insert(id, OfertaDeDocumento{QStringLiteral("o-1"), {}, QStringLiteral("x")});
        if (part == u"error") state.erros.insert(id, BlocoDeErro{QStringLiteral("e-1"), QStringLiteral("falhou"), {}});
        QCOMPARE(state.hasItems(), !state.itens().isEmpty());
        // Spells out the expected value apart from itens(), so the test also fails if both methods
        // are wrong in the same way.
        QCOMPARE(state.hasItems(), current && part != u"none" && part != u"emptyHistory");
    }

    void failuresBecomeCards_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("card");
        // The text of the card comes from the body's "detail", and no question is attached.
        QTest::newRow("server detail, no retry") << 500 << QByteArray(R"({"detail":"Fila cheia"})") << 0 << false
                                                 << "erro:Fila cheia";
        QTest::newRow("expired session, retry")
            << 401 << QByteArray("{}") << 0 << false
            << "erro:Sessão do Quendra expirada — envie a mensagem de novo para reautenticar. [pergunta]";
        // The card's wording is fixed: it speaks of eight minutes although the limit set for these
        // tests is 1500 ms.
        QTest::newRow("time-out")
            << 0 << QByteArray() << 3000 << false
            << "erro:A consulta ultrapassou 8 minutos e foi interrompida. A fila de indexação do servidor pode "
               "estar ocupada. [pergunta]";
        QTest::newRow("dropped") << 0 << QByteArray() << 0 << true << "erro:Erro de conexão com o servidor. [pergunta]";
        // The status is a success, but "sources" is a number, so the whole answer is refused and
        // ends in the same card as a dropped connection.
        QTest::newRow("unreadable answer") << 200 << QByteArray(R"({"response":"r","sources":7})") << 0 << false
                                           << "erro:Erro de conexão com o servidor. [pergunta]";
    }
    void failuresBecomeCards() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(bool, drop);
        QFETCH(QString, card);
        DevScript s = answer(status, body);
        // Status zero marks the rows without a scripted answer. Assigning an empty array still
        // leaves the body set, so it has to be cleared for the script to carry only the delay or
        // the drop.
        if (!status) s.rawBody.reset();
        s.delay = std::chrono::milliseconds(delayMs);
        s.drop = drop;
        server->script("POST", chatPath(), s);
        runTask(chat->enviar(kAna, QStringLiteral("pergunta")));
        QCOMPARE(lines(chat->state()), QStringList({QStringLiteral("eu:pergunta"), card}));
        QVERIFY(chat->state().consultas.isEmpty());
        // Dismissing takes away the card alone; the question's bubble is the one line left.
        chat->dispensarErro();
        QCOMPARE(lines(chat->state()).size(), 1);
    }

    void sessionCheckFailures() {
        runTask(repo->esquecerSessao());
        // No login callback has been installed on this controller, so the missing session ends as
        // a cancelled login. The text appears only inside the card, for a retry, and not as a sent
        // bubble.
        runTask(chat->enviar(kAna, QStringLiteral("sem sessão")));
        QCOMPARE(lines(chat->state()), QStringList(QStringLiteral("erro:Login Microsoft cancelado. [sem sessão]")));
        QVERIFY(!chat->state().preparandoSessao);

        // A login slower than the wait: the card, and the session opens later all the same.
        chat->pedirLogin = []() -> QCoro::Task<std::optional<MsTokens>> {
            QTimer wait;
            wait.setSingleShot(true);
            // Twice the controller's wait of 300 ms. The card therefore comes first, and the login
            // goes on in the background until it opens the session that the last check waits for.
            wait.start(600ms);
            co_await wait;
            co_return MsTokens{QStringLiteral("ms-ana"), QStringLiteral("id"), std::nullopt};
        };
        runTask(chat->enviar(kAna, QStringLiteral("devagar")));
        QVERIFY(lines(chat->state()).constLast().startsWith(
            QStringLiteral("erro:A autenticação com a Microsoft não foi concluída.")));
        QVERIFY(server->requestsTo(chatPath()).isEmpty());
        QTRY_VERIFY(repo->sessaoAberta());
    }

    void elapsedTimeIgnoresTheWallClock() {
        server->script("POST", chatPath(), delayed(300ms));
        QCoro::Task<void> running = chat->enviar(kAna, kQuestion);
        QTRY_VERIFY(chat->state().consultaAtiva());
        clock.advance(-3600 * 1000);  // the wall clock moves back an hour
        // 65 seconds are added while the query runs, which gives 65 in the live count and "01:05"
        // in the finished answer. Had the wall clock been used, the hour taken off above would
        // show.
        monotonicMs += 65 * 1000;
        QCOMPARE(chat->state().consultaAtiva()->segundos(), 65);
        runTask(std::move(running));
        QCOMPARE(std::get<MensagemQuendra>(chat->state().itens()[1]).decorrido.value_or(QString()),
                 QStringLiteral("01:05"));
    }

    void aRecognisedDocumentOnlyOffers() {
        int asked = 0;
        chat->setRecogniser([&asked](QString texto) -> QCoro::Task<std::optional<DocumentoReconhecido>> {
            ++asked;
            co_return DocumentoReconhecido{QStringLiteral("pop"), QStringLiteral("SGQ"), QStringLiteral("POP"), texto};
        });
        runTask(chat->enviar(kAna, QStringLiteral(" gere um POP ")));
        QCOMPARE(lines(chat->state()), QStringList(QStringLiteral("oferta:gere um POP")));
        QVERIFY(server->requestsTo(chatPath()).isEmpty());

        // value() gives a copy, so the offer stays usable while answering it changes the state's
        // own entry.
        const OfertaDeDocumento oferta = chat->state().ofertas.value(cur());
        runTask(chat->responderComoPergunta(kAna, oferta));
        // Answering as a question bypasses the recogniser. Asked again, it would recognise the
        // same text and put up the same offer once more.
        QCOMPARE(asked, 1);
        QCOMPARE(lines(chat->state()).value(0), QStringLiteral("eu:gere um POP"));
        QCOMPARE(server->requestsTo(chatPath()).size(), 1);
    }

    // A question checked for a document request is at work from the start:
    // its clock runs on into its query; giving it up ends the check, and
    // nothing of it is sent.
    void theDocumentCheckIsAtWork_data() {
        QTest::addColumn<bool>("giveUp");
        QTest::newRow("then asked") << false;
        QTest::newRow("given up") << true;
    }
    void theDocumentCheckIsAtWork() {
        QFETCH(bool, giveUp);
        server->script("POST", chatPath(), delayed(300ms));
        chat->setRecogniser(slowRecogniser(300ms));
        QCoro::Task<void> sending = chat->enviar(kAna, kQuestion);
        QTRY_VERIFY(chat->state().recognisingNow());
        // During the check the question is neither a query nor an item; the entry in `recognising`
        // is the only sign of it, and that alone is enough to refuse another question.
        QVERIFY(chat->state().consultas.isEmpty());
        QVERIFY(chat->state().itens().isEmpty());
        QVERIFY(!chat->acceptsQuestion());
        monotonicMs += 3000;
        QCOMPARE(chat->state().recognisingNow()->segundos(), 3);
        if (giveUp) {
            chat->cancelarConsulta();
            QVERIFY(!chat->state().recognisingNow());
            QVERIFY(chat->acceptsQuestion());
            runTask(std::move(sending));
            QVERIFY(server->requestsTo(chatPath()).isEmpty());
            QVERIFY(lines(chat->state()).isEmpty());
            QVERIFY(chat->state().recognising.isEmpty());
            return;
        }
        QTRY_VERIFY(chat->state().consultaAtiva());
        QVERIFY(chat->state().recognising.isEmpty());
        // The three seconds added during the check are still counted, so the query takes over the
        // check's starting time and does not begin at zero.
        QCOMPARE(chat->state().consultaAtiva()->segundos(), 3);
        runTask(std::move(sending));
        QCOMPARE(lines(chat->state()).value(0), QStringLiteral("eu:") + kQuestion);
    }

    // "Não, responder como pergunta" while another question of the
    // conversation is still checked: the offer stays rather than vanish.
    void anOfferAnsweredWhileTheConversationIsBusyStays() {
        chat->setRecogniser([](QString texto) -> QCoro::Task<std::optional<DocumentoReconhecido>> {
            co_return DocumentoReconhecido{QStringLiteral("pop"), QStringLiteral("SGQ"), QStringLiteral("POP"), texto};
        });
        runTask(chat->enviar(kAna, QStringLiteral("gere um POP")));
        const OfertaDeDocumento oferta = chat->state().ofertas.value(cur());
        // Replaces the recogniser after the offer is up, so the next question is held in its check
        // for 300 ms and keeps the conversation busy.
        chat->setRecogniser(slowRecogniser(300ms));
        QCoro::Task<void> other = chat->enviar(kAna, kQuestion);
        QTRY_VERIFY(chat->state().recognisingNow());
        runTask(chat->responderComoPergunta(kAna, oferta));
        QCOMPARE(chat->state().ofertas.value(cur()).id, oferta.id);
        QVERIFY(server->requestsTo(chatPath()).isEmpty());
        runTask(std::move(other));
        // The one request is the other question's; the refused answer to the offer was neither
        // sent nor queued for later.
        QCOMPARE(server->requestsTo(chatPath()).size(), 1);
        QCOMPARE(lines(chat->state()).value(0), QStringLiteral("eu:") + kQuestion);
    }

    void historyBecomesItems() {
        // A conversation from an earlier run: only the server holds it.
        const QString id = QStringLiteral("chat_antiga");
        server->seed().assistants.quendra.chats[QStringLiteral("ana.souza")].append(
            DevAssistantChat{id, kQuestion, {{QStringLiteral("user"), kQuestion}, {QStringLiteral("bot"), QStringLiteral("A cada 6 meses.")}}});
        runTask(chat->abrirConversa(kAna, id));
        const QList<MensagemQuendra> historico = chat->state().historico.value(id);
        QCOMPARE(historico.size(), 2);
        QVERIFY(historico[0].ehUsuario);
        // The server's history holds bare texts, so the answer gets its question from the user
        // message before it.
        QCOMPARE(historico[1].pergunta.value_or(QString()), kQuestion);
        QVERIFY(historico[1].id.startsWith(QStringLiteral("hist-")));
        QVERIFY(!chat->state().carregandoHistorico);

        server->script("GET", path("/api/history/ana.souza/") + id, answer(500, "{}"));
        // Opening the conversation that is already current reads its history again, which is how
        // the failure is reached. The card follows the messages loaded before.
        runTask(chat->abrirConversa(kAna, id));
        QCOMPARE(lines(chat->state()).constLast(),
                 QStringLiteral("erro:Não foi possível carregar o histórico desta conversa."));

        // A later load that succeeds takes the card away.
        server->clearScripts();
        runTask(chat->abrirConversa(kAna, id));
        QCOMPARE(lines(chat->state()), (QStringList{QStringLiteral("eu:") + kQuestion,
                                                    QStringLiteral("quendra:A cada 6 meses.")}));
        QVERIFY(!chat->state().erros.contains(id));
    }

    // A second conversation opened while the first one's history is read
    // stays loading until its own history comes; a new conversation waits
    // for none.
    void aSecondOpenWaitsForItsOwnHistory() {
        const QString first = QStringLiteral("chat_primeira");
        const QString second = QStringLiteral("chat_segunda");
        // Both conversations go into the same list through this reference; nothing else is
        // inserted into the map while it is in use.
        auto& chats = server->seed().assistants.quendra.chats[QStringLiteral("ana.souza")];
        chats.append(DevAssistantChat{first, kQuestion, {{QStringLiteral("user"), kQuestion}}});
        chats.append(DevAssistantChat{second, QStringLiteral("Recebimento"),
                                      {{QStringLiteral("user"), QStringLiteral("E o recebimento?")}}});
        server->script("GET", path("/api/history/ana.souza/") + first, delayed(50ms));
        server->script("GET", path("/api/history/ana.souza/") + second, delayed(400ms));
        QCoro::Task<void> openFirst = chat->abrirConversa(kAna, first);
        // Started before the first open has finished. The delays of 50 and 400 ms make the first
        // history arrive while the second is still awaited.
        QCoro::Task<void> openSecond = chat->abrirConversa(kAna, second);
        runTask(std::move(openFirst));
        // The first history is stored under its own id, but its arrival neither switches the
        // conversation back nor ends the loading mark, which belongs to the current one.
        QCOMPARE(cur(), second);
        QCOMPARE(chat->state().historico.value(first).size(), 1);
        QVERIFY(chat->state().carregandoHistorico);
        runTask(std::move(openSecond));
        QVERIFY(!chat->state().carregandoHistorico);
        QCOMPARE(lines(chat->state()), QStringList{QStringLiteral("eu:E o recebimento?")});

        server->script("GET", path("/api/history/ana.souza/") + first, delayed(300ms));
        QCoro::Task<void> reopen = chat->abrirConversa(kAna, first);
        QVERIFY(chat->state().carregandoHistorico);
        chat->novaConversa();
        QVERIFY(!chat->state().carregandoHistorico);
        // The late history finds the user in a new conversation and must leave both the loading
        // mark and the new state as they are.
        runTask(std::move(reopen));
        QVERIFY(!chat->state().carregandoHistorico);
        QVERIFY(chat->state().ehNova);
    }

    // A question's own failure card is not the history's: a load leaves it.
    void aLoadKeepsAQuestionsFailureCard() {
        const QString id = QStringLiteral("chat_antiga");
        server->seed().assistants.quendra.chats[QStringLiteral("ana.souza")].append(
            DevAssistantChat{id, kQuestion, {{QStringLiteral("user"), kQuestion}, {QStringLiteral("bot"), QStringLiteral("A cada 6 meses.")}}});
        runTask(chat->abrirConversa(kAna, id));
        DevScript drop;
        drop.drop = true;
        server->script("POST", chatPath(), drop);
        runTask(chat->enviar(kAna, kQuestion));
        server->clearScripts();
        const QStringList before = lines(chat->state());
        QVERIFY(before.constLast().startsWith(QStringLiteral("erro:")));
        // This load succeeds, which would remove a card left by a failed history read; the
        // question's card has to outlast it.
        runTask(chat->abrirConversa(kAna, cur()));
        QCOMPARE(lines(chat->state()).constLast(), before.constLast());
    }

    // One refused read of the list neither empties the list nor leaves the
    // conversation on show unread.
    void aRefusedListKeepsWhatIsShown() {
        const QString id = QStringLiteral("chat_antiga");
        server->seed().assistants.quendra.chats[QStringLiteral("ana.souza")].append(
            DevAssistantChat{id, kQuestion, {{QStringLiteral("user"), kQuestion}, {QStringLiteral("bot"), QStringLiteral("A cada 6 meses.")}}});
        runTask(chat->abrirConversa(kAna, id));
        QVERIFY(runTask(chat->recarregarConversas(kAna)));
        QCOMPARE(chat->state().conversas.size(), 1);

        server->script("GET", path("/api/chats/ana.souza"), answer(500, "{}"));
        // The failure is reported by the returned false, not by an exception, and the list read
        // before it stays in place.
        QVERIFY(!runTask(chat->recarregarConversas(kAna)));
        QCOMPARE(chat->state().conversas.size(), 1);
        QCOMPARE(lines(chat->state()).size(), 2);

        // The next start of the screen, on a controller that has no list yet.
        chat = std::make_unique<QuendraChatController>(*repo, preferences, clock);
        runTask(chat->iniciar(kAna, std::nullopt));
        QCOMPARE(cur(), id);
        QVERIFY(!chat->state().ehNova);
        QCOMPARE(lines(chat->state()), (QStringList{QStringLiteral("eu:") + kQuestion,
                                                    QStringLiteral("quendra:A cada 6 meses.")}));
    }

    // The server's history of a conversation reopened in the same run ends
    // with what the buffer holds: each message shows once, the answer with
    // its sources, after what the server had from before.
    void aReopenedConversationShowsEachMessageOnce() {
        const QString id = QStringLiteral("chat_antiga");
        server->seed().assistants.quendra.chats[QStringLiteral("ana.souza")].append(
            DevAssistantChat{id, QStringLiteral("Recebimento"),
                             {{QStringLiteral("user"), QStringLiteral("E o recebimento?")},
                              {QStringLiteral("bot"), QStringLiteral("Confira o laudo.")}}});
        runTask(chat->abrirConversa(kAna, id));
        runTask(chat->enviar(kAna, kQuestion));
        QCOMPARE(lines(chat->state()).size(), 4);
        const QStringList before = lines(chat->state());

        chat->novaConversa();
        runTask(chat->abrirConversa(kAna, id));
        // The server now returns four messages, and the buffer still holds the last two of them.
        // Plain joining would show six, so the overlap has to be dropped.
        QCOMPARE(lines(chat->state()), before);
        const MensagemQuendra reply = std::get<MensagemQuendra>(chat->state().itens().constLast());
        // The sources show that the buffer's copy of the answer is the one kept where the two
        // overlap.
        QVERIFY(reply.temFontesParaMostrar());
        // Reopened again, and with the screen's start: still once.
        runTask(chat->iniciar(kAna, id));
        QCOMPARE(lines(chat->state()), before);
    }

    // A conversation deleted while its question is awaited takes the
    // question with it: whether the question was already running or still
    // on its way (the recogniser holding it), its answer lands nowhere, no
    // clock or card is left, and the conversation opened instead stays empty.
    void deletingGivesUpItsQuestion_data() {
        QTest::addColumn<bool>("running");
        QTest::newRow("running") << true;
        QTest::newRow("on its way") << false;
    }
    void deletingGivesUpItsQuestion() {
        QFETCH(bool, running);
        // The first question makes the conversation known to the server and gets it listed, so the
        // deletion has a real entry to remove.
        runTask(chat->enviar(kAna, kQuestion));
        const QString deleted = cur();
        QTRY_COMPARE(chat->state().conversas.size(), 1);
        if (running) {
            server->script("POST", chatPath(), delayed(400ms));
        } else {
            chat->setRecogniser(slowRecogniser(300ms));
        }
        QCoro::Task<void> awaited = chat->enviar(kAna, QStringLiteral("a pendente"));
        if (running) QTRY_VERIFY(chat->state().consultaAtiva());
        else QTRY_VERIFY(!chat->state().preparandoSessao);
        // Runs to its end while the second question is still held, either by the server or by the
        // recogniser, so that question later resumes with its conversation already gone.
        runTask(chat->apagarConversa(kAna, deleted));
        QVERIFY(cur() != deleted);
        QVERIFY(!chat->state().consultas.contains(deleted));
        runTask(std::move(awaited));
        QTest::qWait(100);  // past the list reload a new conversation's answer asks for
        const QuendraChatState& s = chat->state();
        QVERIFY(cur() != deleted);
        QVERIFY(s.consultas.isEmpty());
        QVERIFY(!s.buffer.contains(deleted));
        QVERIFY(!s.historico.contains(deleted));
        QVERIFY(s.erros.isEmpty());
        QVERIFY(lines(s).isEmpty());
        // A question still on its way is not sent to the deleted conversation.
        if (!running) QCOMPARE(server->requestsTo(chatPath()).size(), 1);
        QVERIFY(std::none_of(s.conversas.cbegin(), s.conversas.cend(),
                             [&](const ChatSummary& c) { return c.id == deleted; }));
    }

    void deletingKeepsWhatTheServerKept() {
        runTask(chat->enviar(kAna, kQuestion));
        const QString first = cur();
        QTRY_COMPARE(chat->state().conversas.size(), 1);
        chat->novaConversa();
        runTask(chat->enviar(kAna, QStringLiteral("sobre recebimento")));
        const QString second = cur();
        QTRY_COMPARE(chat->state().conversas.size(), 2);

        const QString deletePath = path("/api/chat/ana.souza/") + second;
        server->script("DELETE", deletePath, answer(500, "{}"));
        // A refused deletion comes out as an exception, and the conversation stays in the list
        // because it is removed only after the server agrees.
        QVERIFY_THROWS_EXCEPTION(FalhaQuendra, runTask(chat->apagarConversa(kAna, second)));
        QCOMPARE(chat->state().conversas.size(), 2);
        server->script("DELETE", deletePath, answer(401, "{}"));
        QVERIFY_THROWS_EXCEPTION(FalhaQuendra, runTask(chat->apagarConversa(kAna, second)));
        QCOMPARE(chat->state().conversas.size(), 2);
        QVERIFY(chat->state().buffer.contains(second));
        // The 401 also closes the session in the repository, which is why one is opened again
        // before the deletion that succeeds.
        QVERIFY(!repo->sessaoAberta());

        server->clearScripts();
        openSession();
        runTask(chat->apagarConversa(kAna, second));
        QCOMPARE(chat->state().conversas.size(), 1);
        QVERIFY(!chat->state().buffer.contains(second));
        QCOMPARE(cur(), first);  // the first one left is opened

        runTask(chat->apagarConversa(kAna, first));
        QVERIFY(chat->state().conversas.isEmpty());
        // With no conversation left to open, deleting the last one starts a new one, so there is
        // still a current id.
        QVERIFY(cur() != first);
        QVERIFY(chat->state().ehNova);
    }
};

// Gives the tests an application with an event loop, needed by the timers and the network, but
// without a GUI. The moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestChatController)
#include "tst_chat_controller.moc"
