#include "features/quendra/data/docs_repository.h"
#include "features/quendra/data/saved_files.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/quendra_docs_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace std::chrono_literals;

// QFETCH and addColumn need a metatype for the serverName column of the file name test. The macro
// specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Runs one call of the repository by name, for the status tables. The
// arguments are locals: GCC 12 cannot keep a string literal's array across
// a suspension.
QCoro::Task<QString> call(QuendraDocsRepository& docs, QString op) {
    const QString tipo = QStringLiteral("pop");
    const QString produto = QStringLiteral("Creme X");
    // routeOf() spells the same id in its paths, so changing it here alone would send the request
    // to a path the canned answer does not cover.
    const QString trabalho = QStringLiteral("trab-9");
    QString out;
    if (op == QLatin1String("propor")) {
        const PropostaDoc p = co_await docs.propor(RequestStop(), produto, tipo);
        out = QStringLiteral("proposta:%1").arg(p.propostos.size());
    } else if (op == QLatin1String("solicitar")) {
        Json valores = Json::object();
        valores["produto"] = "Creme X";
        valores["objetivo"] = "Limpar";
        out = co_await docs.solicitar(tipo, valores, {});
    } else if (op == QLatin1String("usar")) {
        const QStringList secoes{QStringLiteral("objetivo")};
        const QString texto = QStringLiteral("texto");
        const QString pergunta = QStringLiteral("pergunta");
        const QString chat = QStringLiteral("chat_1");
        co_await docs.usarNoDocumento(tipo, produto, secoes, texto, pergunta, chat);
        out = QStringLiteral("ok");
    } else if (op == QLatin1String("estado")) {
        const std::optional<EstadoDoTrabalho> e = co_await docs.estado(trabalho);
        // An empty optional becomes a word of its own, so a job that does not exist can be told
        // apart from a failure, which leaves call() as an exception.
        out = e ? QStringLiteral("estado:") + e->trabalhoId : QStringLiteral("none");
    } else if (op == QLatin1String("baixar")) {
        const QString path = co_await docs.baixar(trabalho);
        out = QStringLiteral("file:") + QFileInfo(path).fileName();
    }
    // An operation name no branch knows gives an empty string. Success rows expect a non-empty
    // result and error rows expect an exception, so a mistyped name fails its row.
    co_return out;
}

QString routeOf(const QString& op) {
    if (op == QLatin1String("propor")) return QStringLiteral("/api/documentos/propor");
    if (op == QLatin1String("usar")) return QStringLiteral("/api/documentos/rascunho");
    if (op == QLatin1String("estado")) return QStringLiteral("/api/documentos/trab-9");
    if (op == QLatin1String("baixar")) return QStringLiteral("/api/documentos/trab-9/arquivo");
    return QStringLiteral("/api/documentos");
}

// The verb goes with the path from routeOf() to select the request to answer. POST covers propor
// and solicitar, and an unknown name too.
QByteArray methodOf(const QString& op) {
    if (op == QLatin1String("usar")) return "PUT";
    if (op == QLatin1String("estado") || op == QLatin1String("baixar")) return "GET";
    return "POST";
}

}  // namespace

class TestDocsRepository : public QObject {
    Q_OBJECT

    std::unique_ptr<QuendraDocsFixture> f;

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row. The 401 rows
    // depend on it: several end with the session closed, and the next row needs an open one.
    void init() {
        f = std::make_unique<QuendraDocsFixture>();
        QVERIFY(f->ready());
    }
    void cleanup() { f.reset(); }

    // When erro is set, result holds the expected message instead of a return value. Rows for one
    // operation vary the body as well as the status, because the wording can come from either.
    void statusesAreMapped_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("erro");  // empty: the call succeeds with `result`
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("forgets");  // the session is gone afterwards

        const QString expired = QStringLiteral("Sessão do Quendra expirada.");
        const QString emCurso = QStringLiteral("Já existe um documento em andamento. Aguarde a conclusão ou cancele o atual.");
        QTest::newRow("propor 200") << "propor" << 200 << QByteArray(R"({"propostos":{"a":{"valor":"x"}}})") << ""
                                    << "proposta:1" << false;
        QTest::newRow("propor 401") << "propor" << 401 << QByteArray("{}") << "sessao_expirada" << expired << true;
        // The server's own detail, "outro", is dropped in favour of a fixed sentence. solicitar
        // does the opposite with its 409 and shows the detail.
        QTest::newRow("propor 409") << "propor" << 409 << QByteArray(R"({"detail":"outro"})") << "trabalho_em_curso"
                                    << emCurso << false;
        // Several errors are joined with a space here, "a b", while the same body under solicitar
        // gives one per line, "a\nb".
        QTest::newRow("propor 422 list") << "propor" << 422 << QByteArray(R"({"detail":{"erros":["a","b"]}})")
                                         << "parametros_invalidos" << "a b" << false;
        QTest::newRow("propor 422 text") << "propor" << 422 << QByteArray(R"({"detail":"Semente curta."})")
                                         << "parametros_invalidos" << "Semente curta." << false;
        // An empty erros list does not count as a reason, so the text comes from mensagem.
        QTest::newRow("propor 422 mensagem") << "propor" << 422 << QByteArray(R"({"detail":{"mensagem":"m","erros":[]}})")
                                             << "parametros_invalidos" << "m" << false;
        QTest::newRow("propor 422 bare") << "propor" << 422 << QByteArray("{}") << "parametros_invalidos"
                                         << "Parâmetros inválidos." << false;
        QTest::newRow("propor 500") << "propor" << 500 << QByteArray("{}") << "propor_falhou"
                                    << "A proposta automática falhou." << false;
        // A 201 with an empty object is no success here, although usar accepts a 201; it ends in
        // the same general failure as a 500.
        QTest::newRow("propor 201") << "propor" << 201 << QByteArray("{}") << "propor_falhou"
                                    << "A proposta automática falhou." << false;

        QTest::newRow("solicitar 202") << "solicitar" << 202 << QByteArray(R"({"trabalho_id":"t-1"})") << "" << "t-1" << false;
        // A numeric id is turned into text, 17 becoming "17".
        QTest::newRow("solicitar 202 number") << "solicitar" << 202 << QByteArray(R"({"trabalho_id":17})") << "" << "17"
                                              << false;
        // A good status is not enough: without a usable id there would be nothing to poll or
        // download, so an empty one counts as a failure.
        QTest::newRow("solicitar 200 empty id") << "solicitar" << 200 << QByteArray(R"({"trabalho_id":""})") << "falhou"
                                                << "O servidor não devolveu o trabalho." << false;
        QTest::newRow("solicitar 200 list") << "solicitar" << 200 << QByteArray("[]") << "falhou"
                                            << "O servidor não devolveu o trabalho." << false;
        QTest::newRow("solicitar 401") << "solicitar" << 401 << QByteArray("{}") << "sessao_expirada" << expired << true;
        QTest::newRow("solicitar 409 detail") << "solicitar" << 409 << QByteArray(R"({"detail":"Aguarde."})")
                                              << "trabalho_em_curso" << "Aguarde." << false;
        QTest::newRow("solicitar 409 bare") << "solicitar" << 409 << QByteArray("{}") << "trabalho_em_curso"
                                            << "Já existe um documento em andamento para este usuário." << false;
        QTest::newRow("solicitar 422 list") << "solicitar" << 422 << QByteArray(R"({"detail":{"erros":["a","b"]}})")
                                            << "parametros_invalidos" << "a\nb" << false;
        QTest::newRow("solicitar 422 bare") << "solicitar" << 422 << QByteArray("{}") << "parametros_invalidos"
                                            << "Parâmetros inválidos." << false;
        QTest::newRow("solicitar 500 detail") << "solicitar" << 500 << QByteArray(R"({"detail":{"mensagem":"Fila cheia."}})")
                                              << "falhou" << "Fila cheia." << false;
        // The body is not JSON, so looking for a detail has to end in the default sentence and not
        // in a parse error.
        QTest::newRow("solicitar 503 bare") << "solicitar" << 503 << QByteArray("oops") << "falhou"
                                            << "Não foi possível iniciar." << false;

        QTest::newRow("usar 200") << "usar" << 200 << QByteArray("{}") << "" << "ok" << false;
        // An empty body is not valid JSON, yet the call succeeds.
        QTest::newRow("usar 201") << "usar" << 201 << QByteArray("") << "" << "ok" << false;
        QTest::newRow("usar 401") << "usar" << 401 << QByteArray("{}") << "sessao_expirada" << expired << true;
        // The seed of the existing draft, taken from semente_atual, goes between the quotation
        // marks of the message.
        QTest::newRow("usar semente_divergente")
            << "usar" << 409 << QByteArray(R"({"detail":{"erro":"semente_divergente","semente_atual":"Gel Y"}})")
            << "semente_divergente" << "Há um rascunho em andamento de “Gel Y”. Descarte-o no checklist antes de começar outro."
            << false;
        QTest::newRow("usar semente_divergente without seed")
            << "usar" << 409 << QByteArray(R"({"detail":{"erro":"semente_divergente"}})") << "semente_divergente"
            << "Há um rascunho em andamento de “”. Descarte-o no checklist antes de começar outro." << false;
        // A code without special wording passes through unchanged, together with the server's
        // mensagem.
        QTest::newRow("usar other code") << "usar" << 422 << QByteArray(R"({"detail":{"erro":"secao_invalida","mensagem":"Não."}})")
                                         << "secao_invalida" << "Não." << false;
        // Here detail is a plain string, not an object with erro and mensagem, so both the code
        // and the message fall back to the defaults.
        QTest::newRow("usar bare") << "usar" << 500 << QByteArray(R"({"detail":"texto"})") << "falhou"
                                   << "Não foi possível usar esta resposta." << false;

        // The body carries no trabalho_id, so the state takes the id that was asked for. In the
        // next row the server's id wins.
        QTest::newRow("estado 200") << "estado" << 200 << QByteArray(R"({"situacao":"executando"})") << ""
                                    << "estado:trab-9" << false;
        QTest::newRow("estado 200 own id") << "estado" << 200 << QByteArray(R"({"trabalho_id":"outro"})") << ""
                                           << "estado:outro" << false;
        // A 404 is an answer, not a failure: the job does not exist, and the optional comes back
        // empty.
        QTest::newRow("estado 404") << "estado" << 404 << QByteArray("{}") << "" << "none" << false;
        QTest::newRow("estado 401") << "estado" << 401 << QByteArray("{}") << "sessao_expirada" << expired << true;
        QTest::newRow("estado 500") << "estado" << 500 << QByteArray("{}") << "indisponivel"
                                    << "Estado do trabalho indisponível." << false;
        QTest::newRow("estado 200 list") << "estado" << 200 << QByteArray("[]") << "indisponivel"
                                         << "Estado do trabalho indisponível." << false;
        // passos has the wrong type, and the whole state is refused as indisponivel instead of
        // being returned half read.
        QTest::newRow("estado 200 bad passos") << "estado" << 200 << QByteArray(R"({"passos":3})") << "indisponivel"
                                               << "Estado do trabalho indisponível." << false;

        QTest::newRow("baixar 409") << "baixar" << 409 << QByteArray("{}") << "nao_pronto"
                                    << "O documento ainda não está disponível." << false;
        QTest::newRow("baixar 200 empty") << "baixar" << 200 << QByteArray() << "falhou"
                                          << "Não foi possível baixar o documento." << false;
        QTest::newRow("baixar 404") << "baixar" << 404 << QByteArray("{}") << "falhou"
                                    << "Não foi possível baixar o documento." << false;
        // No 401 branch: the session stays.
        QTest::newRow("baixar 401") << "baixar" << 401 << QByteArray("{}") << "falhou"
                                    << "Não foi possível baixar o documento." << false;
        // The bytes open with the zip signature that a .docx package starts with. No name comes
        // with the answer, so the file is named after the job. The hyphen also ends the \x04
        // escape, which would swallow a following hex digit.
        QTest::newRow("baixar 200 unnamed") << "baixar" << 200 << QByteArray("PK\x03\x04-bytes") << ""
                                            << "file:trab-9.docx" << false;
        // An error page can arrive with status 200, so the content decides, and nothing is saved.
        QTest::newRow("baixar 200 HTML page") << "baixar" << 200 << QByteArray("<html><body>Erro</body></html>")
                                              << "nao_docx" << quendra_files::kNotADocument << false;
    }
    void statusesAreMapped() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, erro);
        QFETCH(QString, result);
        QFETCH(bool, forgets);
        // The answer must be in place first, because creating the task already starts the call.
        f->answer(methodOf(op), routeOf(op), status, body);

        if (erro.isEmpty()) {
            QCOMPARE(runTask(call(*f->docs, op)), result);
        } else {
            // A call that ends without a FalhaQuendra leaves this empty, and the next check fails.
            const Caught<FalhaQuendra> failure = failureOf<FalhaQuendra>(call(*f->docs, op));
            QVERIFY(failure);
            QCOMPARE(failure->erro(), erro);
            QCOMPARE(failure->mensagem(), result);
            QVERIFY(QDir(f->downloads.path()).isEmpty());  // a failure leaves nothing behind
        }
        // Checked for successes and failures alike: a 401 closes the session for propor,
        // solicitar, usar and estado, while baixar and the other statuses in the table keep it
        // open.
        QCOMPARE(!f->quendra->sessaoAberta(), forgets);
    }

    // These three calls report no error: a failed catalogue read gives an empty list, a failed
    // draft read or recognition an empty optional. Bodies of the wrong shape under a 200 count as
    // failures too.
    void lenientCallsFallBackOnAnyFailure_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("tipos 500") << "tipos" << 500 << QByteArray("{}");
        QTest::newRow("tipos not a list") << "tipos" << 200 << QByteArray(R"({"tipos":{"id":"x"}})");
        QTest::newRow("tipos bad parametros") << "tipos" << 200 << QByteArray(R"({"tipos":[{"id":"x","parametros":1}]})");
        // Unlike in the status table, a 401 here does not close the session; the last check of the
        // test covers this row as well.
        QTest::newRow("tipos 401") << "tipos" << 401 << QByteArray("{}");
        QTest::newRow("rascunho 404") << "rascunho" << 404 << QByteArray("{}");
        QTest::newRow("rascunho bad secoes") << "rascunho" << 200 << QByteArray(R"({"secoes":[1]})");
        QTest::newRow("reconhecer 500") << "reconhecer" << 500 << QByteArray("{}");
        QTest::newRow("reconhecer text") << "reconhecer" << 200 << QByteArray(R"("pop")");
    }
    void lenientCallsFallBackOnAnyFailure() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        f->answer(op == QLatin1String("reconhecer") ? "POST" : "GET", QStringLiteral("/api/documentos/") + op, status, body);
        if (op == QLatin1String("tipos")) QVERIFY(runTask(f->docs->tipos()).isEmpty());
        if (op == QLatin1String("rascunho")) QVERIFY(!runTask(f->docs->rascunho(QStringLiteral("pop"))));
        // The sentence needs a request verb such as "Gere": without one the repository settles the
        // matter by itself, no request is sent, and the count below would be 0.
        if (op == QLatin1String("reconhecer")) QVERIFY(!runTask(f->docs->reconhecer(QStringLiteral("Gere um POP"))));
        // Exactly one request shows that the fallback followed the canned answer and that the call
        // was not repeated.
        QCOMPARE(f->requestsTo(QStringLiteral("/api/documentos/") + op), 1);
        QVERIFY(f->quendra->sessaoAberta());
    }

    // Order matters in this scenario: the draft written first decides which seed the later calls
    // accept, until that draft is gone.
    void catalogueAndDraftFromTheStandIn() {
        const QList<TipoDocumento> tipos = runTask(f->docs->tipos());
        QCOMPARE(tipos.size(), 2);
        QCOMPARE(tipos[0].id, QStringLiteral("pop"));
        QCOMPARE(tipos[0].semente()->id, QStringLiteral("produto"));
        QCOMPARE(tipos[0].geravelTexto, 3);
        QVERIFY(!runTask(f->docs->rascunho(QStringLiteral("pop"))));

        // The spaces around the product are there to be trimmed: "  Creme X " has to leave as
        // "Creme X".
        runTask(f->docs->usarNoDocumento(QStringLiteral("pop"), QStringLiteral("  Creme X "), {QStringLiteral("objetivo")},
                                         QStringLiteral("O objetivo é…"), QStringLiteral("Qual o objetivo?"),
                                         QStringLiteral("chat_1")));
        // The draft read above goes to this same path, so the last request is the write just made.
        // Another draft call placed before this line would be picked up instead.
        const Json sent = *f->server->requestsTo(f->path(QStringLiteral("/api/documentos/rascunho"))).constLast().json();
        // The comparison is on the dumped text, so the order of the keys counts as well as their
        // values.
        QCOMPARE(QString::fromUtf8(json::dump(sent)),
                 QStringLiteral(R"({"tipo":"pop","semente":"Creme X","secoes":["objetivo"],"texto":"O objetivo é…",)"
                                R"("pergunta":"Qual o objetivo?","chat_id":"chat_1"})"));
        const std::optional<RascunhoDoc> draft = runTask(f->docs->rascunho(QStringLiteral("pop")));
        QVERIFY(draft);
        QCOMPARE(draft->semente, QStringLiteral("Creme X"));
        QCOMPARE(draft->secoes.value(QStringLiteral("objetivo")).pergunta, QStringLiteral("Qual o objetivo?"));
        QCOMPARE(draft->checklist.size(), 5);
        QCOMPARE(draft->checklist[0].estado, EstadoDaUnidade::fornecida);
        QCOMPARE(draft->checklist[3].estado, EstadoDaUnidade::manual);
        QCOMPARE(draft->custoRestante, 6);

        // Another product while the draft holds sections: refused with the draft's seed.
        const Caught<FalhaQuendra> divergent = failureOf<FalhaQuendra>(f->docs->usarNoDocumento(
            QStringLiteral("pop"), QStringLiteral("Gel Y"), {QStringLiteral("escopo")}, {}, {}, {}));
        QVERIFY(divergent);
        QCOMPARE(divergent->erro(), QStringLiteral("semente_divergente"));
        QVERIFY(divergent->mensagem().contains(QStringLiteral("“Creme X”")));

        // objetivo is the draft's one section. Once it is gone there is no draft left, and "Gel
        // Y", refused above, is accepted as the new seed.
        runTask(f->docs->removerSecao(QStringLiteral("objetivo"), QStringLiteral("pop")));
        QVERIFY(!runTask(f->docs->rascunho(QStringLiteral("pop"))));
        runTask(f->docs->usarNoDocumento(QStringLiteral("pop"), QStringLiteral("Gel Y"), {QStringLiteral("escopo")}, {}, {}, {}));
        runTask(f->docs->descartarRascunho(QStringLiteral("pop")));
        QVERIFY(!runTask(f->docs->rascunho(QStringLiteral("pop"))));
    }

    // One proposal brings together the different outcomes a field can have: a value, errors,
    // unavailable, cut short with a count of dropped entries, and no basis. They are kept per
    // field, so a problem with one leaves the others readable.
    void proposalCarriesEveryKindOfField() {
        const PropostaDoc p = runTask(f->docs->propor(RequestStop(), QStringLiteral("Creme X"), QStringLiteral("pop")));
        QCOMPARE(p.sementeId, std::optional<QString>(QStringLiteral("produto")));
        QCOMPARE(lenient::textFormOf(p.valores.value(QStringLiteral("produto"))), QStringLiteral("Creme X"));
        QVERIFY(p.propostos.value(QStringLiteral("objetivo")).temValor());
        QCOMPARE(p.propostos.value(QStringLiteral("responsavel")).erros.size(), 2);
        QVERIFY(p.propostos.value(QStringLiteral("norma")).indisponivel);
        QVERIFY(p.propostos.value(QStringLiteral("materiais")).truncado);
        QCOMPARE(p.propostos.value(QStringLiteral("materiais")).descartados, 1);
        QVERIFY(p.propostos.value(QStringLiteral("revisor")).semBase);
    }

    void aStoppedProposalEndsCancelled() {
        // The held answer keeps the request open for two seconds, which leaves time to stop it in
        // flight.
        f->hold("POST", QStringLiteral("/api/documentos/propor"), 2s);
        RequestStop stop;
        QCoro::Task<PropostaDoc> running = f->docs->propor(stop, QStringLiteral("Creme X"), QStringLiteral("pop"));
        // Runs the event loop until the server has seen the request. Stopping sooner could end a
        // call that had not left yet, which is a different case.
        QTRY_COMPARE(f->requestsTo(QStringLiteral("/api/documentos/propor")), 1);
        stop.stop();
        // The task can be moved but not copied. A stop surfaces as an ApiError of kind Cancelled,
        // not as a FalhaQuendra, so a caller can tell it from a refusal by the server.
        const Caught<ApiError> failure = failureOf<ApiError>(std::move(running));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), ApiError::Kind::Cancelled);
    }

    // The sent column tells whether the repository asks the server at all: a message without a
    // request verb is settled locally.
    void recognitionOnlyWithARequestVerb_data() {
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("tipo");  // empty: none recognised
        QTest::newRow("faça") << "Faça um POP do produto Creme X." << true << "pop";
        QTest::newRow("FAÇA upper") << "FAÇA UM POP" << true << "pop";
        QTest::newRow("faca plain") << "faca a ficha técnica do produto Gel" << true << "ficha_tecnica";
        // A c followed by U+0327, the combining cedilla, has to match like the single character ç.
        // The escape takes exactly four hex digits, so the a after it is a letter of the word.
        QTest::newRow("decomposed ç") << QStringLiteral("Fac\u0327a um POP") << true << "pop";
        QTest::newRow("verb without a type") << "Gere um resumo" << true << "";
        // "geração" shares its stem with "gere" but is another word, so the verb must match as a
        // whole word.
        QTest::newRow("inside a word") << "O que é a geração de um POP?" << false << "";
        QTest::newRow("no verb") << "Qual a validade do Creme X?" << false << "";
        // A comma and a colon bound a word just as spaces do.
        QTest::newRow("after punctuation") << "ok,gere:POP" << true << "pop";
    }
    void recognitionOnlyWithARequestVerb() {
        QFETCH(QString, mensagem);
        QFETCH(bool, sent);
        QFETCH(QString, tipo);
        const std::optional<DocumentoReconhecido> doc = runTask(f->docs->reconhecer(mensagem));
        // The count separates a message settled locally from one the server did not recognise;
        // both come back as an empty optional.
        QCOMPARE(f->requestsTo(QStringLiteral("/api/documentos/reconhecer")), sent ? 1 : 0);
        QCOMPARE(doc ? doc->tipo : QString(), tipo);
    }

    void aJobRunsThroughItsStagesAndItsDocumentIsSaved() {
        Json valores = Json::object();
        valores["produto"] = "Creme X";
        valores["objetivo"] = "Padronizar";
        Json linhas = Json::array({Json::object({{"item", "Pano"}, {"quantidade", "2"}})});
        valores["materiais"] = linhas;
        const QString id = runTask(f->docs->solicitar(QStringLiteral("pop"), valores, {QStringLiteral("objetivo")}));
        const Json sent = *f->server->requestsTo(f->path(QStringLiteral("/api/documentos"))).constLast().json();
        // The confirmed field names travel beside the parameters, not inside them, and a table
        // field goes out as an array with one object per row.
        QCOMPARE(QString::fromUtf8(json::dump(sent)),
                 QStringLiteral(R"({"tipo":"pop","parametros":{"produto":"Creme X","objetivo":"Padronizar",)"
                                R"("materiais":[{"item":"Pano","quantidade":"2"}]},"confirmados":["objetivo"]})"));

        // Has to come before the polling below, while the job is unfinished; afterwards the same
        // call returns the file.
        QCOMPARE(failureOf<FalhaQuendra>(f->docs->baixar(id))->erro(), QStringLiteral("nao_pronto"));
        QList<SituacaoTrabalho> seen;
        std::optional<EstadoDoTrabalho> e;
        // At most 200 rounds with 15 ms between them, about three seconds plus the requests. A job
        // that does not end leaves an unfinished state as the last one seen, and the comparison
        // after the loop fails instead of the test hanging.
        for (int i = 0; i < 200; ++i) {
            e = runTask(f->docs->estado(id));
            QVERIFY(e);
            // Records changes of state, not polls: a state seen ten times in a row is listed once.
            if (seen.isEmpty() || seen.constLast() != e->situacao) seen << e->situacao;
            if (!emCurso(e->situacao)) break;
            QTest::qWait(15);
        }
        QCOMPARE(seen.constLast(), SituacaoTrabalho::concluidoComLacunas);
        QVERIFY(seen.contains(SituacaoTrabalho::executando));
        QCOMPARE(e->totalPassos, 5);
        QCOMPARE(e->lacunas, QStringList{QStringLiteral("Procedimento")});
        // Gaps do not hold the document back: the job ends with one section listed in lacunas and
        // can still be downloaded.
        QVERIFY(e->artefatoDisponivel);

        const QString path = runTask(f->docs->baixar(id));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("POP-017 Procedimento Operacional Padrão.docx"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("PK\x03\x04"));
        // Entry names stand uncompressed in a zip, so a byte search finds them. Finding "Creme X"
        // as well relies on the content being stored uncompressed.
        QVERIFY(bytes.contains("word/document.xml"));
        QVERIFY(bytes.contains("Creme X"));
        // The same document again lands beside the first, never over it.
        const QString again = runTask(f->docs->baixar(id));
        QVERIFY(again != path);
        QVERIFY(again.endsWith(QLatin1String(".docx")));
        QVERIFY(QFileInfo::exists(path));
        // The size is compared with the bytes read before the second download, so truncating or
        // appending to the first file would show.
        QCOMPARE(QFileInfo(path).size(), qint64(bytes.size()));

        // Another user's session does not reach this job.
        f->signInAs(QStringLiteral("ms-bruno"));
        // The other user gets the same empty optional that a 404 gives, not an error.
        QVERIFY(!runTask(f->docs->estado(id)));
    }

    // An empty serverName stands for an answer without a file name, and the job id takes its
    // place.
    void generatedDocumentsAlwaysEndInDocx_data() {
        QTest::addColumn<QString>("trabalho");
        QTest::addColumn<std::optional<QString>>("serverName");
        QTest::addColumn<QString>("nome");
        QTest::newRow("server name") << "t" << std::optional<QString>(QStringLiteral("Relatório.docx")) << "Relatório.docx";
        QTest::newRow("upper case") << "t" << std::optional<QString>(QStringLiteral("R.DOCX")) << "R.DOCX";
        // The extension is added, not swapped: r.pdf becomes r.pdf.docx. The row above shows that
        // the check for an existing .docx ignores case.
        QTest::newRow("pdf from the server") << "t" << std::optional<QString>(QStringLiteral("r.pdf")) << "r.pdf.docx";
        QTest::newRow("no extension") << "t" << std::optional<QString>(QStringLiteral("relatorio")) << "relatorio.docx";
        QTest::newRow("job id") << "abc" << std::optional<QString>() << "abc.docx";
        // A slash would be read as a directory separator, so a/b:c becomes a-b-c before the
        // extension is added.
        QTest::newRow("job id cleaned") << "a/b:c" << std::optional<QString>() << "a-b-c.docx";
    }
    void generatedDocumentsAlwaysEndInDocx() {
        QFETCH(QString, trabalho);
        QFETCH(std::optional<QString>, serverName);
        QFETCH(QString, nome);
        QCOMPARE(QuendraDocsRepository::documentFileName(trabalho, serverName), nome);
    }
};

QTEST_GUILESS_MAIN(TestDocsRepository)
#include "tst_docs_repository.moc"
