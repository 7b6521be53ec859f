/*
 * Exercises the four steps of the document dialog (checklist, selector, progress and outcome)
 * without the dialog itself. StepWindow hosts one step, hands it a context of callbacks and passes
 * on the states the controller publishes. Some tests build a state from JSON and publish it
 * themselves; others let the controller talk to the fixture's development server and then look at
 * the server's data. init() makes a new fixture and controller for each test row, and cleanup()
 * takes the controller down first. Results that need the server are awaited with QTRY macros,
 * while immediate changes are checked directly.
 */
#include "design_system/atoms/plain_label.h"
#include "design_system/tokens/status_palette.h"
#include "features/agents/dornell_agent.h"
#include "features/quendra/views/saved_file_chip.h"
#include "features/quendra/state/docs_controller.h"
#include "features/quendra/views/step.h"
#include "features/quendra/views/view_parts.h"
#include "platform/open_file.h"
#include "support/async_test.h"
#include "support/quendra_docs_fixture.h"
#include "widgets/paint_test_helpers.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace std::chrono_literals;

// Lets a data column hold a step of the dialog. The toString() overload that follows makes
// QCOMPARE print a mismatch by name; it returns a qstrdup() copy because QTest frees the text with
// delete[].
Q_DECLARE_METATYPE(PassoDoDocumento)

char* toString(PassoDoDocumento passo) { return qstrdup(qPrintable(qualifiedName(passo))); }

namespace {

// The id of the procedure type. It serves both as a key into the server's drafts and as the
// expected id of the chosen type.
const QString kPop = QStringLiteral("pop");
const QString kAna = QuendraDocsFixture::kAna;

// Taken by position: the expected text colours come from this agent, so a new order in
// builtInAgents() would change them for the whole test.
const DornellAgent& quendra() { return agents::builtInAgents()[2]; }

using StepFactory = DialogStep* (*)(StepContext, QWidget*);

// Short poll times let a job's progress reach the controller soon enough for the QTRY limits, such
// as the 5 s in finishedJob().
QuendraDocsController::Settings shortPolls() {
    QuendraDocsController::Settings s;
    s.poll = 60ms;
    s.pollMax = 240ms;
    return s;
}

// The texts a step shows, in the order its labels were made.
QStringList textColumn(const QWidget* root) {
    QStringList out;
    // isVisibleTo() tells whether a label would show if root were shown. Hidden labels are thus
    // left out even in the many tests that never call show(), where isVisible() would be false
    // throughout.
    for (const PlainLabel* l : root->findChildren<PlainLabel*>())
        if (l->isVisibleTo(root) && !l->text().isEmpty()) out << l->text();
    return out;
}

// Returns the first visible button with exactly this label, or null. Tests use the null to show
// that an action is not offered, or that a label has changed, as from “Usar no documento” to
// “Salvando…”.
QuendraTextButton* buttonLabelled(const QWidget* root, const QString& rotulo) {
    for (QuendraTextButton* b : root->findChildren<QuendraTextButton*>())
        if (b->rotulo() == rotulo && b->isVisibleTo(root)) return b;
    return nullptr;
}

// The row whose label reads `rotulo`.
QWidget* linha(const QWidget* root, const QString& rotulo) {
    // The row is the direct parent of its label. Callers then search inside it for the glyph, the
    // note, the button or the check box, so an equal text in another row does not interfere.
    for (PlainLabel* l : root->findChildren<PlainLabel*>())
        if (l->text() == rotulo && l->isVisibleTo(root)) return l->parentWidget();
    return nullptr;
}

// Finds the label itself rather than its row, for tests that go on to read its colour.
PlainLabel* labelWith(const QWidget* root, const QString& text) {
    for (PlainLabel* l : root->findChildren<PlainLabel*>())
        if (l->text() == text && l->isVisibleTo(root)) return l;
    return nullptr;
}

// The steps' label colours are read from the palette, so this needs neither painting nor a shown
// window.
QColor textColorOf(const QWidget* w) { return w->palette().color(QPalette::WindowText); }

// `color` is `base` at `opacity`.
bool atOpacity(const QColor& color, const QColor& base, double opacity) {
    // rgb() leaves the alpha out, so hue and opacity are compared apart. The tolerance absorbs
    // rounding in the stored alpha: an opaque base at 0.4 accepts an alpha between 0.39 and 0.41.
    return color.rgb() == base.rgb() && qAbs(color.alphaF() - opacity * base.alphaF()) < 0.01;
}

// One checklist entry in the JSON form that RascunhoDoc::fromJson() reads. The kind (tipo) and the
// state (estado) are separate arguments and nothing here keeps them consistent, which lets a test
// vary one and hold the other.
Json unit(const char* id, const char* rotulo, const char* tipo, int chamadas, const char* estado) {
    Json u = Json::object();
    u["id"] = id;
    u["rotulo"] = rotulo;
    u["tipo"] = tipo;
    u["chamadas"] = chamadas;
    u["estado"] = estado;
    return u;
}

// An entry of the draft's "secoes" object, which is keyed by the unit's id. It holds just the
// question and the edited flag, the two things the checklist's note is made of.
Json secao(const QString& pergunta, bool editado) {
    Json s = Json::object();
    s["pergunta"] = json::fromQString(pergunta);
    s["editado"] = editado;
    return s;
}

// Builds the draft through fromJson() instead of setting fields, so the tests use the same kind of
// value that parsing yields. The remaining cost is passed on as given and not added up from the
// units, so it may differ from the sum of their calls.
RascunhoDoc rascunho(const QString& semente, Json checklist, Json secoes, int cost) {
    Json r = Json::object();
    r["semente"] = json::fromQString(semente);
    r["checklist"] = std::move(checklist);
    r["secoes"] = std::move(secoes);
    r["custo_restante"] = cost;
    return RascunhoDoc::fromJson(r);
}

// One entry of a job's "passos". The id matters to failedOutcome(), where the error names a step
// by id and the step's title is what appears on screen.
Json passo(const char* id, const char* titulo, const char* situacao, int fontes = 0) {
    Json p = Json::object();
    p["id"] = id;
    p["titulo"] = titulo;
    p["situacao"] = situacao;
    p["fontes"] = fontes;
    return p;
}

// Builds a job as parsed from JSON, always with the id t-1 and without starting anything on the
// server. A null erro leaves the key out entirely, while an empty object is still stored; the
// tests of failures without a reason use the latter.
EstadoDoTrabalho trabalho(const char* situacao, int current, int total, Json passos = Json::array(),
                          QStringList lacunas = {}, bool ready = false, Json erro = nullptr) {
    Json t = Json::object();
    t["trabalho_id"] = "t-1";
    t["situacao"] = situacao;
    t["passo_atual"] = current;
    t["total_passos"] = total;
    t["passos"] = std::move(passos);
    Json l = Json::array();
    for (const QString& s : lacunas) l.push_back(json::fromQString(s));
    t["lacunas"] = l;
    t["artefato_disponivel"] = ready;
    if (!erro.is_null()) t["erro"] = std::move(erro);
    return EstadoDoTrabalho::fromJson(t);
}

// A null pointer leaves its key out, which is not the same as an empty string. With both null the
// result is an empty object, so trabalho() still adds the "erro" key.
Json erro(const char* motivo, const char* stepId) {
    Json e = Json::object();
    if (motivo) e["motivo"] = motivo;
    if (stepId) e["passo"] = stepId;
    return e;
}

// A step inside a stand-in of the dialog: the fields the dialog makes, a
// context whose close and open state the test watches, the controller's
// publishes shown as they come, and the step's footer under its body.
struct StepWindow {
    QuendraDocsController& controller;
    // Holds what outlives a single render: the fields, the ticked sections and the progress of a
    // download. Tests read it to see what a step did, and write to it to put a step into a given
    // condition.
    ModalState estado;
    QWidget host;  // after `estado`: goes first, with the step and the fields
    DialogStep* etapa = nullptr;
    // The last state published. The rerender callback presents it again, so a change in the modal
    // state alone can be shown without a new state from the controller.
    QuendraDocsState current;
    bool isOpen = true;
    int closeCount = 0;
    // Counts the renders a step asks for through its context. Calls of publish() are not counted,
    // so a test can tell the step's own requests from the controller's changes.
    int renders = 0;

    // The order matters: the fields must exist before the step is made, because the step gets them
    // through the context, and the step must exist before the first publish() presents a state.
    // The fields and the step have the host as parent, which deletes them.
    StepWindow(QuendraDocsController& c, StepFactory makeStep, bool escuro = false) : controller(c) {
        estado.produto = new QLineEdit(&host);
        estado.textoDoSeletor = new QPlainTextEdit(&host);
        estado.semente = new QLineEdit(&host);
        estado.semente->hide();
        // The callbacks stand for the dialog: close, render again, go to a type's seed, and tell
        // whether the dialog is still open. They capture this StepWindow, so it must outlive the
        // step, which the destruction order of the fields ensures.
        StepContext context{
            controller,
            estado,
            CoresDoQuendra::de(quendra(), escuro),
            [this] {
                // Closing is only recorded. The host stays as it is, so a test can still look at
                // the step after it has asked to close.
                ++closeCount;
                isOpen = false;
            },
            [this] {
                ++renders;
                etapa->present(current);
            },
            [this](const TipoDocumento& tipo) {
                // The field is emptied before irASemente(), not after it, so that a text filled in
                // by the publish that follows is not wiped.
                estado.semente->clear();
                controller.irASemente(tipo);
            },
            [this] { return isOpen; },
        };
        etapa = makeStep(std::move(context), &host);
        // The factories are plain functions, so comparing their addresses is enough to tell which
        // step is being made.
        if (makeStep != makeSelectorStep) {
            // Only the selector places these two.
            estado.produto->hide();
            estado.textoDoSeletor->hide();
        }
        auto* column = new QVBoxLayout(&host);
        column->addWidget(etapa);
        column->addStretch(1);
        column->addWidget(etapa->rodape(), 0, Qt::AlignRight);
        // With the step as context object the connection ends when the step is destroyed. A state
        // the controller publishes later cannot then reach the lambda, which holds a pointer to
        // this StepWindow.
        QObject::connect(&controller, &QuendraDocsController::changed, etapa,
                         [this](const QuendraDocsState& s) { publish(s); });
        // The signal reports later changes only, so the state the controller already has is
        // presented by hand. Tests that ran iniciar() beforehand find their draft on show straight
        // away.
        publish(controller.state());
        host.resize(640, 560);
    }

    void publish(const QuendraDocsState& s) {
        // Stored before it is presented, so that a rerender asked for during present() shows the
        // new state and not the one before.
        current = s;
        etapa->present(current);
    }
    QStringList textColumn() const { return ::textColumn(&host); }
    QuendraTextButton* buttonLabelled(const QString& rotulo) const { return ::buttonLabelled(&host, rotulo); }
};

// A state with a draft and no document type, at the checklist step. The selector tests use it as
// well, since StepWindow presents any state in whichever step it was made with.
QuendraDocsState withDraft(const RascunhoDoc& r) {
    QuendraDocsState s;
    return s.copyWith({.passo = PassoDoDocumento::checklist, .rascunho = r});
}

// Sets the job and its id together, as a state with a job in progress or finished has both. The
// step defaults to the outcome; the progress tests pass their own.
QuendraDocsState withJob(const EstadoDoTrabalho& t, PassoDoDocumento p = PassoDoDocumento::desfecho) {
    QuendraDocsState s;
    return s.copyWith({.passo = p, .trabalhoId = t.trabalhoId, .trabalho = t});
}

// Ana's draft of the procedure: the objective supplied from an answer.
void seedDraft(DevServer& server, bool withSection = true) {
    DevDocDraft d;
    d.semente = QStringLiteral("Creme X");
    if (withSection) {
        d.secoes.insert(QStringLiteral("objetivo"),
                        {QStringLiteral("Qual o objetivo da limpeza?"), QStringLiteral("Padronizar."), {}, false});
        d.ordem << QStringLiteral("objetivo");
    }
    // Written straight into the server's data, without a request. The controller learns of it when
    // it next loads, so the tests call this before iniciar().
    server.seed().assistants.documentos.rascunhos[kAna][kPop] = d;
}

}  // namespace

// Runs the steps against a controller and a development server that are made anew for each test
// row. Tests change the server's data through docs() before the controller loads it, and
// afterwards use the same access to see what the server really kept.
class TestSteps : public QObject {
    Q_OBJECT

    std::unique_ptr<QuendraDocsFixture> f;
    // Given to the controller in init() and emptied there, so a job remembered by one test is not
    // found by the next. startingOverForgetsTheJob() reads it to check that the job's key is gone.
    MemoryPreferences prefs;
    std::unique_ptr<QuendraDocsController> c;

    // Asks the controller at each call, so the QTRY macros see the state move on while they wait.
    // A test that needs an earlier state must copy it, as failedDownloadShowsWhy() does.
    const QuendraDocsState& s() const { return c->state(); }
    // The server's live data and not a copy: assignments through it take effect for later
    // requests.
    DevQuendraDocsSeed& docs() { return f->server->seed().assistants.documentos; }

    // A job of Ana's, started as the form starts it.
    void startJob() {
        startProcedureJob(*c);
        QVERIFY(s().trabalhoId);
    }
    void finishedJob() {
        startJob();
        // Waits for the document to be available and not just for the job to exist, because the
        // download tests need a file the server can serve. By then the controller must have moved
        // on to the outcome by itself.
        QTRY_VERIFY_WITH_TIMEOUT(s().trabalho && s().trabalho->artefatoDisponivel, 5000);
        QCOMPARE(s().passo, PassoDoDocumento::desfecho);
    }

private Q_SLOTS:
    // QTest calls this before each data row too, so rows never share a server, a draft or a job.
    // The user is set before any test loads something, since drafts and the remembered job belong
    // to a user.
    void init() {
        f = std::make_unique<QuendraDocsFixture>();
        QVERIFY(f->ready());
        prefs.values.clear();
        c = std::make_unique<QuendraDocsController>(*f->docs, prefs, shortPolls());
        c->followUser(kAna);
        setAssociatedProgramOpener({});
    }
    void cleanup() {
        // The opener is global and may hold references to a test's local variables, as in
        // downloadSavesAndOffersToOpen(), so it must not survive the test. The controller goes
        // next, before the fixture whose docs object it was given.
        setAssociatedProgramOpener({});
        c.reset();
        f.reset();
    }

    // ---- checklist ----

    void checklistSummary_data() {
        QTest::addColumn<int>("cost");
        QTest::addColumn<int>("supplied");
        QTest::addColumn<QString>("costLabel");
        QTest::addColumn<QString>("sentence");
        const QString plural = QStringLiteral("consultas à base\nainda a fazer");
        const QString noneText = QStringLiteral(
            "Você pode gerar agora, ou responder seções no chat antes — cada uma que você responder sai desta conta.");
        // Zero takes the plural wording and 1 alone the singular. The sentence depends on the
        // number of supplied sections and not on the cost, so the two are given in separate
        // columns.
        QTest::newRow("nothing to query, nothing supplied") << 0 << 0 << plural << noneText;
        QTest::newRow("one query, one supplied")
            << 1 << 1 << QStringLiteral("consulta à base\nainda a fazer")
            << QStringLiteral("1 seção veio da conversa e não será consultada de novo.");
        QTest::newRow("two queries, two supplied")
            << 2 << 2 << plural << QStringLiteral("2 seções vieram da conversa e não serão consultadas de novo.");
    }
    void checklistSummary() {
        QFETCH(int, cost);
        QFETCH(int, supplied);
        QFETCH(QString, costLabel);
        QFETCH(QString, sentence);
        Json checklist = Json::array();
        Json secoes = Json::object();
        // A supplied section appears twice in a draft, as a checklist unit in the state
        // "fornecida" and as an entry in "secoes" under the same id. Both are made here, so the
        // count of supplied sections agrees whichever of them is counted.
        for (int i = 0; i < supplied; ++i) {
            const std::string id = "s" + std::to_string(i);
            checklist.push_back(unit(id.c_str(), "Seção", "geravel", 2, "fornecida"));
            secoes[id] = secao(QStringLiteral("Pergunta?"), false);
        }
        StepWindow j(*c, makeChecklistStep);
        j.publish(withDraft(rascunho(QStringLiteral("Creme X"), checklist, secoes, cost)));
        const QStringList t = j.textColumn();
        // Positions 0 to 3 are the number, its label, the sentence and the product line. The order
        // in which the step makes its labels is therefore part of what is tested.
        QCOMPARE(t.value(0), QString::number(cost));
        QCOMPARE(t.value(1), costLabel);
        QCOMPARE(t.value(2), sentence);
        QCOMPARE(t.value(3), QStringLiteral("Produto: Creme X"));
    }

    void checklistWithoutDraftOrSeed() {
        // Nothing has been loaded, so the controller's state has no draft: the step shows no text
        // but still lets the user go on to generate. The second part has a draft with an empty
        // seed, which must not leave a bare “Produto:” behind.
        StepWindow j(*c, makeChecklistStep);
        QVERIFY(j.textColumn().isEmpty());
        QVERIFY(j.buttonLabelled(QStringLiteral("Continuar para gerar"))->isEnabled());
        j.publish(withDraft(rascunho({}, Json::array(), Json::object(), 0)));
        QVERIFY(!j.textColumn().join('|').contains(QStringLiteral("Produto:")));
    }

    void checklistUnitRows_data() {
        QTest::addColumn<QString>("estado");
        QTest::addColumn<int>("chamadas");
        QTest::addColumn<QString>("pergunta");  // an entry of "secoes" when not empty
        QTest::addColumn<bool>("editado");
        QTest::addColumn<QString>("glifo");
        QTest::addColumn<QString>("nota");
        QTest::addColumn<QString>("rightText");  // "Remover", a cost, or nothing
        // The longest question shown whole. With one more character the text is cut to 70 and gets
        // an ellipsis, as the row with 71 shows.
        const QString q70 = QString(70, u'q');
        QTest::newRow("empty, no calls") << "vazia" << 0 << "" << false << "·" << "" << "0 consultas";
        QTest::newRow("empty, one call") << "vazia" << 1 << "" << false << "·" << "" << "1 consulta";
        QTest::newRow("empty, four calls") << "vazia" << 4 << "" << false << "·" << "" << "4 consultas";
        QTest::newRow("supplied without entry") << "fornecida" << 2 << "" << false << "✓" << "" << "Remover";
        QTest::newRow("question of 70 whole")
            << "fornecida" << 2 << q70 << false << "✓" << QStringLiteral("Da conversa — “%1”").arg(q70) << "Remover";
        QTest::newRow("question of 71 cut")
            << "fornecida" << 2 << q70 + "r" << false << "✓" << QStringLiteral("Da conversa — “%1…”").arg(q70)
            << "Remover";
        // The emoji takes two UTF-16 units, numbers 70 and 71 of the text. A cut at 70 would leave
        // half a surrogate pair, so the cut moves back to 69 letters.
        QTest::newRow("question cut before a pair")
            << "fornecida" << 2 << QString(69, u'q') + QStringLiteral("😀r") << false << "✓"
            << QStringLiteral("Da conversa — “%1…”").arg(QString(69, u'q')) << "Remover";
        // Here the letter e is unit 70 and its combining accent unit 71. Cutting between them
        // would show a different letter, so the e goes too and 69 letters remain.
        QTest::newRow("question cut before an accent")
            << "fornecida" << 2 << QString(69, u'q') + QStringLiteral("e\u0301r") << false << "✓"
            << QStringLiteral("Da conversa — “%1…”").arg(QString(69, u'q')) << "Remover";
        QTest::newRow("edited answer")
            << "fornecida" << 2 << "Qual?" << true << "✓" << QStringLiteral("Da conversa, editada — “Qual?”")
            << "Remover";
        QTest::newRow("image") << "manual" << 0 << "" << false << "✎"
                               << QStringLiteral("Depende de imagem — sai marcada no documento.") << "";
        QTest::newRow("table") << "tabela" << 0 << "" << false << "▦" << QStringLiteral("Vem dos campos do formulário.")
                               << "";
    }
    void checklistUnitRows() {
        QFETCH(QString, estado);
        QFETCH(int, chamadas);
        QFETCH(QString, pergunta);
        QFETCH(bool, editado);
        QFETCH(QString, glifo);
        QFETCH(QString, nota);
        QFETCH(QString, rightText);
        Json secoes = Json::object();
        // With no question there is no entry in "secoes" at all, while the unit's state may still
        // say supplied. Such a row shows no note but can be removed.
        if (!pergunta.isEmpty()) secoes["u"] = secao(pergunta, editado);
        StepWindow j(*c, makeChecklistStep);
        // The kind is "geravel" in all the rows, including the image and table ones. The glyph,
        // the note and the right-hand text must therefore come from the state.
        j.publish(withDraft(rascunho({}, Json::array({unit("u", "Escopo", "geravel", chamadas,
                                                                  estado.toUtf8().constData())}),
                                        secoes, 0)));
        QWidget* row = linha(&j.host, QStringLiteral("Escopo"));
        QVERIFY(row);
        QStringList expected{glifo, QStringLiteral("Escopo")};
        if (!nota.isEmpty()) expected << nota;
        // textColumn() lists labels, and “Remover” is a button. It is left out of the expected
        // texts and checked on its own afterwards, both for being there and for being absent.
        if (!rightText.isEmpty() && rightText != QLatin1String("Remover")) expected << rightText;
        QCOMPARE(textColumn(row), expected);
        QCOMPARE(bool(buttonLabelled(row, QStringLiteral("Remover"))), rightText == QLatin1String("Remover"));
        const QColor color = textColorOf(labelWith(row, glifo));
        if (estado == QLatin1String("fornecida")) QCOMPARE(color, StatusPalette::light().success.strong);
        else QVERIFY(atOpacity(color, CoresDoQuendra::de(quendra(), false).texto, 0.4));
    }

    void discardNeedsASuppliedSection() {
        StepWindow j(*c, makeChecklistStep);
        const Json list = Json::array({unit("u", "Escopo", "geravel", 2, "vazia")});
        // The unit stays "vazia" in both publishes and only the "secoes" entry is added in the
        // second. So it is that entry which enables discarding, not the unit's state or the
        // presence of a draft.
        j.publish(withDraft(rascunho(QStringLiteral("Creme X"), list, Json::object(), 2)));
        QVERIFY(!j.buttonLabelled(QStringLiteral("Descartar rascunho"))->isEnabled());
        Json secoes = Json::object();
        secoes["u"] = secao(QStringLiteral("Q?"), false);
        j.publish(withDraft(rascunho(QStringLiteral("Creme X"), list, secoes, 2)));
        QVERIFY(j.buttonLabelled(QStringLiteral("Descartar rascunho"))->isEnabled());
    }

    void removingASectionReloadsTheChecklist() {
        seedDraft(*f->server);
        runTask(c->iniciar());
        runTask(c->irAoChecklist());
        QCOMPARE(s().passo, PassoDoDocumento::checklist);
        StepWindow j(*c, makeChecklistStep);
        // The checklist comes from the server here, so the row is found by the title the server
        // gives the section that seedDraft() filled in.
        QWidget* row = linha(&j.host, QStringLiteral("Objetivo"));
        QVERIFY(buttonLabelled(row, QStringLiteral("Remover")));
        buttonLabelled(row, QStringLiteral("Remover"))->click();
        // The last section gone, the server keeps no draft: the seed step.
        QTRY_COMPARE(s().passo, PassoDoDocumento::semente);
        QVERIFY(docs().rascunhos[kAna][kPop].secoes.isEmpty());
    }

    void discardingTheDraft() {
        seedDraft(*f->server);
        runTask(c->iniciar());
        runTask(c->irAoChecklist());
        QVERIFY(s().rascunho);
        StepWindow j(*c, makeChecklistStep);
        j.buttonLabelled(QStringLiteral("Descartar rascunho"))->click();
        QTRY_COMPARE(s().passo, PassoDoDocumento::semente);
        // Discarding removes the whole draft from the server, seed included, and the controller
        // must drop its copy as well. Checking just one side would miss a draft that comes back
        // with the next load.
        QVERIFY(!docs().rascunhos[kAna].contains(kPop));
        QVERIFY(!s().rascunho);
    }

    void continuingFillsTheSeed_data() {
        QTest::addColumn<bool>("typeChosen");
        QTest::newRow("type chosen") << true;
        QTest::newRow("no type chosen: the catalogue's first") << false;
    }
    void continuingFillsTheSeed() {
        QFETCH(bool, typeChosen);
        seedDraft(*f->server);
        docs().tipos.removeLast();  // one type: the start loads its draft without choosing it
        runTask(c->iniciar());
        QVERIFY(s().rascunho);
        // Choosing goes through the checklist's own road; opening places the
        // draft's checklist without a type.
        if (typeChosen) runTask(c->irAoChecklist());
        else runTask(c->abrir());
        QCOMPARE(s().passo, PassoDoDocumento::checklist);
        QCOMPARE(s().tipo.has_value(), typeChosen);
        StepWindow j(*c, makeChecklistStep);
        // An old text in the field shows that continuing replaces it with the draft's seed; with
        // an empty field the test could not tell replacing from filling in.
        j.estado.semente->setText(QStringLiteral("antigo"));
        j.buttonLabelled(QStringLiteral("Continuar para gerar"))->click();
        QCOMPARE(s().passo, PassoDoDocumento::semente);
        // Without a chosen type the step has to find one itself. Only the procedure is left in the
        // catalogue, so both rows end at the same type.
        QCOMPARE(s().tipo->id, kPop);
        QCOMPARE(j.estado.semente->text(), QStringLiteral("Creme X"));
    }

    // ---- selector ----

    void productFieldFollowsTheDraft() {
        // The publishes build on one another in a single window: first no draft, then a draft with
        // a product, then one without. This also checks that the read-only mark and the note are
        // taken back and not merely set.
        StepWindow j(*c, makeSelectorStep);
        const Json list = Json::array({unit("a", "Objetivo", "geravel", 2, "vazia")});
        const QString nota = QStringLiteral("Já existe rascunho deste produto. Para trocar, descarte-o no checklist.");
        // Without a draft: editable, no sections, no note.
        QVERIFY(!j.estado.produto->isReadOnly());
        QVERIFY(j.etapa->findChildren<QCheckBox*>().isEmpty());
        QVERIFY(!j.textColumn().contains(nota));
        // With a seeded draft: read-only and refilled whenever found empty.
        j.publish(withDraft(rascunho(QStringLiteral("Creme X"), list, Json::object(), 2)));
        QVERIFY(j.estado.produto->isReadOnly());
        QCOMPARE(j.estado.produto->text(), QStringLiteral("Creme X"));
        QVERIFY(j.textColumn().contains(nota));
        j.estado.produto->clear();
        // Publishes the same state again, so the field is refilled because it is empty and not
        // because the draft has changed.
        j.publish(j.current);
        QCOMPARE(j.estado.produto->text(), QStringLiteral("Creme X"));
        // A draft without a seed leaves the field to the user.
        j.publish(withDraft(rascunho({}, list, Json::object(), 2)));
        QVERIFY(!j.estado.produto->isReadOnly());
        QVERIFY(!j.textColumn().contains(nota));
    }

    // Before any draft (the server answers 404): the sections the catalogue
    // lists for the type, or the way to the type's first document.
    void selectorBeforeAnyDraft_data() {
        QTest::addColumn<bool>("listed");
        QTest::newRow("the catalogue lists the sections") << true;
        QTest::newRow("it lists none") << false;
    }
    void selectorBeforeAnyDraft() {
        QFETCH(bool, listed);
        // Set before iniciar(), since the controller gets the flag's effect with the catalogue it
        // loads there.
        for (DevDocType& t : docs().tipos) t.listsSections = listed;
        runTask(c->iniciar());
        runTask(c->abrirSeletor(QStringLiteral("chat-1"), QStringLiteral("Qual o escopo?"), QStringLiteral("Linha 2.")));
        QVERIFY(!s().rascunho);
        StepWindow j(*c, makeSelectorStep);
        const QString first = QStringLiteral(
            "Ainda não há rascunho deste tipo de documento, e por isso não há seções para escolher. O primeiro "
            "documento deste tipo é feito em “Gerar documento”.");
        QCOMPARE(j.textColumn().contains(first), !listed);
        QCOMPARE(bool(j.buttonLabelled(QStringLiteral("Usar no documento"))), listed);
        QCOMPARE(bool(j.buttonLabelled(QStringLiteral("Gerar documento"))), !listed);
        // With no sections there is nothing to tick, so the one action leads to the seed step, and
        // the rest of the test, which ticks a section, does not apply.
        if (!listed) {
            QVERIFY(j.etapa->findChildren<QCheckBox*>().isEmpty());
            j.buttonLabelled(QStringLiteral("Gerar documento"))->click();
            QCOMPARE(s().passo, PassoDoDocumento::semente);
            QCOMPARE(s().tipo->id, kPop);
            return;
        }
        QVERIFY(linha(&j.host, QStringLiteral("Escopo")));
        // The flowchart is in the catalogue's list but cannot be filled from an answer, so the
        // selector does not offer it.
        QVERIFY(!linha(&j.host, QStringLiteral("Fluxograma")));
        QVERIFY(!j.estado.produto->isReadOnly());
        linha(&j.host, QStringLiteral("Escopo"))->findChild<QCheckBox*>()->setChecked(true);
        j.estado.produto->setText(QStringLiteral("Creme Z"));
        j.buttonLabelled(QStringLiteral("Usar no documento"))->click();
        QTRY_COMPARE(s().passo, PassoDoDocumento::checklist);
        QVERIFY(s().erros.isEmpty());
        // There was no draft before this transfer: the product typed in the selector becomes the
        // seed of the one the server creates, and the ticked section goes in with it.
        QCOMPARE(docs().rascunhos[kAna][kPop].semente, QStringLiteral("Creme Z"));
        QVERIFY(docs().rascunhos[kAna][kPop].secoes.contains(QStringLiteral("escopo")));
    }

    // The other type has no draft: the procedure's sections and read-only
    // product leave the selector once that type is chosen.
    void anotherTypesDraftLeavesTheSelector() {
        seedDraft(*f->server);
        runTask(c->iniciar());
        runTask(c->abrirSeletor(QStringLiteral("chat-1"), QStringLiteral("Qual o escopo?"), QStringLiteral("Linha 2.")));
        StepWindow j(*c, makeSelectorStep);
        QCOMPARE(j.estado.produto->text(), QStringLiteral("Creme X"));
        QVERIFY(j.estado.produto->isReadOnly());
        QVERIFY(linha(&j.host, QStringLiteral("Escopo")));

        // Changes the type while the selector is still on show, then opens the selector again for
        // the new type. The same StepWindow must let go of the rows, the product text and the
        // read-only mark that the first draft gave it.
        c->irASemente(s().tipos.at(1));
        runTask(c->abrirSeletor(QStringLiteral("chat-1"), QStringLiteral("Qual a validade?"), QStringLiteral("24 meses.")));
        QCOMPARE(s().tipo->id, QStringLiteral("ficha_tecnica"));
        QVERIFY(!s().rascunho);
        QVERIFY(!linha(&j.host, QStringLiteral("Escopo")));
        QVERIFY(j.estado.produto->text().isEmpty());
        QVERIFY(!j.estado.produto->isReadOnly());
    }

    void sectionRowsAndTicks() {
        StepWindow j(*c, makeSelectorStep);
        // One unit of each sort, with the two that can be written from an answer placed between
        // the others. Image and table units get no check box, so 2 boxes remain out of 4 units.
        const Json list = Json::array({unit("a", "Objetivo", "geravel", 2, "fornecida"),
                                        unit("img", "Fluxograma", "imagem", 0, "manual"),
                                        unit("b", "Escopo", "geravel", 2, "vazia"),
                                        unit("t", "Materiais", "tabela", 0, "tabela")});
        j.publish(withDraft(rascunho(QStringLiteral("Creme X"), list, Json::object(), 2)));
        QCOMPARE(j.etapa->findChildren<QCheckBox*>().size(), 2);
        QVERIFY(!linha(&j.host, QStringLiteral("Fluxograma")));
        QVERIFY(!linha(&j.host, QStringLiteral("Materiais")));
        // A section already supplied can still be ticked, since a new answer may replace it; the
        // hint warns of that. An empty section has no such text in its row.
        const QString replacesHint = QStringLiteral("  já preenchida — marcar substitui");
        QCOMPARE(textColumn(linha(&j.host, QStringLiteral("Objetivo"))), (QStringList{QStringLiteral("Objetivo"), replacesHint}));
        QCOMPARE(textColumn(linha(&j.host, QStringLiteral("Escopo"))), QStringList{QStringLiteral("Escopo")});
        QCOMPARE(textColorOf(labelWith(&j.host, replacesHint)), QColor(0xB6, 0x82, 0x35));

        // A press on the row and a change of the box both toggle, in tick order.
        QWidget* scopeRow = linha(&j.host, QStringLiteral("Escopo"));
        // Presses the row 4 pixels from its right edge and halfway down, well away from the box,
        // to show that the row itself toggles the tick.
        QTest::mouseClick(scopeRow, Qt::LeftButton, {}, QPoint(scopeRow->width() - 4, scopeRow->height() / 2));
        linha(&j.host, QStringLiteral("Objetivo"))->findChild<QCheckBox*>()->setChecked(true);
        // Escopo (b) was ticked first and Objetivo (a) second, so the list is b, a although the
        // checklist has them the other way round. Unticking b later takes out just that id.
        QCOMPARE(j.estado.secoesEscolhidas, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
        QVERIFY(scopeRow->findChild<QCheckBox*>()->isChecked());
        QTest::mouseClick(scopeRow, Qt::LeftButton, {}, QPoint(scopeRow->width() - 4, scopeRow->height() / 2));
        QCOMPARE(j.estado.secoesEscolhidas, QStringList{QStringLiteral("a")});
        QVERIFY(!scopeRow->findChild<QCheckBox*>()->isChecked());
    }

    void usingAnAnswerWithoutSectionsKeepsTheTicks() {
        seedDraft(*f->server);
        runTask(c->iniciar());
        runTask(c->abrirSeletor(QStringLiteral("chat-1"), QStringLiteral("Qual o escopo?"), QStringLiteral("Linha 2.")));
        StepWindow j(*c, makeSelectorStep);
        // No section is ticked, so the controller refuses with a message and stays at the
        // selector, where the user can still correct the choice.
        j.buttonLabelled(QStringLiteral("Usar no documento"))->click();
        QCOMPARE(s().erros, QStringList{QStringLiteral("Escolha ao menos uma seção.")});
        QCOMPARE(s().passo, PassoDoDocumento::seletor);
    }

    void refusedTransferKeepsTicksAndGoodOneSpendsThem() {
        seedDraft(*f->server);
        runTask(c->iniciar());
        runTask(c->abrirSeletor(QStringLiteral("chat-1"), QStringLiteral("Qual o escopo?"), QStringLiteral("Linha 2.")));
        StepWindow j(*c, makeSelectorStep);
        QCOMPARE(j.estado.produto->text(), QStringLiteral("Creme X"));
        linha(&j.host, QStringLiteral("Escopo"))->findChild<QCheckBox*>()->setChecked(true);
        // Changes the answer's text after the selector was opened. What the server stores at the
        // end must be this version and not the one passed to abrirSeletor().
        j.estado.textoDoSeletor->setPlainText(QStringLiteral("Linha 2, revista."));

        // Prepares a refusal for the first transfer. The second press sends the same request and
        // gets the server's normal handling, as the stored draft shows.
        f->answer("PUT", QStringLiteral("/api/documentos/rascunho"), 500, R"({"detail":{"mensagem":"Fora do ar."}})", 1,
                  200ms);
        j.buttonLabelled(QStringLiteral("Usar no documento"))->click();
        // While it runs the button says so and takes no second press.
        QVERIFY(s().ocupado);
        QVERIFY(j.buttonLabelled(QStringLiteral("Salvando…")));
        QVERIFY(!j.buttonLabelled(QStringLiteral("Salvando…"))->isEnabled());
        QTRY_COMPARE(s().erros, QStringList{QStringLiteral("Fora do ar.")});
        QCOMPARE(j.estado.secoesEscolhidas, QStringList{QStringLiteral("escopo")});
        QVERIFY(j.buttonLabelled(QStringLiteral("Usar no documento"))->isEnabled());

        // Pressed again without ticking anything, which works only because the failed transfer
        // left the tick in place. The ticks are cleared after the server has accepted them.
        j.buttonLabelled(QStringLiteral("Usar no documento"))->click();
        QTRY_COMPARE(s().passo, PassoDoDocumento::checklist);
        // Awaited apart from the step change, as the ticks need not be cleared at the very moment
        // the step changes.
        QTRY_VERIFY(j.estado.secoesEscolhidas.isEmpty());
        const DevDocDraft d = docs().rascunhos[kAna][kPop];
        QVERIFY(d.secoes.contains(QStringLiteral("escopo")));
        QCOMPARE(d.secoes[QStringLiteral("escopo")].texto, QStringLiteral("Linha 2, revista."));
    }

    void answerTextShowsFiveToEightLines() {
        StepWindow j(*c, makeSelectorStep);
        // The height comes from the layout, so the window has to be shown before it can be
        // measured.
        j.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&j.host));
        QPlainTextEdit* texto = j.estado.textoDoSeletor;
        // Fills the field with the given number of one-word lines, so that none wraps, and lets
        // pending events run before reading the height. Without them the height could still be
        // that of the previous text.
        auto linesHeight = [&](int linhas) {
            QStringList l;
            for (int i = 0; i < linhas; ++i) l << QStringLiteral("linha");
            texto->setPlainText(l.join('\n'));
            QCoreApplication::processEvents();
            return texto->height();
        };
        const int oneLine = linesHeight(1);
        // The heights are compared with one another and not with pixel values, so the test holds
        // for any font. One line is as high as five, six is higher, eight is higher than seven,
        // and twenty is as high as eight and scrolls.
        QCOMPARE(linesHeight(5), oneLine);
        QVERIFY(linesHeight(6) > oneLine);
        const int eightLines = linesHeight(8);
        QVERIFY(eightLines > linesHeight(7));
        QCOMPARE(linesHeight(20), eightLines);
        QVERIFY(texto->verticalScrollBar()->maximum() > 0);
    }

    // ---- progress ----

    void progressHeader_data() {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("countLabel");
        QTest::addColumn<QString>("rotulo");
        QTest::addColumn<double>("barra");
        // A job that has no steps yet must give 0.0 instead of dividing by zero. Past the end, 9
        // of 7 fills the bar to 1.0 and no further, while the count label keeps the numbers as the
        // server sent them.
        QTest::newRow("no steps") << "na_fila" << 0 << 0 << "0 de 0 seções" << "Na fila…" << 0.0;
        QTest::newRow("running") << "executando" << 3 << 7 << "3 de 7 seções" << "Gerando…" << 3.0 / 7;
        QTest::newRow("past the end") << "executando" << 9 << 7 << "9 de 7 seções" << "Gerando…" << 1.0;
    }
    void progressHeader() {
        QFETCH(QString, situacao);
        QFETCH(int, current);
        QFETCH(int, total);
        QFETCH(QString, countLabel);
        QFETCH(QString, rotulo);
        QFETCH(double, barra);
        StepWindow j(*c, makeProgressStep);
        QVERIFY(j.textColumn().isEmpty());
        j.publish(withJob(trabalho(situacao.toUtf8().constData(), current, total), PassoDoDocumento::progresso));
        QCOMPARE(j.textColumn().mid(0, 2), (QStringList{countLabel, rotulo}));
        // The bar is found by its object name and its fraction read as a property, so no painting
        // is needed. Renaming either in the widget makes this line fail.
        QCOMPARE(j.host.findChild<QWidget*>(QStringLiteral("barraDoTrabalho"))->property("progresso").toDouble(), barra);
    }

    void progressStepRows_data() {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<int>("fontes");
        QTest::addColumn<QString>("glifo");
        QTest::addColumn<QString>("nota");
        QTest::addColumn<QColor>("color");  // of the glyph; invalid: the text colour at 35 %
        const QColor green = StatusPalette::light().success.strong;
        const QColor amber(0xB6, 0x82, 0x35);
        QTest::newRow("written, no sources") << "redigido" << 0 << "✓" << "" << green;
        QTest::newRow("written, one source") << "redigido" << 1 << "✓" << "1 fonte" << green;
        QTest::newRow("written, two sources") << "redigido" << 2 << "✓" << "2 fontes" << green;
        QTest::newRow("not applicable") << "sem_conteudo" << 0 << "–" << "não aplicável" << QColor();
        QTest::newRow("gap") << "lacuna" << 0 << "!" << "sem base documental" << amber;
        // The step reports 3 sources, yet the note names the unavailable base: sources are counted
        // only for a section that was written.
        QTest::newRow("base down") << "indisponivel" << 3 << "×" << "base indisponível" << QColor();
        QTest::newRow("pending") << "pendente" << 0 << "·" << "" << QColor();
    }
    void progressStepRows() {
        QFETCH(QString, situacao);
        QFETCH(int, fontes);
        QFETCH(QString, glifo);
        QFETCH(QString, nota);
        QFETCH(QColor, color);
        StepWindow j(*c, makeProgressStep);
        j.publish(withJob(
            trabalho("executando", 1, 1, Json::array({passo("p", "Escopo", situacao.toUtf8().constData(), fontes)})),
            PassoDoDocumento::progresso));
        QWidget* row = linha(&j.host, QStringLiteral("Escopo"));
        QStringList expected{glifo, QStringLiteral("Escopo")};
        if (!nota.isEmpty()) expected << nota;
        QCOMPARE(textColumn(row), expected);
        const QColor texto = CoresDoQuendra::de(quendra(), false).texto;
        const QColor glyph = textColorOf(labelWith(row, glifo));
        // An invalid colour in the table stands for the text colour at 35 % opacity, which cannot
        // be written there as a fixed value because it depends on the agent's colours.
        if (color.isValid()) QCOMPARE(glyph, color);
        else QVERIFY(atOpacity(glyph, texto, 0.35));
        if (!nota.isEmpty()) {
            const QColor noteColor = textColorOf(labelWith(row, nota));
            // The note of a gap has the same amber as its glyph, so both point to missing sources.
            // Other notes, including the number of sources, use the text colour at 45 %.
            if (situacao == QLatin1String("lacuna")) QCOMPARE(noteColor, color);
            else QVERIFY(atOpacity(noteColor, texto, 0.45));
        }
    }

    void cancellingTheJobLeadsToItsOutcome() {
        // Slow steps keep the job running while the window is built and the button pressed. With
        // quick ones the job could end first and there would be nothing to cancel.
        docs().jobStepTime = 2s;
        startJob();
        QCOMPARE(s().passo, PassoDoDocumento::progresso);
        StepWindow j(*c, makeProgressStep);
        QVERIFY(j.textColumn().contains(QStringLiteral("Na fila…")));
        j.buttonLabelled(QStringLiteral("Cancelar geração"))->click();
        QTRY_COMPARE(s().passo, PassoDoDocumento::desfecho);
        QCOMPARE(s().trabalho->situacao, SituacaoTrabalho::cancelado);
        // StepWindow does not change steps by itself, so the progress step is still there after
        // the controller has moved to the outcome, and its close button can be tried.
        j.buttonLabelled(QStringLiteral("Fechar e continuar depois"))->click();
        QCOMPARE(j.closeCount, 1);
    }

    // ---- outcome ----

    void readySummary_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<QStringList>("lacunas");
        QTest::addColumn<QString>("resumo");
        // The number written is the total less the gaps: 5 and 1 give 4 of 5. It stops at zero, so
        // 1 step with 2 gaps reads 0 of 1 and not a negative number.
        QTest::newRow("no gaps") << 5 << QStringList{} << "As 5 seções foram redigidas a partir da base.";
        QTest::newRow("one gap") << 5 << QStringList{"Escopo"}
                                 << "4 de 5 seções foram redigidas. 1 ficou sem base documental e está marcada no "
                                    "documento.";
        QTest::newRow("two gaps") << 5 << QStringList{"Escopo", "Objetivo"}
                                  << "3 de 5 seções foram redigidas. 2 ficaram sem base documental e estão marcadas "
                                     "no documento.";
        QTest::newRow("more gaps than steps") << 1 << QStringList{"A", "B"}
                                              << "0 de 1 seções foram redigidas. 2 ficaram sem base documental e "
                                                 "estão marcadas no documento.";
    }
    void readySummary() {
        QFETCH(int, total);
        QFETCH(QStringList, lacunas);
        QFETCH(QString, resumo);
        StepWindow j(*c, makeOutcomeStep);
        // The job's state is "concluido_com_lacunas" in each row, even the one without gaps. The
        // sentence therefore has to follow the list of gaps and not the state.
        j.publish(withJob(trabalho("concluido_com_lacunas", total, total, Json::array(), lacunas, true)));
        const QString aviso = QStringLiteral(
            "O documento traz a minuta textual. As unidades que dependem de imagem — desenho técnico, foto do "
            "produto, rótulos de embalagem — e a tabela dimensional saem marcadas para preenchimento manual. Confira "
            "o apêndice \"Fontes por seção\" antes de encaminhar: é ali que se vê de onde cada trecho veio.");
        QCOMPARE(j.textColumn(), (QStringList{QStringLiteral("Documento pronto"), resumo, aviso}));
        QVERIFY(j.buttonLabelled(QStringLiteral("Gerar outro")));
        QVERIFY(j.buttonLabelled(QStringLiteral("Baixar .docx"))->isEnabled());
    }

    void failedOutcome_data() {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("motivo");  // empty: none
        QTest::addColumn<QString>("stepId");
        QTest::addColumn<QStringList>("expected");
        const QString notFinished = QStringLiteral("A geração não foi concluída");
        // The error names its step by id; b is listed as Escopo, so that title is added in
        // brackets. An id the job does not list, such as zz, adds nothing, so the user never sees
        // a raw id.
        QTest::newRow("failed at a known step")
            << "falhou" << "A base não respondeu." << "b"
            << QStringList{notFinished, QStringLiteral("A base não respondeu. (seção: Escopo)")};
        QTest::newRow("failed at a step it does not list")
            << "falhou" << "A base não respondeu." << "zz"
            << QStringList{notFinished, QStringLiteral("A base não respondeu.")};
        // Without a reason from the server the second line is a general sentence. An interrupted
        // job gets a third line in addition, since asking again helps there.
        QTest::newRow("failed without a reason")
            << "falhou" << "" << "" << QStringList{notFinished, QStringLiteral("A geração não foi concluída.")};
        QTest::newRow("cancelled") << "cancelado" << "" << ""
                                   << QStringList{QStringLiteral("Geração cancelada"),
                                                  QStringLiteral("A geração não foi concluída.")};
        QTest::newRow("interrupted")
            << "interrompido" << "" << ""
            << QStringList{notFinished, QStringLiteral("A geração não foi concluída."),
                           QStringLiteral("O serviço foi reiniciado durante a execução. Pedir de novo resolve.")};
    }
    void failedOutcome() {
        QFETCH(QString, situacao);
        QFETCH(QString, motivo);
        QFETCH(QString, stepId);
        QFETCH(QStringList, expected);
        StepWindow j(*c, makeOutcomeStep);
        // Named variables keep the bytes alive while erro() reads the pointers; an empty cell of
        // the table becomes a null pointer and so a missing key.
        const QByteArray m = motivo.toUtf8();
        const QByteArray p = stepId.toUtf8();
        j.publish(withJob(trabalho(situacao.toUtf8().constData(), 1, 2,
                                        Json::array({passo("a", "Objetivo", "redigido", 1),
                                                     passo("b", "Escopo", "indisponivel")}),
                                        {}, false, erro(m.isEmpty() ? nullptr : m.constData(),
                                                        p.isEmpty() ? nullptr : p.constData()))));
        QCOMPARE(j.textColumn(), expected);
        QVERIFY(j.buttonLabelled(QStringLiteral("Tentar de novo")));
        QVERIFY(!j.buttonLabelled(QStringLiteral("Baixar .docx")));
        QVERIFY(!j.buttonLabelled(QStringLiteral("Gerar outro")));
    }

    void downloadSavesAndOffersToOpen() {
        finishedJob();
        StepWindow j(*c, makeOutcomeStep);
        QStringList abertos;
        // Takes the place of the system's program launcher, so no real program starts, and records
        // the path it is asked to open. Returning true reports success.
        setAssociatedProgramOpener([&](const QString& path) {
            abertos << path;
            return true;
        });
        j.buttonLabelled(QStringLiteral("Baixar .docx"))->click();
        // The press marks the download as running before it returns, so the button is already
        // renamed and disabled and a second press cannot start another download.
        QVERIFY(j.estado.baixando);
        QVERIFY(!j.buttonLabelled(QStringLiteral("Baixando…"))->isEnabled());
        QTRY_VERIFY(j.estado.arquivoSalvo);
        QVERIFY(!j.estado.baixando);
        QVERIFY(j.buttonLabelled(QStringLiteral("Baixar .docx"))->isEnabled());
        const QString caminho = *j.estado.arquivoSalvo;
        QVERIFY(QFileInfo::exists(caminho));
        auto* chip = j.host.findChild<QuendraArquivoSalvo*>();
        QVERIFY(chip->isVisibleTo(&j.host));
        // The chip shows only the file's name, while opening passes on the absolute path. The name
        // is read from the saved path because the test does not fix it in advance.
        QCOMPARE(chip->shownText(), QStringLiteral("Salvo em Downloads · ") + QFileInfo(caminho).fileName());
        chip->openButton()->click();
        QCOMPARE(abertos, QStringList{QFileInfo(caminho).absoluteFilePath()});
    }

    // No program takes the .docx: the outcome says so under the chip, and a
    // new download clears it.
    void openWithoutAProgramSaysSo() {
        finishedJob();
        StepWindow j(*c, makeOutcomeStep);
        // Reports that nothing could open the file. The file itself is there, so the chip must
        // stay visible with the message below it.
        setAssociatedProgramOpener([](const QString&) { return false; });
        j.buttonLabelled(QStringLiteral("Baixar .docx"))->click();
        QTRY_VERIFY(j.estado.arquivoSalvo);
        auto* chip = j.host.findChild<QuendraArquivoSalvo*>();
        chip->openButton()->click();
        const QString texto =
            u"Não foi possível abrir o arquivo: nenhum programa deste computador abre documentos .docx."_qs;
        QCOMPARE(j.estado.openError.value_or(QString()), texto);
        QVERIFY(j.textColumn().contains(texto));
        QVERIFY(chip->isVisibleTo(&j.host));
        j.buttonLabelled(QStringLiteral("Baixar .docx"))->click();
        // Checked without waiting: the old message goes when the new download starts, not when it
        // ends.
        QVERIFY(!j.estado.openError);
        QVERIFY(!j.textColumn().contains(texto));
        // Lets the second download finish before cleanup() takes away the controller and the
        // server it uses.
        QTRY_VERIFY(!j.estado.baixando);
    }

    void openIsOfferedOnlyForADocx_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("kind");  // arquivo, link, nada
        QTest::addColumn<bool>("abrir");
        QTest::newRow("docx") << "POP-017.docx" << "arquivo" << true;
        QTest::newRow("docx in capitals") << "POP.DOCX" << "arquivo" << true;
        // What counts is the last extension, whatever its case: POP.DOCX can be opened, but
        // POP-017.docx.exe ends in exe and cannot. A file called just docx has no extension at
        // all.
        QTest::newRow("another kind") << "POP-017.docx.exe" << "arquivo" << false;
        QTest::newRow("no extension") << "docx" << "arquivo" << false;
        QTest::newRow("link named .docx") << "atalho.docx" << "link" << false;
        QTest::newRow("gone from the folder") << "POP-018.docx" << "nada" << false;
    }
    void openIsOfferedOnlyForADocx() {
        QFETCH(QString, nome);
        QFETCH(QString, kind);
        QFETCH(bool, abrir);
        QTemporaryDir folder;
        const QString caminho = folder.filePath(nome);
        if (kind == QLatin1String("arquivo")) {
            QFile arquivo(caminho);
            QVERIFY(arquivo.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("link")) {
            // The link's target is a real file, so the refusal cannot be put down to a link that
            // leads nowhere.
            QFile targetFile(folder.filePath(QStringLiteral("alvo.exe")));
            QVERIFY(targetFile.open(QIODevice::WriteOnly));
            targetFile.close();
            QVERIFY(QFile::link(targetFile.fileName(), caminho));
        }
        StepWindow j(*c, makeOutcomeStep);
        // Sets the saved path by hand, with no download, so names and kinds of file can be tried
        // that the server would not produce.
        j.estado.arquivoSalvo = caminho;
        j.publish(withJob(trabalho("concluido", 2, 2, Json::array(), {}, true)));
        auto* chip = j.host.findChild<QuendraArquivoSalvo*>();
        // The chip shows in all the rows, even when the file is gone; only the open button depends
        // on the file.
        QVERIFY(chip->isVisibleTo(&j.host));
        QCOMPARE(chip->openButton()->isVisibleTo(&j.host), abrir);
    }

    void failedDownloadShowsWhy_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("no job known") << "sem_trabalho" << "Nada para baixar.";
        QTest::newRow("not ready") << "409" << "O documento ainda não está disponível.";
        QTest::newRow("empty body") << "vazio" << "Não foi possível baixar o documento.";
    }
    void failedDownloadShowsWhy() {
        QFETCH(QString, kind);
        QFETCH(QString, mensagem);
        finishedJob();
        // A copy, because s() refers to the controller's live state and limparTrabalho() may be
        // called next. The copy still has the finished job and is what keeps the download button
        // on show.
        QuendraDocsState shown = s();
        const QString arquivo = QStringLiteral("/api/documentos/") + *s().trabalhoId + QStringLiteral("/arquivo");
        if (kind == QLatin1String("sem_trabalho")) c->limparTrabalho();
        if (kind == QLatin1String("409")) f->answer("GET", arquivo, 409, "{}");
        // A successful status with no content must count as a failure too, since otherwise an
        // empty file would be saved as the document.
        if (kind == QLatin1String("vazio")) f->answer("GET", arquivo, 200, "");
        StepWindow j(*c, makeOutcomeStep);
        j.publish(shown);  // the outcome still on show
        // Stands for the message of an earlier attempt, so the test can see that a new press
        // removes it.
        j.estado.erroDoDownload = QStringLiteral("antes");
        j.buttonLabelled(QStringLiteral("Baixar .docx"))->click();
        QVERIFY(!j.textColumn().contains(QStringLiteral("antes")));  // a new download clears the old error
        QTRY_VERIFY(!j.estado.baixando);
        QCOMPARE(j.estado.erroDoDownload, std::optional<QString>(mensagem));
        PlainLabel* errorLine = labelWith(&j.host, mensagem);
        QVERIFY(errorLine);
        QCOMPARE(textColorOf(errorLine), StatusPalette::light().danger.strong);
        QVERIFY(j.buttonLabelled(QStringLiteral("Baixar .docx"))->isEnabled());
        QVERIFY(!j.estado.arquivoSalvo);
    }

    void downloadEndingAfterCloseTouchesNothing() {
        finishedJob();
        const QString arquivo = QStringLiteral("/api/documentos/") + *s().trabalhoId + QStringLiteral("/arquivo");
        // Holds the file back so that the dialog is closed while the download is still under way.
        f->hold("GET", arquivo, 300ms);
        StepWindow j(*c, makeOutcomeStep);
        j.buttonLabelled(QStringLiteral("Baixar .docx"))->click();
        // The step learns of this by asking its context when the download ends. Nothing is
        // cancelled: the controller goes on and saves the file.
        j.isOpen = false;
        const int renders = j.renders;
        // The file still lands in Downloads; the closed dialog hears nothing of it.
        QTRY_VERIFY(!QDir(f->downloads.path()).entryList(QDir::Files).isEmpty());
        // The file appears before the step's continuation has certainly run, so this gives a late
        // change time to show itself. The flag baixando staying true means the end of the download
        // was not written to the closed dialog's state.
        QTest::qWait(100);
        QVERIFY(j.estado.baixando);
        QVERIFY(!j.estado.arquivoSalvo);
        QVERIFY(!j.estado.erroDoDownload);
        QCOMPARE(j.renders, renders);
    }

    void downloadEndingAfterTheStepIsGone() {
        finishedJob();
        const QString arquivo = QStringLiteral("/api/documentos/") + *s().trabalhoId + QStringLiteral("/arquivo");
        f->hold("GET", arquivo, 300ms);
        // Held by pointer so that the host, the step and the modal state can be destroyed in the
        // middle of a download.
        auto j = std::make_unique<StepWindow>(*c, makeOutcomeStep);
        j->buttonLabelled(QStringLiteral("Baixar .docx"))->click();
        j.reset();
        QTRY_VERIFY(!QDir(f->downloads.path()).entryList(QDir::Files).isEmpty());
        // There is nothing left to compare. The test passes if the download's end runs without
        // touching the destroyed step or its state.
        QTest::qWait(100);
    }

    void startingOverForgetsTheJob_data() {
        QTest::addColumn<int>("tipos");
        QTest::addColumn<bool>("newerProposal");
        QTest::addColumn<PassoDoDocumento>("passo");
        QTest::newRow("two types: the catalogue") << 2 << false << PassoDoDocumento::catalogo;
        QTest::newRow("one type: its seed step") << 1 << false << PassoDoDocumento::semente;
        QTest::newRow("a proposal came after: its form") << 2 << true << PassoDoDocumento::formulario;
    }
    void startingOverForgetsTheJob() {
        QFETCH(int, tipos);
        QFETCH(bool, newerProposal);
        QFETCH(PassoDoDocumento, passo);
        // Taken out before the job is started, so the controller works with a catalogue of one
        // type. Starting over then skips a choice that would have a single entry.
        if (tipos == 1) docs().tipos.removeLast();
        finishedJob();
        if (newerProposal) {
            // Prepares a new document while the finished job is still known, then goes back to
            // show the job. Starting over must lead to that waiting proposal and keep it, instead
            // of opening the catalogue.
            runTask(c->preparar(kPop, QStringLiteral("Creme Y")));
            c->showJob();
        }
        StepWindow j(*c, makeOutcomeStep);
        j.buttonLabelled(QStringLiteral("Gerar outro"))->click();
        QCOMPARE(s().passo, passo);
        QCOMPARE(bool(s().proposta), newerProposal);
        // Forgetting has to be complete: the job and its id leave the state, its key leaves the
        // preferences, and no further read is scheduled. Any one of these left over could bring
        // the old job back.
        QVERIFY(!s().trabalho);
        QVERIFY(!s().trabalhoId);
        QVERIFY(!prefs.value(QuendraDocsController::jobKey(kAna)));
        QVERIFY(!c->readScheduled());
    }

    // ---- in place, keyboard, screenshots ----

    void republishKeepsFieldsAndFocus() {
        StepWindow j(*c, makeSelectorStep);
        const Json list = Json::array({unit("a", "Objetivo", "geravel", 2, "vazia"),
                                        unit("b", "Escopo", "geravel", 2, "vazia")});
        j.publish(withDraft(rascunho({}, list, Json::object(), 4)));
        j.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&j.host));
        j.estado.produto->setFocus();
        QTest::keyClicks(j.estado.produto, QStringLiteral("Creme Y"));
        // A position in the middle of the text shows that the field is not written again:
        // setText() would move the cursor to the end even if the text were equal.
        j.estado.produto->setCursorPosition(3);
        // A QPointer turns null when its box is deleted, so a rebuilt row cannot pass for the old
        // one even if a new box took the same address.
        QPointer<QCheckBox> checkBox = linha(&j.host, QStringLiteral("Escopo"))->findChild<QCheckBox*>();
        // The cost goes 4, 3, 2, so the state differs from one publish to the next while the
        // sections stay the same. The rows have no reason to be rebuilt.
        for (int i = 0; i < 3; ++i) j.publish(withDraft(rascunho({}, list, Json::object(), 4 - i)));
        QCOMPARE(j.estado.produto->text(), QStringLiteral("Creme Y"));
        QCOMPARE(j.estado.produto->cursorPosition(), 3);
        QVERIFY(j.estado.produto->hasFocus());
        QCOMPARE(linha(&j.host, QStringLiteral("Escopo"))->findChild<QCheckBox*>(), checkBox.data());

        checkBox->setFocus();
        j.publish(withDraft(rascunho({}, list, Json::object(), 1)));
        QVERIFY(checkBox && checkBox->hasFocus());

        // The checklist's buttons keep their focus the same way.
        StepWindow k(*c, makeChecklistStep);
        Json secoes = Json::object();
        secoes["a"] = secao(QStringLiteral("Q?"), false);
        const Json fornecida = Json::array({unit("a", "Objetivo", "geravel", 2, "fornecida")});
        k.publish(withDraft(rascunho({}, fornecida, secoes, 0)));
        k.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&k.host));
        QuendraTextButton* removeUnit = k.buttonLabelled(QStringLiteral("Remover"));
        removeUnit->setFocus();
        // Changes both the seed and the cost, which alters texts around the row but not the unit.
        // Its button must be the same object and keep the focus.
        k.publish(withDraft(rascunho(QStringLiteral("Creme X"), fornecida, secoes, 3)));
        QCOMPARE(k.buttonLabelled(QStringLiteral("Remover")), removeUnit);
        QVERIFY(removeUnit->hasFocus());
    }

    void everyActionIsReachedByTab_data() {
        QTest::addColumn<int>("etapa");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("checklist") << 0 << QStringList{"Remover", "Descartar rascunho", "Continuar para gerar"};
        QTest::newRow("selector") << 1 << QStringList{"Cancelar", "Usar no documento"};
        QTest::newRow("progress") << 2 << QStringList{"Fechar e continuar depois", "Cancelar geração"};
        QTest::newRow("outcome") << 3 << QStringList{"Gerar outro", "Baixar .docx"};
    }
    void everyActionIsReachedByTab() {
        QFETCH(int, etapa);
        QFETCH(QStringList, buttons);
        // The order must match the numbers in the etapa column: 0 checklist, 1 selector, 2
        // progress, 3 outcome. The checks for 1 and 2 at the end depend on it as well.
        const StepFactory makeStep[] = {makeChecklistStep, makeSelectorStep, makeProgressStep, makeOutcomeStep};
        StepWindow j(*c, makeStep[etapa]);
        Json secoes = Json::object();
        secoes["a"] = secao(QStringLiteral("Q?"), false);
        QuendraDocsState st = withDraft(
            rascunho({}, Json::array({unit("a", "Objetivo", "geravel", 2, "fornecida")}), secoes, 0));
        // Adds a job to the draft so that one state serves all four steps. The job is running for
        // the progress step, where cancelling is offered, and has its document ready only for the
        // outcome, where downloading is.
        st = st.copyWith({.trabalhoId = QStringLiteral("t-1"),
                          .trabalho = trabalho(etapa == 2 ? "executando" : "concluido", 1, 1, Json::array(), {}, etapa == 3)});
        j.publish(st);
        j.host.show();
        j.host.activateWindow();
        // focusWidget() is null as long as no window of the application is active, so the walk
        // with Tab has to wait for activation.
        QVERIFY(QTest::qWaitForWindowActive(&j.host));
        QSet<QWidget*> reached;
        QWidget* firstStop = nullptr;
        // Collects the widgets Tab stops at until it comes back to the first one or the focus is
        // lost. The limit of 30 ends the loop if the first stop is never reached again.
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &j.host, Qt::Key_Tab);
            QWidget* w = QApplication::focusWidget();
            if (!w || w == firstStop) break;
            if (!firstStop) firstStop = w;
            reached.insert(w);
        }
        for (const QString& rotulo : buttons) {
            QuendraTextButton* b = j.buttonLabelled(rotulo);
            QVERIFY2(b && reached.contains(b), qPrintable(rotulo));
        }
        if (etapa == 1) {
            QVERIFY(reached.contains(j.estado.produto));
            QVERIFY(reached.contains(j.estado.textoDoSeletor));
            QVERIFY(reached.contains(linha(&j.host, QStringLiteral("Objetivo"))->findChild<QCheckBox*>()));
            // Space on the focused box ticks the section.
            QCheckBox* checkBox = linha(&j.host, QStringLiteral("Objetivo"))->findChild<QCheckBox*>();
            checkBox->setFocus(Qt::TabFocusReason);
            QTest::keyClick(checkBox, Qt::Key_Space);
            QCOMPARE(j.estado.secoesEscolhidas, QStringList{QStringLiteral("a")});
        }
        if (etapa == 2) {
            QuendraTextButton* fechar = j.buttonLabelled(QStringLiteral("Fechar e continuar depois"));
            fechar->setFocus(Qt::TabFocusReason);
            // Return has to press the focused button as well as a click does; the close callback
            // counts it once.
            QTest::keyClick(fechar, Qt::Key_Return);
            QTRY_COMPARE(j.closeCount, 1);
        }
    }

    void screenshots_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void screenshots() {
        QFETCH(Brightness, brightness);
        painttest::useTheme(brightness);
        const bool escuro = brightness == Brightness::Dark;
        const CoresDoQuendra cores = CoresDoQuendra::de(quendra(), escuro);
        const QString pergunta =
            QStringLiteral("Quais são os cuidados de limpeza da linha de envase antes da troca de produto na fábrica?");
        Json secoes = Json::object();
        secoes["objetivo"] = secao(pergunta, true);
        const RascunhoDoc r = rascunho(QStringLiteral("Creme hidratante 200 g"),
                                       Json::array({unit("objetivo", "Objetivo", "geravel", 2, "fornecida"),
                                                    unit("escopo", "Escopo", "geravel", 1, "vazia"),
                                                    unit("procedimento", "Procedimento", "geravel", 4, "vazia"),
                                                    unit("fluxograma", "Fluxograma", "imagem", 0, "manual"),
                                                    unit("materiais", "Materiais", "tabela", 0, "tabela")}),
                                       secoes, 5);
        const Json passos = Json::array({passo("objetivo", "Objetivo", "redigido", 3),
                                         passo("escopo", "Escopo", "redigido", 1),
                                         passo("procedimento", "Procedimento", "lacuna"),
                                         passo("fluxograma", "Fluxograma", "sem_conteudo"),
                                         passo("materiais", "Materiais", "pendente")});
        // Ties a picture's name to the step that draws it and the state it shows. The name becomes
        // part of the picture's file name and also selects the extra set-up for the "pronto" case.
        struct ScreenCase {
            const char* nome;
            StepFactory makeStep;
            QuendraDocsState estado;
        };
        TipoDocumento tipo;
        tipo.id = kPop;
        tipo.titulo = QStringLiteral("Procedimento Operacional Padrão");
        // Copied while the type has no checklist yet, for the picture of a selector without
        // sections. The type gets its checklist on the next line, for the case in which the
        // catalogue supplies the sections.
        const QuendraDocsState noDraft = QuendraDocsState{}.copyWith({.tipo = tipo, .passo = PassoDoDocumento::seletor});
        tipo.checklist = r.checklist;
        // A catalogue describes sections that nobody has filled in, so the states borrowed from
        // the draft are reset to empty.
        for (UnidadeDoChecklist& u : tipo.checklist) u.estado = EstadoDaUnidade::vazia;
        const QuendraDocsState catalogueSections =
            QuendraDocsState{}.copyWith({.tipo = tipo, .passo = PassoDoDocumento::seletor});
        const QList<ScreenCase> screenCases{
            {"checklist", makeChecklistStep, withDraft(r)},
            {"seletor", makeSelectorStep, withDraft(r)},
            {"seletor_secoes_do_catalogo", makeSelectorStep, catalogueSections},
            {"seletor_sem_rascunho", makeSelectorStep, noDraft},
            {"progresso", makeProgressStep,
             withJob(trabalho("executando", 4, 5, passos), PassoDoDocumento::progresso)},
            {"pronto", makeOutcomeStep,
             withJob(trabalho("concluido_com_lacunas", 5, 5, passos, {"Procedimento"}, true))},
            {"falhou", makeOutcomeStep,
             withJob(trabalho("falhou", 2, 5, passos, {}, false, erro("A base documental não respondeu.", "escopo")))},
        };
        for (const ScreenCase& screenCase : screenCases) {
            StepWindow j(*c, screenCase.makeStep, escuro);
            // The host is a plain widget without a background of its own, so it is filled with the
            // agent's surface colour. Otherwise the step would not stand on its proper ground,
            // above all in the dark theme.
            j.host.setAutoFillBackground(true);
            QPalette pal = j.host.palette();
            pal.setColor(QPalette::Window, cores.superficie);
            j.host.setPalette(pal);
            j.estado.textoDoSeletor->setPlainText(
                QStringLiteral("A limpeza da linha de envase começa pela retirada do produto residual.\nDepois, "
                               "lava-se com detergente neutro a 2 %."));
            if (screenCase.makeStep == makeSelectorStep) j.estado.secoesEscolhidas = {QStringLiteral("escopo")};
            if (QLatin1String(screenCase.nome) == QLatin1String("pronto")) {
                // Sets a saved file and a download error together, so that one picture shows the
                // chip and the error line at once.
                j.estado.arquivoSalvo = QStringLiteral("/home/ana/Downloads/POP-017 Procedimento Operacional Padrão.docx");
                j.estado.erroDoDownload = QStringLiteral("Não foi possível baixar o documento.");
            }
            j.publish(screenCase.estado);
            // Measured after publish(), since the state decides how many rows there are. The width
            // is fixed and the height follows the content with 20 pixels to spare.
            j.host.resize(640, j.host.sizeHint().height() + 20);
            j.host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&j.host));
            const QImage shot = painttest::shoot(
                &j.host, QStringLiteral("quendra_etapa_%1_%2").arg(screenCase.nome, painttest::themeName(brightness)));
            QVERIFY(!shot.isNull());
        }
    }
};

// Supplies main() with an application object for the widgets. The moc output is included after it
// because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestSteps)
#include "tst_steps.moc"
