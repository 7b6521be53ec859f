/*
 * Drives the QuendraRepository over TLS against a DevServer in the same process, and checks what
 * each call sends, returns, throws and leaves behind. Before each test a new server and repository
 * are made and a session is opened, so a test starts signed in. A script replaces the server's
 * reply for one method and path; where there is none, the server answers by itself and remembers
 * the conversation for later calls in that test. Exports are written to a fake downloads folder
 * with a fixed clock, which makes the file names predictable.
 */
#include "core/http/url_guard.h"
#include "dev_server.h"
#include "features/quendra/data/repository.h"
#include "features/quendra/data/saved_files.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/fakes.h"
#include "support/heap_peak.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// The repository is given the whole address, while the request paths below carry only the part
// before the @.
const QString kAna = QStringLiteral("ana.souza@grupodornell.com.br");
// Stands in the table's error column for a call that must succeed. It is not a code the repository
// gives.
const QString kNoFailure = QStringLiteral("<no failure>");

}  // namespace

// The tables name a call by a word, and call(), pathOf() and methodOf() turn that word into the
// call, the path to script and its HTTP method. A new word has to be added to all three, because
// each treats an unknown word in its own way.
class TestChatCalls : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    // Declared before the repository that is built on it, so it is destroyed after it. It lives on
    // from test to test, which is why init() empties it.
    MemorySecureStore store;
    std::unique_ptr<QuendraRepository> repo;
    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<FakeKnownFolders> folders;
    // The time of day, 14:05:09, comes back as "(140509)" in the name of a repeated export, so
    // changing it changes that expected name.
    FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(14, 5, 9))};
    FakeOriginMark origin;

    // Dereferences the folders, so it may be called only after init() has created them.
    DownloadsTarget target() const { return DownloadsTarget{*folders, clock, origin}; }
    // The prefix matches the one init() appends to the server's base address. If the two differed,
    // scripts would wait on paths that are not requested.
    QString path(const char* p) const { return QStringLiteral("/quendra") + QString::fromLatin1(p); }
    QString chatPath() const { return path("/api/chat"); }
    // Needs at least one earlier request to the path, because it takes the last entry of the list
    // without checking for an empty one.
    Json lastBody(const QString& p) const { return json::parse(server->requestsTo(p).constLast().body).value(); }

    // The coroutine keeps a reference to the word, so the caller's string must live until the task
    // ends. An unknown word does nothing and counts as success.
    QCoro::Task<void> call(const QString& which) {
        if (which == QLatin1String("historico")) co_await repo->historico(kAna, QStringLiteral("c1"));
        else if (which == QLatin1String("perguntar"))
            co_await repo->perguntar(RequestStop(), QStringLiteral("c1"), std::nullopt, QStringLiteral("oi"), {});
        else if (which == QLatin1String("exportar"))
            co_await repo->exportarResposta(QStringLiteral("c1"), QStringLiteral("oi"), target());
        else if (which == QLatin1String("apagar")) co_await repo->apagarConversa(kAna, QStringLiteral("c1"));
    }
    // Anything that is not one of the three words above the last line gets the path of a deletion.
    QString pathOf(const QString& which) const {
        if (which == QLatin1String("historico")) return path("/api/history/ana.souza/c1");
        if (which == QLatin1String("perguntar")) return chatPath();
        if (which == QLatin1String("exportar")) return path("/api/exportar");
        return path("/api/chat/ana.souza/c1");
    }
    // The question and the export share the fall-through to POST.
    QByteArray methodOf(const QString& which) const {
        if (which == QLatin1String("historico")) return "GET";
        if (which == QLatin1String("apagar")) return "DELETE";
        return "POST";
    }

private Q_SLOTS:
    void initTestCase() { UrlGuard::setCorporateDomain(QStringLiteral("localhost")); }

    void init() {
        server = std::make_unique<DevServer>();
        QVERIFY(server->listenTls() != 0);
        // Has to be in place before the session is opened below, since that call presents this
        // token.
        server->seed().msAccessTokens.insert(QStringLiteral("ms-ana"), kAna);
        store.values.clear();
        QuendraRepository::Settings s;
        s.baseUrl = server->tlsBaseUrl().toString() + QStringLiteral("/quendra");
        s.timeouts.connect = 3s;
        s.timeouts.receive = 5s;
        s.timeouts.send = 5s;
        // Well under the 2 s delay used in decomposition(), so that case ends by this limit. The 5
        // s receive limit is in turn longer than the 3 s delay of the stopped question, which
        // therefore cannot end as a timeout.
        s.decomposeTimeout = 300ms;
        s.extraCaCertificates = DevServer::testCaCertificates();
        repo = std::make_unique<QuendraRepository>(store, s);
        // Tests that expect a session to be closed, or kept, rely on it being open from here.
        runTask(repo->abrirSessao(MsTokens{QStringLiteral("ms-ana"), QStringLiteral("id"), std::nullopt}));
        root = std::make_unique<QTemporaryDir>();
        folders = std::make_unique<FakeKnownFolders>(root->path());
        QVERIFY(QDir().mkpath(folders->downloadsDir));
    }
    void cleanup() {
        // The client goes before the server it talks to.
        repo.reset();
        server.reset();
    }

    // The last column says whether the call must end the session. A 401 does so for each of the
    // four calls, while a 500 on the same call leaves it open.
    void statuses_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("forgets");
        const QString expired = QStringLiteral("Sessão do Quendra expirada.");
        QTest::newRow("history 401") << "historico" << 401 << QByteArray("{}") << "sessao_expirada" << expired << true;
        QTest::newRow("history 500") << "historico" << 500 << QByteArray("{}") << "historico_indisponivel"
                                     << "Não foi possível carregar esta conversa." << false;
        // The question has its own text for an expired session, as the user has to send the
        // message again; the other calls share the shorter one.
        QTest::newRow("question 401") << "perguntar" << 401 << QByteArray("{}") << "sessao_expirada"
                                      << "Sessão do Quendra expirada — envie a mensagem de novo para reautenticar."
                                      << true;
        // The message comes from the reply when it has one: from "detail" itself if that is text,
        // or from its "mensagem" if it is an object. With an empty body, as in the 503 row, a
        // sentence is made from the status number.
        QTest::newRow("question 500 with detail") << "perguntar" << 500 << QByteArray(R"({"detail":"Fila cheia"})")
                                                  << "erro_500" << "Fila cheia" << false;
        QTest::newRow("question 422 detail object") << "perguntar" << 422
                                                    << QByteArray(R"({"detail":{"mensagem":"Pergunta vazia"}})")
                                                    << "erro_422" << "Pergunta vazia" << false;
        QTest::newRow("question 503 bare") << "perguntar" << 503 << QByteArray() << "erro_503"
                                           << "O Quendra respondeu 503." << false;
        QTest::newRow("export 401") << "exportar" << 401 << QByteArray() << "sessao_expirada" << expired << true;
        // Two rows answer 404 and only the body tells them apart. With the code in it the answer
        // is no longer kept; without it the server has no such route.
        QTest::newRow("export 404 retention") << "exportar" << 404
                                              << QByteArray(R"({"detail":{"erro":"mensagem_nao_encontrada"}})")
                                              << "mensagem_nao_encontrada"
                                              << "Esta resposta não está mais disponível para exportação. A "
                                                 "retenção é de 90 dias."
                                              << false;
        QTest::newRow("export 404 route") << "exportar" << 404 << QByteArray("Not Found") << "rota_ausente"
                                          << "A exportação não está disponível neste servidor. Avise a TI: a versão "
                                             "publicada é anterior a esta função."
                                          << false;
        // The body is not JSON and holds both codes, so they must be found in plain text, and
        // "nao_exportavel" must win although it comes second.
        QTest::newRow("export both codes") << "exportar" << 422
                                           << QByteArray("mensagem_nao_encontrada nao_exportavel") << "nao_exportavel"
                                           << "Esta mensagem é um aviso de falha da busca, não uma resposta." << false;
        QTest::newRow("export 500") << "exportar" << 500 << QByteArray("{}") << "erro_500"
                                    << "Não foi possível gerar o documento agora." << false;
        // Status 200 is not enough for an export: an empty body, a web page and other bytes are
        // each refused.
        QTest::newRow("export empty") << "exportar" << 200 << QByteArray() << "vazio"
                                      << "O servidor devolveu um documento vazio." << false;
        QTest::newRow("export HTML page") << "exportar" << 200
                                          << QByteArray("<!doctype html><html><body>Erro</body></html>") << "nao_docx"
                                          << quendra_files::kNotADocument << false;
        // Starts with "PK" but lacks the two bytes 03 04 that follow in a zip header, so checking
        // the first two letters alone would let it through.
        QTest::newRow("export other bytes") << "exportar" << 200 << QByteArray("PK-bytes") << "nao_docx"
                                            << quendra_files::kNotADocument << false;
        QTest::newRow("delete 401") << "apagar" << 401 << QByteArray() << "sessao_expirada" << expired << true;
        QTest::newRow("delete 500") << "apagar" << 500 << QByteArray() << "erro_500"
                                    << "Não foi possível apagar a conversa agora." << false;
        // A conversation that no longer exists counts as deleted, so repeating a deletion does no
        // harm.
        QTest::newRow("delete 404 is done") << "apagar" << 404 << QByteArray() << kNoFailure << "" << false;
        QTest::newRow("delete 204 is done") << "apagar" << 204 << QByteArray() << kNoFailure << "" << false;
    }
    void statuses() {
        QFETCH(QString, which);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, erro);
        QFETCH(QString, mensagem);
        QFETCH(bool, forgets);
        server->script(methodOf(which), pathOf(which), DevScript::answer(status, body));
        if (erro == kNoFailure) {
            runTask(call(which));
        } else {
            const Caught<FalhaQuendra> f = failureOf<FalhaQuendra>(call(which));
            QVERIFY(f);
            QCOMPARE(f->erro(), erro);
            QCOMPARE(f->mensagem(), mensagem);
        }
        // The open session and the stored token must go together. If only one were dropped, the
        // repository and the store would disagree about being signed in.
        QCOMPARE(repo->sessaoAberta(), !forgets);
        QCOMPARE(store.values.contains(QStringLiteral("quendra_jwt")), !forgets);
        // No row ends in a saved document, so even a refused export must leave nothing in the
        // folder.
        QVERIFY(QDir(folders->downloadsDir).isEmpty());
    }

    // Covers three kinds of bad reply to one request: a 500 that keeps the session, a 401 that
    // ends it, and a 200 whose content has the wrong shape.
    void conversationListStatuses() {
        // A refused read is a failure, never an empty list.
        server->script("GET", path("/api/chats/ana.souza"), DevScript::answer(500, "{}"));
        const Caught<FalhaQuendra> refused = failureOf<FalhaQuendra>(repo->listarConversas(kAna));
        QVERIFY(refused);
        QCOMPARE(refused->erro(), QStringLiteral("conversas_indisponiveis"));
        QVERIFY(repo->sessaoAberta());
        server->script("GET", path("/api/chats/ana.souza"), DevScript::answer(401, "{}"));
        const Caught<FalhaQuendra> expired = failureOf<FalhaQuendra>(repo->listarConversas(kAna));
        QVERIFY(expired);
        QCOMPARE(expired->erro(), QStringLiteral("sessao_expirada"));
        QVERIFY(!repo->sessaoAberta());
        // A "chats" that is not a list is a failed read, not an empty list.
        server->clearScripts();
        // The 401 above closed the session, so a new one is needed before the next read.
        runTask(repo->abrirSessao(MsTokens{QStringLiteral("ms-ana"), QStringLiteral("id"), std::nullopt}));
        server->script("GET", path("/api/chats/ana.souza"), DevScript::answer(200, R"({"chats":{"id":"x"}})"));
        const Caught<AppError> unread = failureOf<AppError>(repo->listarConversas(kAna));
        // The failure is caught as the general AppError and must not be the more specific
        // FalhaQuendra, so unreadable content stays distinct from a refusal by the server.
        QVERIFY(unread && !unread.as<FalhaQuendra>());
    }

    // Nothing is scripted here. The question creates the conversation on the server, and the
    // history and the list then read back what it stored, so the order of the three calls matters.
    void questionHistoryAndListAgainstTheStandIn() {
        const RespostaQuendra r = runTask(repo->perguntar(RequestStop(), QStringLiteral("c1"), std::nullopt,
                                                          QStringLiteral("Como é a calibração?"), {}));
        QVERIFY(r.texto.startsWith(QStringLiteral("A calibração")));
        QVERIFY(r.ragEncontrado);
        QVERIFY(r.exportavel);
        QCOMPARE(r.fontes.size(), 2);
        QCOMPARE(r.fontes[0].localizacao().value_or(QString()), QStringLiteral("P. 4 · FREQUÊNCIA"));
        QCOMPARE(r.fontes[1].arquivo, QStringLiteral("intranet/sgq/FR-031"));
        // Compared as text, so the order of the members counts, and so does the absence of "image"
        // and "subqueries" when there is neither.
        QCOMPARE(QString::fromUtf8(server->requestsTo(chatPath()).constLast().body),
                 QStringLiteral(R"({"message":"Como é a calibração?","chat_id":"c1"})"));

        // The stored answer comes back as {"output": null, "text": ...}.
        const QList<ChatMessage> history = runTask(repo->historico(kAna, QStringLiteral("c1")));
        // One question leaves two entries, the user's first and the answer after it.
        QCOMPARE(history.size(), 2);
        QCOMPARE(history[0].role, ChatRole::user);
        QCOMPARE(history[1].role, ChatRole::agent);
        QCOMPARE(history[1].text, r.texto);

        const QList<ChatSummary> list = runTask(repo->listarConversas(kAna));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].id, QStringLiteral("c1"));
        QCOMPARE(list[0].agentId, QStringLiteral("quendra"));
    }

    // Each row is one history entry and the text it must give. "output" goes before "text", a null
    // "output" falls through to it, and "response" serves when neither is there. An entry with no
    // content is kept with empty text, and the number 12 becomes "12".
    void historyContent_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << QByteArray(R"({"role":"user","content":"oi"})") << "oi";
        QTest::newRow("output first") << QByteArray(R"({"role":"bot","content":{"output":"o","text":"t"}})") << "o";
        QTest::newRow("null output") << QByteArray(R"({"role":"bot","content":{"output":null,"text":"x"}})") << "x";
        QTest::newRow("response last") << QByteArray(R"({"role":"bot","content":{"response":"r"}})") << "r";
        QTest::newRow("empty object") << QByteArray(R"({"role":"bot","content":{}})") << "";
        QTest::newRow("missing") << QByteArray(R"({"role":"bot"})") << "";
        QTest::newRow("number") << QByteArray(R"({"role":"bot","content":12})") << "12";
    }
    void historyContent() {
        QFETCH(QByteArray, entry);
        QFETCH(QString, text);
        // The bare 7 in front of the entry is not an object. It has to be skipped without failing
        // the whole read, which is why one message is expected from two elements.
        server->script("GET", path("/api/history/ana.souza/c1"),
                       DevScript::answer(200, "{\"history\":[7," + entry + "]}"));
        const QList<ChatMessage> history = runTask(repo->historico(kAna, QStringLiteral("c1")));
        QCOMPARE(history.size(), 1);
        QCOMPARE(history[0].text, text);
    }

    // What an answer carries besides what is read (traces, tokens, members
    // of a source no reader looks at) is read over, never built: the heap
    // holds a few copies of the reply's bytes on their way in, not a value
    // for each of its small values.
    void repliesBuildOnlyWhatIsRead_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // "1," repeated 2,097,152 times makes about 4 MiB of tiny numbers. The question's reply
        // holds two of these arrays and the history's three.
        const QByteArray junk = "[" + QByteArray("1,").repeated(2 * 1024 * 1024) + "1]";
        // One array lies between members that are read, at the top level and again inside the
        // source. Page "3" comes after it, so skipping must stop exactly at the array's end.
        QTest::newRow("question")
            << "perguntar"
            << "{\"response\":\"Resposta.\",\"trace\":" + junk +
                   ",\"rag_found\":true,\"sources\":[{\"filename\":\"a.pdf\",\"tokens\":" + junk + ",\"page\":\"3\"}]}"
            << "Resposta.";
        QTest::newRow("history")
            << "historico"
            << "{\"trace\":" + junk + ",\"history\":[{\"role\":\"bot\",\"tokens\":" + junk +
                   ",\"content\":{\"output\":\"Olá.\",\"debug\":" + junk + "}}]}"
            << "Olá.";
    }
    void repliesBuildOnlyWhatIsRead() {
#ifdef COUNTS_HEAP
        QFETCH(QString, which);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        server->script(methodOf(which), pathOf(which), DevScript::answer(200, body));
        QString read;
        // The checks inside the lambda return only from the lambda. If one fails, the text stays
        // empty and the comparison after it fails too.
        const long long bytes = heappeak::peakOf([&] {
            if (which == QLatin1String("perguntar")) {
                const RespostaQuendra r = runTask(
                    repo->perguntar(RequestStop(), QStringLiteral("c1"), std::nullopt, QStringLiteral("oi"), {}));
                QCOMPARE(r.fontes.size(), 1);
                QCOMPARE(r.fontes[0].arquivo, QStringLiteral("a.pdf"));
                QCOMPARE(r.fontes[0].pagina, QStringLiteral("3"));
                QVERIFY(r.ragEncontrado);
                read = r.texto;
            } else {
                const QList<ChatMessage> history = runTask(repo->historico(kAna, QStringLiteral("c1")));
                QCOMPARE(history.size(), 1);
                read = history[0].text;
            }
        });
        QCOMPARE(read, text);
        // Each number takes two bytes of the reply, so building even a 16-byte value for each
        // would cost eight bytes of heap per byte and break the limit of six.
        const double perByte = double(bytes) / double(body.size());
        QVERIFY2(perByte < 6, qPrintable(QStringLiteral("%1 bytes of heap a byte of the reply").arg(perByte)));
#else
        QSKIP("the heap is counted only with the C library's own allocator");
#endif
    }

    void questionBodyCarriesImageAndSubqueries() {
        // A question may be an image alone: the empty text is still sent as "message", and the
        // optional members follow it in a fixed order.
        runTask(repo->perguntar(RequestStop(), QStringLiteral("c2"), QStringLiteral("data:image/png;base64,AA=="),
                                QString(), {QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(QString::fromUtf8(server->requestsTo(chatPath()).constLast().body),
                 QStringLiteral(R"({"message":"","chat_id":"c2","image":"data:image/png;base64,AA==",)"
                                R"("subqueries":["a","b"]})"));
    }

    void decomposition() {
        // With its spaces this is 43 characters long, but 39 once trimmed. It is too short to be
        // split, so the result is empty and no request goes out.
        const QString at39 = QStringLiteral("  ") + QString(39, u'x') + QStringLiteral("  ");
        QVERIFY(runTask(repo->decompor(at39)).isEmpty());
        QVERIFY(server->requestsTo(path("/api/decompose")).isEmpty());

        const QString two = QStringLiteral("Qual a calibração e qual o recebimento de insumos?");
        QCOMPARE(runTask(repo->decompor(two)),
                 QStringList({QStringLiteral("Qual a calibração"), QStringLiteral("qual o recebimento de insumos?")}));
        QCOMPARE(QString::fromUtf8(lastBody(path("/api/decompose")).dump()),
                 QStringLiteral(R"({"message":")") + two + QStringLiteral(R"("})"));

        // Forty code points of emoji are forty characters, not eighty.
        QVERIFY(runTask(repo->decompor(QString(20, u'a') + QString(19, u' ').replace(u' ', QStringLiteral("😀"))))
                    .isEmpty());
        // The text above is 20 letters and 19 emoji: 39 code points, but 58 UTF-16 units. The
        // count is still one, from the long question before it, so the length was taken in code
        // points.
        QCOMPARE(server->requestsTo(path("/api/decompose")).size(), 1);

        // The body offers a usable list, yet the status makes it void. Splitting is optional, so
        // failure gives an empty list and not an exception.
        server->script("POST", path("/api/decompose"), DevScript::answer(500, R"({"subqueries":["x"]})"));
        QVERIFY(runTask(repo->decompor(two)).isEmpty());
        DevScript slow;
        // Far beyond the 300 ms set in init(), so the call gives up and again returns an empty
        // list.
        slow.delay = 2s;
        server->script("POST", path("/api/decompose"), slow);
        QVERIFY(runTask(repo->decompor(two)).isEmpty());
    }

    void aStoppedQuestionEndsCancelled() {
        DevScript slow;
        slow.delay = 3s;
        server->script("POST", chatPath(), slow);
        RequestStop stop;
        // The lambda holds a copy of the stop object, and stopping that copy must also stop the
        // one passed to the call. It fires at 100 ms, long before the delayed reply at 3 s.
        QTimer::singleShot(100ms, [stop] { stop.stop(); });
        const Caught<ApiError> f =
            failureOf<ApiError>(repo->perguntar(stop, QStringLiteral("c1"), std::nullopt, QStringLiteral("oi"), {}));
        QVERIFY(f);
        QCOMPARE(f->kind(), ApiError::Kind::Cancelled);
        // Giving up on a question says nothing about the session, which must stay open.
        QVERIFY(repo->sessaoAberta());
    }

    void exportSavesARealDocument() {
        // The export names a question already asked in this conversation, so the question has to
        // come first.
        runTask(repo->perguntar(RequestStop(), QStringLiteral("c1"), std::nullopt,
                                QStringLiteral("Como é a calibração?"), {}));
        const QString saved =
            runTask(repo->exportarResposta(QStringLiteral("c1"), QStringLiteral("Como é a calibração?"), target()));
        // The call returns a path with the platform's separators, so they are turned into "/"
        // before comparing with the expected one.
        QCOMPARE(QDir::fromNativeSeparators(saved),
                 folders->downloadsDir + QStringLiteral("/Resposta — calibração.docx"));
        QFile file(QDir::fromNativeSeparators(saved));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("PK\x03\x04"));
        // A zip archive stores the names of its entries uncompressed, so the name can be found in
        // the raw bytes without unpacking.
        QVERIFY(bytes.contains("word/document.xml"));
        QCOMPARE(QString::fromUtf8(lastBody(path("/api/exportar")).dump()),
                 QStringLiteral(R"({"chat_id":"c1","pergunta":"Como é a calibração?"})"));

        // The same export again takes a new name; a search warning is refused.
        const QString again =
            runTask(repo->exportarResposta(QStringLiteral("c1"), QStringLiteral("Como é a calibração?"), target()));
        // The first file is still there, so the second takes the fixed clock's time into its name
        // and overwrites nothing.
        QVERIFY(again.endsWith(QStringLiteral("Resposta — calibração (140509).docx")));
        // The server marks its answer to this question as one that can't be exported, and the
        // refusal must reach the caller under its own code.
        runTask(repo->perguntar(RequestStop(), QStringLiteral("c1"), std::nullopt, QStringLiteral("e o tempo?"), {}));
        const Caught<FalhaQuendra> refused =
            failureOf<FalhaQuendra>(repo->exportarResposta(QStringLiteral("c1"), QStringLiteral("e o tempo?"), target()));
        QVERIFY(refused);
        QCOMPARE(refused->erro(), QStringLiteral("nao_exportavel"));
    }

    void exportWithoutAFileNameIsResposta() {
        // The reply gives no file name and only a generic content type. The four zip header bytes
        // are enough for it to be accepted, and the name falls back to a fixed one.
        server->script("POST", path("/api/exportar"), DevScript::answer(200, "PK\x03\x04-bytes", "application/octet-stream"));
        const QString saved = runTask(repo->exportarResposta(QStringLiteral("c1"), QStringLiteral("q"), target()));
        QCOMPARE(QDir::fromNativeSeparators(saved), folders->downloadsDir + QStringLiteral("/resposta.docx"));
    }

    // The list is empty after the first deletion because that was the only conversation on this
    // test's new server.
    void deleteAgainstTheStandIn() {
        runTask(repo->perguntar(RequestStop(), QStringLiteral("c1"), std::nullopt, QStringLiteral("oi"), {}));
        runTask(repo->apagarConversa(kAna, QStringLiteral("c1")));
        QVERIFY(runTask(repo->listarConversas(kAna)).isEmpty());
        // Gone already: still done.
        runTask(repo->apagarConversa(kAna, QStringLiteral("c1")));
    }
};

// Nothing here draws, so an application without a GUI is enough; it still supplies the event loop
// that the network calls and the timer need.
QTEST_GUILESS_MAIN(TestChatCalls)
#include "tst_chat_calls.moc"
