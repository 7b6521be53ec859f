#include "features/quendra/state/docs_controller.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/quendra_docs_fixture.h"

#include <QFileInfo>
#include <QtTest>

using namespace std::chrono_literals;

// Lets the enum be a QTest column type, which addColumn and QFETCH need in proposalOutcomes.
Q_DECLARE_METATYPE(PassoDoDocumento)

// How QCOMPARE names a step.
char* toString(PassoDoDocumento passo) { return qstrdup(qPrintable(qualifiedName(passo))); }

namespace {

// The document type that the tests work with. It has to stay first in the seeded catalogue:
// startWithOneOrSeveralTypes removes the last of two types and expects this one to remain.
const QString kPop = QStringLiteral("pop");

// Polls fast enough for a test. Two doublings take 60 ms to the 240 ms ceiling, which
// failedReadsBackOff checks exactly, and the fixed waits of 200 and 250 ms elsewhere must stay
// longer than several 60 ms polls.
QuendraDocsController::Settings shortPolls() {
    QuendraDocsController::Settings s;
    s.poll = 60ms;
    s.pollMax = 240ms;
    return s;
}

// Builds a JSON object member by member, so the result is an object even for an empty list. A
// repeated key keeps its last value.
Json object(std::initializer_list<std::pair<const char*, Json>> members) {
    Json out = Json::object();
    for (const auto& [k, v] : members) out[k] = v;
    return out;
}

}  // namespace

// Gives each test function and each data row its own server fixture and controller. Only the
// preferences object lives on between tests, and init empties it.
class TestDocsController : public QObject {
    Q_OBJECT

    std::unique_ptr<QuendraDocsFixture> f;
    // Passed to the controller at construction, so it has to outlive it. Tests also write to it
    // directly to plant a job id from an earlier run.
    MemoryPreferences prefs;
    std::unique_ptr<QuendraDocsController> c;

    // Asks the controller again on each call, so the QTRY macros, which evaluate their expression
    // repeatedly, see later changes. A value needed after the state moves on must be copied first,
    // as the tests do with job ids.
    const QuendraDocsState& s() const { return c->state(); }
    // Depends on the current job id. Call it while the job is known: after a change of user the id
    // is gone and the route would end in a bare slash.
    QString jobRoute() const { return QStringLiteral("/api/documentos/") + s().trabalhoId.value_or(QString()); }

    // A job of Ana's, started through the form and read once.
    void startJob() {
        startProcedureJob(*c);
        // Callers go on to build the job route and the preference checks from this id.
        QVERIFY(s().trabalhoId);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. The fixture must be ready
    // before the controller is built on its docs object, and Ana is followed last, so tests begin
    // with her as the user but with nothing loaded until iniciar runs.
    void init() {
        f = std::make_unique<QuendraDocsFixture>();
        QVERIFY(f->ready());
        // A job id left by an earlier test would otherwise be picked up by the next iniciar.
        prefs.values.clear();
        c = std::make_unique<QuendraDocsController>(*f->docs, prefs, shortPolls());
        c->followUser(QuendraDocsFixture::kAna);
    }
    // The controller goes first because it was built on an object that the fixture owns.
    void cleanup() {
        c.reset();
        f.reset();
    }

    // Pins which fields survive a copy. The copy that names only passo loses the errors and the
    // busy flag but keeps the notice "n", so code that must stay busy or keep its errors has to
    // restate them on each copy.
    void copyWithClearsErrorsAndBusyUnlessRestated() {
        QuendraDocsState a;
        a = a.copyWith({.erros = QStringList{QStringLiteral("e")}, .aviso = QStringLiteral("n"), .ocupado = true});
        const QuendraDocsState b = a.copyWith({.passo = PassoDoDocumento::semente});
        QVERIFY(b.erros.isEmpty());
        QVERIFY(!b.ocupado);
        QCOMPARE(b.aviso, std::optional<QString>(QStringLiteral("n")));
        // The source is a value of its own.
        QCOMPARE(a.erros, QStringList{QStringLiteral("e")});
        // A clearing flag wins over a value for the same field.
        const QuendraDocsState d = b.copyWith({.aviso = QStringLiteral("x"), .limparAviso = true});
        QVERIFY(!d.aviso);
        QCOMPARE(qualifiedName(PassoDoDocumento::desfecho), QStringLiteral("PassoDoDocumento.desfecho"));
    }

    // Each row sets parts of the state by hand and names the expected card and chip. For the chip,
    // a running job comes before an open form, while a proposal or form comes before a finished
    // job. The card depends on whether the dismissed key matches what is on show.
    void conversationCardAndChip_data() {
        QTest::addColumn<QString>("situacao");  // empty: no job status
        QTest::addColumn<bool>("trabalhoId");
        QTest::addColumn<bool>("propondo");
        QTest::addColumn<bool>("proposta");
        QTest::addColumn<QString>("dismissed");
        QTest::addColumn<bool>("card");
        QTest::addColumn<QString>("chip");  // "-": none
        QTest::newRow("nothing") << "" << false << false << false << "" << false << "-";
        QTest::newRow("proposing") << "" << false << true << false << "" << true << "CONSULTANDO A BASE";
        // A proposal without a job is dismissed under the fixed key "proposta", whereas a job is
        // dismissed under its own id. The chip ignores dismissal.
        QTest::newRow("proposal dismissed") << "" << false << false << true << "proposta" << false
                                            << "DOCUMENTO EM CONFERÊNCIA";
        // The job id is known but no status has been read, so there is no step to show. The open
        // form does not fill the gap: neither card nor chip appears.
        QTest::newRow("started, unread") << "" << true << false << true << "" << false << "-";
        QTest::newRow("running") << "executando" << true << false << false << "" << true << "DOCUMENTO 3/7";
        QTest::newRow("running dismissed") << "executando" << true << false << false << "t-1" << false << "DOCUMENTO 3/7";
        // The dismissed id t-0 belongs to another job, so the card of t-1 still shows. Dismissing
        // one job must not silence the next.
        QTest::newRow("another job dismissed") << "na_fila" << true << false << false << "t-0" << true << "DOCUMENTO 3/7";
        QTest::newRow("done with file") << "concluido" << true << false << false << "" << true << "DOCUMENTO PRONTO";
        // A failed job has a card to tell of the failure but no chip, since there is neither
        // progress nor a file to announce.
        QTest::newRow("failed") << "falhou" << true << false << false << "" << true << "-";
        // A proposal after the job ended names itself; the job keeps its card.
        QTest::newRow("done, then proposing") << "concluido" << true << true << false << "" << true
                                              << "CONSULTANDO A BASE";
        QTest::newRow("done, then a form") << "concluido" << true << false << true << "" << true
                                           << "DOCUMENTO EM CONFERÊNCIA";
        QTest::newRow("failed, then a form") << "falhou" << true << false << true << "t-1" << false
                                             << "DOCUMENTO EM CONFERÊNCIA";
        // While the job runs it keeps the chip.
        QTest::newRow("running, then a form") << "executando" << true << false << true << "" << true
                                              << "DOCUMENTO 3/7";
    }
    void conversationCardAndChip() {
        QFETCH(QString, situacao);
        QFETCH(bool, trabalhoId);
        QFETCH(bool, propondo);
        QFETCH(bool, proposta);
        QFETCH(QString, dismissed);
        QFETCH(bool, card);
        QFETCH(QString, chip);
        QuendraDocsState st;
        if (trabalhoId) st.trabalhoId = QStringLiteral("t-1");
        if (!situacao.isEmpty()) {
            // The status goes through fromJson, so the rows use the server's own words for the
            // situation. Step 3 of 7 is what the chip shows as 3/7, and the file is available only
            // in the "concluido" rows.
            st.trabalho = EstadoDoTrabalho::fromJson(object({{"trabalho_id", "t-1"},
                                                              {"situacao", json::fromQString(situacao)},
                                                              {"passo_atual", 3},
                                                              {"total_passos", 7},
                                                              {"artefato_disponivel", situacao == "concluido"}}));
        }
        if (propondo) st.propondo = QStringLiteral("Creme X");
        if (proposta) st.proposta = PropostaDoc::embranco(std::nullopt, std::nullopt);
        if (!dismissed.isEmpty()) st.avisoDispensado = dismissed;
        QCOMPARE(st.temAvisoNaConversa(), card);
        // The dash stands for an absent chip, so an optional can be compared with a plain text
        // column.
        QCOMPARE(st.rotuloDoChip().value_or(QStringLiteral("-")), chip);
    }

    // The count is the total less the gaps, held at zero: 2 steps with 3 gaps give 0 and not -1,
    // while 5 steps with the same 3 gaps give 2.
    void redactedSectionsNeverGoBelowZero() {
        EstadoDoTrabalho e;
        e.totalPassos = 2;
        e.lacunas = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QCOMPARE(draftedSections(e), 0);
        e.totalPassos = 5;
        QCOMPARE(draftedSections(e), 2);
    }

    // Starts three times with a smaller catalogue each time: two types, one type with a draft
    // waiting, and none. With no types the feature is not available and a stored job id is left
    // alone.
    void startWithOneOrSeveralTypes() {
        runTask(c->iniciar());
        QVERIFY(s().disponivel);
        QCOMPARE(s().tipos.size(), 2);
        QVERIFY(!s().rascunho);

        // Saves the draft through the docs object, past the controller, so that the next iniciar
        // has to find it on the server.
        runTask(f->docs->usarNoDocumento(kPop, QStringLiteral("Creme X"), {QStringLiteral("objetivo")}, {}, {}, {}));
        f->server->seed().assistants.documentos.tipos.removeLast();
        // Following someone else and coming back empties the state, so the next iniciar is seen to
        // load the shorter catalogue and the draft from nothing.
        c->followUser(QuendraDocsFixture::kBruno);
        c->followUser(QuendraDocsFixture::kAna);
        runTask(c->iniciar());
        QCOMPARE(s().tipos.size(), 1);
        QVERIFY(s().rascunho);
        QVERIFY(!s().tipo);  // loaded, not chosen
        // With a single type there is nothing to choose, so going to the catalogue picks that type
        // and lands on the seed step.
        c->irAoCatalogo();
        QCOMPARE(s().passo, PassoDoDocumento::semente);
        QCOMPARE(s().tipo->id, kPop);

        f->server->seed().assistants.documentos.tipos.clear();
        c->followUser(QString());
        c->followUser(QuendraDocsFixture::kAna);
        prefs.setValue(QuendraDocsController::jobKey(QuendraDocsFixture::kAna), QStringLiteral("t-velho"));
        runTask(c->iniciar());
        QVERIFY(!s().disponivel);
        QVERIFY(!s().trabalhoId);  // the stored job is not even read
    }

    // Sorts the answers to a proposal by where they leave the user. A 422 goes back to the seed
    // step with the server's words, a 409 goes to the catalogue with a notice, and other failures
    // open a blank form with a notice, so the user can still fill it in by hand.
    void proposalOutcomes_data() {
        QTest::addColumn<int>("status");  // 0: the stand-in's own; -1: connection dropped
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<PassoDoDocumento>("passo");
        QTest::addColumn<QString>("aviso");
        QTest::addColumn<QStringList>("erros");
        QTest::addColumn<bool>("sessionOpen");
        const QString falhou = QuendraDocsController::kProposalFailed;
        const QString noServer = QuendraDocsController::kNoServer;
        QTest::newRow("proposed") << 0 << QByteArray() << PassoDoDocumento::formulario << "" << QStringList{} << true;
        // The lines of the error list are joined by a space into one entry, so "a" and "b" arrive
        // as "a b".
        QTest::newRow("422 list") << 422 << QByteArray(R"({"detail":{"erros":["a","b"]}})") << PassoDoDocumento::semente
                                  << "" << QStringList{"a b"} << true;
        QTest::newRow("422 text") << 422 << QByteArray(R"({"detail":"Curta."})") << PassoDoDocumento::semente << ""
                                  << QStringList{"Curta."} << true;
        QTest::newRow("409 no job known") << 409 << QByteArray("{}") << PassoDoDocumento::catalogo
                                          << QuendraDocsController::kJobElsewhere << QStringList{} << true;
        QTest::newRow("401") << 401 << QByteArray("{}") << PassoDoDocumento::formulario << falhou << QStringList{} << false;
        QTest::newRow("500") << 500 << QByteArray("{}") << PassoDoDocumento::formulario << falhou << QStringList{} << true;
        // A 200 whose body cannot be read as a proposal, here with an array where the values
        // should be an object, gets the same notice as a dropped connection and not the one for a
        // refused request.
        QTest::newRow("unreadable") << 200 << QByteArray(R"({"valores":[1]})") << PassoDoDocumento::formulario
                                    << noServer << QStringList{} << true;
        QTest::newRow("not an object") << 200 << QByteArray("[]") << PassoDoDocumento::formulario << noServer
                                       << QStringList{} << true;
        QTest::newRow("dropped") << -1 << QByteArray() << PassoDoDocumento::formulario << noServer << QStringList{}
                                 << true;
    }
    void proposalOutcomes() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(PassoDoDocumento, passo);
        QFETCH(QString, aviso);
        QFETCH(QStringList, erros);
        QFETCH(bool, sessionOpen);
        runTask(c->iniciar());
        if (status > 0) f->answer("POST", QStringLiteral("/api/documentos/propor"), status, body);
        if (status < 0) {
            DevScript drop;
            drop.drop = true;
            f->server->script("POST", f->path(QStringLiteral("/api/documentos/propor")), drop);
        }
        runTask(c->preparar(kPop, QStringLiteral("Creme X")));
        QCOMPARE(s().passo, passo);
        QCOMPARE(s().aviso.value_or(QString()), aviso);
        QCOMPARE(s().erros, erros);
        QVERIFY(!s().propondo);
        // Only the 401 row expects the session to be closed. The other failures must leave the
        // user signed in.
        QCOMPARE(f->quendra->sessaoAberta(), sessionOpen);
        if (passo == PassoDoDocumento::formulario) {
            // Proposed or blank, the seed is in the form.
            QCOMPARE(lenient::textFormOf(*c->valorDoCampo(s().tipo->parametros[0])), QStringLiteral("Creme X"));
            // Proposed values and a notice exclude each other: the successful row has proposals
            // and no notice, and each row that fell back to a blank form has a notice and no
            // proposals.
            QCOMPARE(s().proposta->propostos.isEmpty(), !aviso.isEmpty());
        }
    }

    void anUnknownTypeReturnsToTheCatalogue() {
        runTask(c->iniciar());
        runTask(c->preparar(QStringLiteral("laudo"), QStringLiteral("X")));
        // One read comes from iniciar and the second from preparar, which does not find "laudo"
        // and asks for the catalogue again before giving up.
        QCOMPARE(f->requestsTo(QStringLiteral("/api/documentos/tipos")), 2);  // read again first
        QCOMPARE(s().passo, PassoDoDocumento::catalogo);
        QCOMPARE(s().erros, QStringList{QuendraDocsController::kUnknownType});
    }

    void aSecondProposalWinsOverTheFirst() {
        runTask(c->iniciar());
        f->hold("POST", QStringLiteral("/api/documentos/propor"), 400ms);
        QCoro::Task<void> first = c->preparar(kPop, QStringLiteral("Primeiro"));
        // Waits until the first request has reached the server, so the second proposal really
        // overtakes one that is under way.
        QTRY_COMPARE(f->requestsTo(QStringLiteral("/api/documentos/propor")), 1);
        runTask(c->preparar(kPop, QStringLiteral("Segundo")));
        // Lets the overtaken task run to its end before the checks, so anything it would still
        // write is already in the state.
        runTask(std::move(first));
        QCOMPARE(s().passo, PassoDoDocumento::formulario);
        QVERIFY(!s().aviso);  // the cancelled first one did not open a blank form over it
        QCOMPARE(lenient::textFormOf(s().proposta->valores.value(QStringLiteral("produto"))), QStringLiteral("Segundo"));
    }

    // While the answer is held the dialog waits in espera. Filling in by hand opens a blank form
    // at once with the seed kept, and the answer that arrives later must add neither proposed
    // values nor a notice.
    void fillingByHandDropsTheLateProposal() {
        runTask(c->iniciar());
        f->hold("POST", QStringLiteral("/api/documentos/propor"), 300ms);
        QCoro::Task<void> proposing = c->preparar(kPop, QStringLiteral("Creme X"));
        QTRY_COMPARE(f->requestsTo(QStringLiteral("/api/documentos/propor")), 1);
        QCOMPARE(s().passo, PassoDoDocumento::espera);
        QCOMPARE(s().rotuloDoChip(), std::optional<QString>(QStringLiteral("CONSULTANDO A BASE")));
        c->preencherAMao();
        runTask(std::move(proposing));
        QCOMPARE(s().passo, PassoDoDocumento::formulario);
        QVERIFY(s().proposta->propostos.isEmpty());
        QVERIFY(!s().aviso);
        QCOMPARE(lenient::textFormOf(s().proposta->valores.value(QStringLiteral("produto"))), QStringLiteral("Creme X"));
    }

    // An empty user means that nobody is signed in. The state is cleared at once, and the proposal
    // still pending must not write a type, a form or a notice into it when it ends.
    void signingOutMidProposalLeavesNothing() {
        runTask(c->iniciar());
        f->hold("POST", QStringLiteral("/api/documentos/propor"), 300ms);
        QCoro::Task<void> proposing = c->preparar(kPop, QStringLiteral("Creme X"));
        QTRY_COMPARE(f->requestsTo(QStringLiteral("/api/documentos/propor")), 1);
        c->followUser(QString());
        runTask(std::move(proposing));
        QCOMPARE(s().passo, PassoDoDocumento::catalogo);
        QVERIFY(!s().tipo);
        QVERIFY(!s().proposta);
        QVERIFY(!s().aviso);
        QVERIFY(s().tipos.isEmpty());
    }

    // Follows one job from the form to the file. Once the job has started, its id is in the
    // preferences, the form and the typed values are gone, and reads are scheduled until a status
    // that is no longer under way ends them.
    void aJobRunsToItsEndAndIsDownloaded() {
        startJob();
        QCOMPARE(prefs.value(QuendraDocsController::jobKey(QuendraDocsFixture::kAna)), s().trabalhoId);
        QCOMPARE(s().passo, PassoDoDocumento::progresso);
        QVERIFY(!s().proposta);
        QVERIFY(s().digitado.isEmpty());
        QVERIFY(c->readScheduled());
        QCOMPARE(c->nextRead(), 60ms);

        QTRY_VERIFY_WITH_TIMEOUT(s().trabalho && !emCurso(s().trabalho->situacao), 5000);
        QCOMPARE(s().passo, PassoDoDocumento::desfecho);
        // A job that ends with gaps still counts as finished with a file, so the chip is the same
        // as for a complete document.
        QCOMPARE(s().trabalho->situacao, SituacaoTrabalho::concluidoComLacunas);
        QCOMPARE(s().rotuloDoChip(), std::optional<QString>(QStringLiteral("DOCUMENTO PRONTO")));
        QVERIFY(!c->readScheduled());
        const int reads = f->requestsTo(jobRoute());
        // 200 ms would fit three polls of 60 ms, so an equal count shows that polling has ended.
        QTest::qWait(200);
        QCOMPARE(f->requestsTo(jobRoute()), reads);  // nothing polled after the end

        const QString path = runTask(c->baixar());
        QVERIFY(QFileInfo(path).fileName().endsWith(QLatin1String(".docx")));
        QVERIFY(QFileInfo::exists(path));

        // Dismissing hides only the card. The job stays known, and opening the dialog still leads
        // to its outcome.
        c->dispensarAviso();
        QVERIFY(!s().temAvisoNaConversa());
        runTask(c->abrir());
        QCOMPARE(s().passo, PassoDoDocumento::desfecho);
    }

    void cancellingShowsTheServersOutcome() {
        // Slows the job's steps so that it is still running when the cancellation arrives.
        f->server->seed().assistants.documentos.jobStepTime = 2s;
        startJob();
        runTask(c->cancelarTrabalho());
        // Read straight after the call, without waiting for a poll: the outcome has to come with
        // the cancellation itself.
        QCOMPARE(s().trabalho->situacao, SituacaoTrabalho::cancelado);
        QCOMPARE(s().passo, PassoDoDocumento::desfecho);
        QVERIFY(!c->readScheduled());
    }

    void aRefusedSessionStopsThePollUntilTheNextStart() {
        f->server->seed().assistants.documentos.jobStepTime = 2s;
        startJob();
        // Copied, because the state changes below and the id is compared again after the new
        // sign-in.
        const QString id = *s().trabalhoId;
        f->answer("GET", jobRoute(), 401, "{}");
        QTRY_VERIFY(!f->quendra->sessaoAberta());
        QTRY_VERIFY(!c->readScheduled());
        QCOMPARE(s().trabalhoId, std::optional<QString>(id));  // kept for later
        // The progress says why it stands still.
        QCOMPARE(s().passo, PassoDoDocumento::progresso);
        QCOMPARE(s().aviso, std::optional<QString>(QuendraDocsController::kSignInToFollow));
        const int reads = f->requestsTo(jobRoute());
        // Long enough for four polls of 60 ms, so a poll that survived the refusal would raise the
        // count.
        QTest::qWait(250);
        QCOMPARE(f->requestsTo(jobRoute()), reads);

        // The scripted 401 has to go first, or the read made by iniciar would be refused again.
        // After the new sign-in, iniciar resumes the same job, schedules reads and takes the
        // notice away.
        f->server->clearScripts();
        f->signInAs(QStringLiteral("ms-ana"));
        runTask(c->iniciar());
        QCOMPARE(s().trabalhoId, std::optional<QString>(id));
        QVERIFY(c->readScheduled());
        QVERIFY(!s().aviso);
    }

    void failedReadsBackOff() {
        // Keeps the job running through all the failed reads, which together wait well under the
        // step time.
        f->server->seed().assistants.documentos.jobStepTime = 5s;
        startJob();
        f->answer("GET", jobRoute(), 500, "{}");
        QList<std::chrono::milliseconds> waits;
        int answered = f->requestsTo(jobRoute());
        for (int i = 0; i < 4; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(f->requestsTo(jobRoute()) > answered, 3000);
            answered = f->requestsTo(jobRoute());
            // The server counts a request before the controller has dealt with its answer. Waiting
            // for the next read to be scheduled makes sure nextRead already reflects this failure.
            QTRY_VERIFY(c->readScheduled());
            waits << c->nextRead();
        }
        // The first failure keeps the base wait, each later one doubles it, and the ceiling stops
        // it at 240 ms.
        QCOMPARE(waits, (QList<std::chrono::milliseconds>{60ms, 120ms, 240ms, 240ms}));
        QVERIFY(s().trabalho);  // the last good status stays

        f->server->clearScripts();
        QTRY_VERIFY_WITH_TIMEOUT(f->requestsTo(jobRoute()) > answered, 3000);
        // One good read is enough to return to the base wait.
        QTRY_COMPARE(c->nextRead(), 60ms);
    }

    void aForgottenJobIsDroppedSilentlyAtStart() {
        // Plants an id that the server does not know, as if left from an earlier run. Starting
        // must clear it from both the state and the preferences and schedule no reads.
        prefs.setValue(QuendraDocsController::jobKey(QuendraDocsFixture::kAna), QStringLiteral("t-sumiu"));
        runTask(c->iniciar());
        QVERIFY(!s().trabalhoId);
        QVERIFY(!prefs.value(QuendraDocsController::jobKey(QuendraDocsFixture::kAna)));
        QCOMPARE(s().passo, PassoDoDocumento::catalogo);
        QVERIFY(!c->readScheduled());
    }

    void aChangeOfUserStartsOverAndKeepsEachJob() {
        f->server->seed().assistants.documentos.jobStepTime = 2s;
        startJob();
        const QString anas = *s().trabalhoId;
        QVERIFY(c->readScheduled());

        // The change takes effect at once: the poll stops and the job, its status and the
        // catalogue are gone before Bruno even signs in.
        c->followUser(QuendraDocsFixture::kBruno);
        QVERIFY(!c->readScheduled());
        QVERIFY(!s().trabalhoId);
        QVERIFY(!s().trabalho);
        QVERIFY(!s().disponivel);
        QCOMPARE(s().passo, PassoDoDocumento::catalogo);

        f->signInAs(QStringLiteral("ms-bruno"));
        runTask(c->iniciar());
        QVERIFY(!s().trabalhoId);  // Ana's job is not Bruno's
        // Jobs are stored under a key for each user, so Bruno's start must leave Ana's entry in
        // place. That entry is what brings her job back below.
        QCOMPARE(prefs.value(QuendraDocsController::jobKey(QuendraDocsFixture::kAna)),
                 std::optional<QString>(anas));

        c->followUser(QuendraDocsFixture::kAna);
        f->signInAs(QStringLiteral("ms-ana"));
        runTask(c->iniciar());
        QCOMPARE(s().trabalhoId, std::optional<QString>(anas));
        QVERIFY(s().trabalho);
    }

    void aStatusReadOnItsWayIsDroppedAfterAChangeOfUser() {
        f->server->seed().assistants.documentos.jobStepTime = 2s;
        startJob();
        // The route is built here while the job id is still known, because the change of user
        // below clears it.
        f->hold("GET", jobRoute(), 300ms);
        // A QCoro task runs at once up to its first suspension, so the read is already under way
        // when the user changes.
        QCoro::Task<void> reading = c->consultarTrabalho();
        c->followUser(QuendraDocsFixture::kBruno);
        runTask(std::move(reading));
        QVERIFY(!s().trabalho);
        QVERIFY(!c->readScheduled());
    }

    // Takes an answer from the chat into a draft, then empties and discards drafts.
    // usarNoDocumento returns false and leaves its reason in erros both when its own checks fail
    // and when the server refuses.
    void answerIntoTheDraftAndBack() {
        runTask(c->iniciar());
        runTask(c->abrirSeletor(QStringLiteral("chat_1"), QStringLiteral("Qual o objetivo?"), QStringLiteral("Resposta")));
        QCOMPARE(s().passo, PassoDoDocumento::seletor);
        QCOMPARE(s().tipo->id, kPop);

        // Both inputs are lacking here, yet only the section message appears: sections are checked
        // before the product.
        QVERIFY(!runTask(c->usarNoDocumento({}, QStringLiteral(" "), QStringLiteral("Resposta"))));
        QCOMPARE(s().erros, QStringList{QStringLiteral("Escolha ao menos uma seção.")});
        QVERIFY(!runTask(c->usarNoDocumento({QStringLiteral("objetivo")}, QStringLiteral("  "), QStringLiteral("R"))));
        QCOMPARE(s().erros, QStringList{QStringLiteral("Informe o produto deste documento.")});

        // The product is trimmed before it is sent, so " Creme X " reaches the server as "Creme
        // X", as the check on the request body shows.
        QVERIFY(runTask(c->usarNoDocumento({QStringLiteral("objetivo")}, QStringLiteral(" Creme X "), QStringLiteral("R"))));
        QCOMPARE(s().passo, PassoDoDocumento::checklist);
        QVERIFY(!s().ocupado);
        Json sent;
        // Keeps the body of the last PUT. The question and the chat id in it were given to
        // abrirSeletor and not to usarNoDocumento, so the controller has to carry them over.
        for (const DevRequest& r : f->server->requestsTo(f->path(QStringLiteral("/api/documentos/rascunho"))))
            if (r.method == "PUT") sent = *r.json();
        QCOMPARE(lenient::text(sent, "pergunta"), QStringLiteral("Qual o objetivo?"));
        QCOMPARE(lenient::text(sent, "chat_id"), QStringLiteral("chat_1"));
        QCOMPARE(lenient::text(sent, "semente"), QStringLiteral("Creme X"));

        // Another product: the server's refusal names the draft's.
        QVERIFY(!runTask(c->usarNoDocumento({QStringLiteral("escopo")}, QStringLiteral("Gel Y"), QStringLiteral("R"))));
        QCOMPARE(s().erros, QStringList{QStringLiteral(
                                "Há um rascunho em andamento de “Creme X”. Descarte-o no checklist antes de começar outro.")});
        QVERIFY(!s().ocupado);

        // This was the draft's only section, so removing it ends the draft and leads back to the
        // seed step.
        runTask(c->removerSecao(QStringLiteral("objetivo")));
        QCOMPARE(s().passo, PassoDoDocumento::semente);
        QVERIFY(!s().rascunho);
        runTask(c->abrir());
        QCOMPARE(s().passo, PassoDoDocumento::catalogo);  // no stale checklist

        // Puts another draft on the server past the controller, so that descartarRascunho has one
        // to discard.
        runTask(f->docs->usarNoDocumento(kPop, QStringLiteral("Gel Y"), {QStringLiteral("escopo")}, {}, {}, {}));
        runTask(c->abrirSeletor(QStringLiteral("chat_2"), QStringLiteral("Q"), QStringLiteral("R")));
        runTask(c->descartarRascunho());
        QCOMPARE(s().passo, PassoDoDocumento::semente);
        QVERIFY(!s().rascunho);
    }

    // A catalogue that could not be read is no catalogue that changed.
    void aFailedCatalogueReadIsNoChangedForm() {
        f->answer("GET", QStringLiteral("/api/documentos/tipos"), 500, "{}");
        runTask(c->iniciar());
        QVERIFY(!s().disponivel);
        f->server->clearScripts();
        // Opening reads the catalogue again and succeeds this time. There was no earlier catalogue
        // to compare with, so going from none to two types must not raise the notice about a
        // changed form.
        runTask(c->abrir());
        QVERIFY(s().disponivel);
        QCOMPARE(s().tipos.size(), 2);
        QVERIFY(!s().aviso);
        runTask(c->abrir());
        QVERIFY(!s().aviso);
    }

    void openingNoticesAChangedForm() {
        runTask(c->iniciar());
        runTask(c->abrir());
        QVERIFY(!s().aviso);
        // Edits the live seed by reference and drops the last parameter of the first type, so the
        // next read of the catalogue differs from the one the controller holds.
        Json& params = f->server->seed().assistants.documentos.tipos.first().parametros;
        params.erase(params.size() - 1);
        runTask(c->abrir());
        QCOMPARE(s().aviso, std::optional<QString>(QuendraDocsController::kFormChanged));
        // Choosing a type starts its seed step afresh.
        c->irASemente(s().tipos.first());
        QVERIFY(!s().aviso);
    }

    // Sets the order in which a field finds its value: what was typed, then what was proposed,
    // then the plain value. Blank text, an empty list and null count as nothing and fall through,
    // but a typed 0 is a value.
    void fieldValues_data() {
        QTest::addColumn<QByteArray>("digitado");  // JSON, or empty for none
        QTest::addColumn<QByteArray>("proposed");
        QTest::addColumn<QByteArray>("valor");
        QTest::addColumn<QByteArray>("shown");  // "none" for no value
        QTest::newRow("typed wins") << QByteArray(R"("eu")") << QByteArray(R"("base")") << QByteArray(R"("v")")
                                    << QByteArray(R"("eu")");
        QTest::newRow("blank typed falls back") << QByteArray(R"("  ")") << QByteArray(R"("base")") << QByteArray()
                                                << QByteArray(R"("base")");
        QTest::newRow("empty list falls back") << QByteArray("[]") << QByteArray(R"([{"a":1}])") << QByteArray()
                                               << QByteArray(R"([{"a":1}])");
        QTest::newRow("typed number") << QByteArray("0") << QByteArray(R"("base")") << QByteArray() << QByteArray("0");
        QTest::newRow("null proposal falls to plain") << QByteArray() << QByteArray("null") << QByteArray(R"("v")")
                                                      << QByteArray(R"("v")");
        QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray() << QByteArray("none");
    }
    void fieldValues() {
        QFETCH(QByteArray, digitado);
        QFETCH(QByteArray, proposed);
        QFETCH(QByteArray, valor);
        QFETCH(QByteArray, shown);
        Json proposal = object({{"valores", Json::object()}, {"propostos", Json::object()}});
        if (!valor.isEmpty()) proposal["valores"]["campo"] = *json::parse(valor);
        // A proposed value is wrapped in an object under "valor", while a plain one stands
        // directly under the field's id.
        if (!proposed.isEmpty()) proposal["propostos"]["campo"] = object({{"valor", *json::parse(proposed)}});
        f->answer("POST", QStringLiteral("/api/documentos/propor"), 200, json::dump(proposal));
        runTask(c->iniciar());
        runTask(c->preparar(kPop, QStringLiteral("Creme X")));
        // Typed only after preparar has opened the form, so the typed value competes with the
        // proposal that is already there.
        if (!digitado.isEmpty()) c->anotar(QStringLiteral("campo"), *json::parse(digitado));
        // Only the id is set, which is all this lookup needs. The field does not have to be among
        // the parameters of the chosen type.
        ParametroDoc p;
        p.id = QStringLiteral("campo");
        const std::optional<Json> got = c->valorDoCampo(p);
        // A JSON text would be dumped with its quotes, so the bare word none cannot be mistaken
        // for a value.
        QCOMPARE(got ? json::dump(*got) : QByteArray("none"), shown);
    }

    void aRefusedJobStartShowsEachLine() {
        runTask(c->iniciar());
        runTask(c->preparar(kPop, QStringLiteral("Creme X")));
        runTask(c->solicitar({}, TypedValues{}));  // the stand-in wants "objetivo"
        // Two required fields are missing, the product and the section's own, and each gets its
        // own entry. The user stays on the form, free to try again.
        QCOMPARE(s().erros.size(), 2);
        QCOMPARE(s().erros[0], QStringLiteral("Campo obrigatório: Produto."));
        QVERIFY(!s().ocupado);
        QVERIFY(!s().trabalhoId);
        QCOMPARE(s().passo, PassoDoDocumento::formulario);
    }

    // A proposal started after the job ended takes the dialog: opening it
    // shows the proposal, "Gerar outro" forgets only the job, and the job's
    // own card still leads to its outcome, which the proposal's arrival
    // leaves alone. Each card is dismissed on its own.
    void aProposalAfterTheFinishedJobTakesTheDialog() {
        startJob();
        // Waits for the file and not just for the end of the job, so the proposal below really
        // comes after a finished document.
        QTRY_VERIFY_WITH_TIMEOUT(s().trabalho && s().trabalho->artefatoDisponivel, 5000);
        f->hold("POST", QStringLiteral("/api/documentos/propor"), 300ms);
        QCoro::Task<void> proposing = c->preparar(kPop, QStringLiteral("Creme Y"));
        QTRY_VERIFY(s().propondo);
        QVERIFY(s().newerProposal());
        QCOMPARE(s().rotuloDoChip().value_or(QString()), QStringLiteral("CONSULTANDO A BASE"));
        // Moves to the outcome while the proposal is still pending, so the check after its arrival
        // can tell that it did not change the step.
        c->showJob();
        QCOMPARE(s().passo, PassoDoDocumento::desfecho);
        runTask(std::move(proposing));
        QVERIFY(s().proposta);
        QCOMPARE(s().passo, PassoDoDocumento::desfecho);
        QCOMPARE(s().rotuloDoChip().value_or(QString()), QStringLiteral("DOCUMENTO EM CONFERÊNCIA"));
        QVERIFY(s().temAvisoNaConversa());
        QVERIFY(s().showsNewerProposalCard());

        runTask(c->abrir());
        QCOMPARE(s().passo, PassoDoDocumento::formulario);

        // Dismisses only the proposal's card. The job's card still shows until dispensarAviso
        // hides it as well.
        c->dismissNewerProposal();
        QVERIFY(!s().showsNewerProposalCard());
        QVERIFY(s().temAvisoNaConversa());
        c->dispensarAviso();
        QVERIFY(!s().temAvisoNaConversa());

        c->showJob();
        // Forgets the job in the state and in the preferences but keeps the proposal, so the
        // dialog returns to the form instead of the catalogue.
        c->startOver();
        QCOMPARE(s().passo, PassoDoDocumento::formulario);
        QVERIFY(s().proposta);
        QVERIFY(!s().trabalhoId);
        QVERIFY(!s().trabalho);
        QVERIFY(!prefs.value(QuendraDocsController::jobKey(QuendraDocsFixture::kAna)));
        // The proposal's card stays dismissed now that it is the only one.
        QVERIFY(!s().temAvisoNaConversa());
        QCOMPARE(s().rotuloDoChip().value_or(QString()), QStringLiteral("DOCUMENTO EM CONFERÊNCIA"));
    }

    // Typing in the form while the job is starting keeps the dialog busy and
    // no second start goes out; a sign-out meanwhile ends it for the next person.
    void busyHoldsUntilTheStartIsAnswered_data() {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("typing, then a second press") << false;
        QTest::newRow("signed out meanwhile") << true;
    }
    void busyHoldsUntilTheStartIsAnswered() {
        QFETCH(bool, signOut);
        runTask(c->iniciar());
        runTask(c->preparar(kPop, QStringLiteral("Creme X")));
        TypedValues valores;
        valores.insert(QStringLiteral("produto"), "Creme X");
        valores.insert(QStringLiteral("objetivo"), "Padronizar");
        // The start is posted to the parent of the other routes. The count below takes in only
        // this exact path, since the catalogue and proposal requests made earlier are not part of
        // the expected 1.
        const QString start = QStringLiteral("/api/documentos");
        f->hold("POST", start, 400ms);
        QCoro::Task<void> starting = c->solicitar({QStringLiteral("objetivo")}, valores);
        // The flag is set before the task first suspends, so the dialog is busy as soon as the
        // call returns.
        QVERIFY(s().ocupado);
        if (signOut) {
            c->followUser(QuendraDocsFixture::kBruno);
            // Busy ends with the change of user and not with the answer, or the next person would
            // find the dialog blocked by someone else's start.
            QVERIFY(!s().ocupado);
            // The answer to Ana's start arrives now and must not give its job to Bruno, who then
            // starts one of his own.
            runTask(std::move(starting));
            QVERIFY(!s().trabalhoId);
            QVERIFY(!s().ocupado);
            f->signInAs(QStringLiteral("ms-bruno"));
            startProcedureJob(*c);
            QVERIFY(s().trabalhoId);
            QVERIFY(s().trabalhoId->contains(QStringLiteral("bruno")));
            return;
        }
        // A copy of the state loses the busy flag unless it is restated, so noting a typed value
        // during the start has to keep it.
        c->anotar(QStringLiteral("objetivo"), "Padronizar a limpeza");
        QVERIFY(s().ocupado);
        QVERIFY(s().digitado.value(QStringLiteral("objetivo")) == Json("Padronizar a limpeza"));
        // Returns without sending anything, because the first start is still unanswered. It must
        // not clear the flag that the first one holds.
        runTask(c->solicitar({QStringLiteral("objetivo")}, valores));
        QVERIFY(s().ocupado);
        runTask(std::move(starting));
        QCOMPARE(f->requestsTo(start), 1);
        QVERIFY(s().trabalhoId);
        QVERIFY(!s().ocupado);
    }

    void nothingToDownloadWithoutAJob() {
        // With no job there is nothing to ask for, so the download fails with a code and a message
        // for the user instead of returning an empty path.
        const Caught<FalhaQuendra> failure = failureOf<FalhaQuendra>(c->baixar());
        QVERIFY(failure);
        QCOMPARE(failure->erro(), QStringLiteral("sem_trabalho"));
        QCOMPARE(failure->mensagem(), QStringLiteral("Nada para baixar."));
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop for timers and network
// without needing a display.
QTEST_GUILESS_MAIN(TestDocsController)
#include "tst_docs_controller.moc"
