/*
 * Checks the cards a conversation can show: document offers, errors, and the state of a document
 * generation. Builders make each input state, and a named list of samples turns them into widgets
 * that the text, keyboard and screenshot tests share. Each wrapper widget holds one QuendraCard,
 * and the helpers read its labels, lines and buttons from there. The other tests keep a card alive
 * and present a new state to it, to check that choices, running downloads, layout and focus
 * survive. Tests that need keys or pixels put the card on a Stage, a window that owns it.
 */
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/text_block.h"
#include "design_system/keyboard_and_text_checks.h"
#include "design_system/tokens/status_palette.h"
#include "design_system/tokens/typography.h"
#include "features/agents/dornell_agent.h"
#include "features/quendra/views/error_card.h"
#include "features/quendra/views/card.h"
#include "features/quendra/views/offer_card.h"
#include "features/quendra/views/generation_card.h"
#include "features/quendra/views/view_parts.h"

#include "widgets/paint_test_helpers.h"

#include <QCoro/QCoroSignal>
#include <QFontMetricsF>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

Q_DECLARE_METATYPE(Brightness)

namespace {

const DornellAgent& quendra() { return agents::builtInAgents()[2]; }
CoresDoQuendra cores(bool escuro = false) { return CoresDoQuendra::de(quendra(), escuro); }

// The expected red and green are read from the light status palette, so a test that compares
// against them has to build its card in light colours.
const QColor kAmber(0xB6, 0x82, 0x35);
const QColor kRed = StatusPalette::light().danger.strong;
const QColor kGreen = StatusPalette::light().success.strong;

// The last field of the inner braces is the project the request was about. An empty one means the
// project is not known, and the offer then shows a different second line.
OfertaDeDocumento oferta(QString semente, QString id = QStringLiteral("oferta_1")) {
    return {std::move(id), {QStringLiteral("relatorio_ensaio"), QStringLiteral("RE-118"),
                            QStringLiteral("Relatório de ensaio"), std::move(semente)},
            QStringLiteral("gere o relatório de ensaio do lote 42")};
}

// An empty seed still counts as a proposal in progress: the card says it is consulting the base
// and merely leaves the project out of its text.
QuendraDocsState propondo(QString semente) {
    QuendraDocsState s;
    s.propondo = std::move(semente);
    return s;
}

// The trailing defaults describe a job without gaps, artifact or failure reason, so a sample names
// only what sets it apart.
QuendraDocsState trabalho(SituacaoTrabalho situacao, int passo, int total, QStringList lacunas = {},
                          bool hasArtifact = false, std::optional<QString> motivo = {}) {
    EstadoDoTrabalho t;
    t.trabalhoId = QStringLiteral("job_1");
    t.situacao = situacao;
    t.passoAtual = passo;
    t.totalPassos = total;
    t.lacunas = std::move(lacunas);
    t.artefatoDisponivel = hasArtifact;
    t.erroMotivo = std::move(motivo);
    QuendraDocsState s;
    // The job's id is stored twice, on the state and inside the job, and both must agree; it is
    // copied from the job here.
    s.trabalhoId = t.trabalhoId;
    s.trabalho = t;
    return s;
}

// A QCoro task starts running when it is called, so this one is already finished when the caller
// gets it. A button that runs it is free again without waiting for an event.
QCoro::Task<void> noTask() { co_return; }

// The documents state of each resumption sample.
QuendraDocsState generationState(const QString& name) {
    if (name == "proposal running") return propondo(QStringLiteral("PRJ-7"));
    if (name == "proposal running without seed") return propondo(QString());
    if (name == "form waiting") {
        QuendraDocsState s;
        // A default proposal is enough, because the card's text and buttons for this state depend
        // on there being one and not on its fields.
        s.proposta = PropostaDoc{};
        return s;
    }
    // Step 3 of 8 makes the bar stand at 0.375.
    if (name == "job running") return trabalho(SituacaoTrabalho::executando, 3, 8);
    // A queued job with no sections known yet, which is the case that could divide zero by zero.
    if (name == "job running without sections") return trabalho(SituacaoTrabalho::naFila, 0, 0);
    if (name == "done") return trabalho(SituacaoTrabalho::concluido, 6, 6, {}, true);
    // The gaps are given as section ids, and the card shows their number: two of ten leave eight
    // written.
    if (name == "done with gaps")
        return trabalho(SituacaoTrabalho::concluidoComLacunas, 10, 10, {"s3", "s7"}, true);
    if (name == "cancelled") return trabalho(SituacaoTrabalho::cancelado, 2, 8);
    if (name == "failed")
        return trabalho(SituacaoTrabalho::falhou, 4, 8, {}, false, QStringLiteral("Falha ao redigir a seção 5."));
    // An unknown name aborts the run, so a misspelled sample cannot pass as an empty card. qFatal
    // does not return, so no value is needed after it.
    qFatal("no resumption sample %s", qPrintable(name));
}
// The order is follow, dismiss, download. The first and last return tasks that the button waits
// for, while dismissing is a plain call.
QuendraCartaoDeRetomada::Actions generationActions() { return {[] { return noTask(); }, [] {}, [] { return noTask(); }}; }

// Every card the conversation can show, built by name.
struct Sample {
    // The name doubles as the key in the test data, and build() returns a widget without a parent,
    // which the caller has to own or put in a window.
    const char* name;
    std::function<QWidget*(bool escuro)> build;
};

// The list is made once, on first use, and shared by reference. The text rows and the screenshots
// look samples up by these names. A new generation sample also needs a branch in
// generationState(), which aborts on a name it does not know.
const QList<Sample>& samples() {
    static const QList<Sample> all{
        {"offer with seed",
         [](bool e) { return new QuendraCartaoDeOferta(oferta(QStringLiteral("PRJ-7")), cores(e), {[] {}, [] {}}); }},
        {"offer without seed",
         [](bool e) { return new QuendraCartaoDeOferta(oferta(QString()), cores(e), {[] {}, [] {}}); }},
        {"error with retry",
         [](bool e) {
             return new QuendraBlocoDeErro({QStringLiteral("erro_1"), QStringLiteral("O servidor não respondeu."),
                                            QStringLiteral("qual a norma?")},
                                           cores(e), {[] {}, [] {}});
         }},
        {"error without retry",
         [](bool e) {
             // Here both the question and the retry action are left out, so the card has nothing
             // to send again and offers only to be dismissed.
             return new QuendraBlocoDeErro(
                 {QStringLiteral("erro_2"), QStringLiteral("Não foi possível carregar o histórico desta conversa."),
                  std::nullopt},
                 cores(e), {{}, [] {}});
         }},
        {"proposal running", [](bool e) { return new QuendraCartaoDeRetomada(generationState("proposal running"), cores(e), generationActions()); }},
        {"proposal running without seed", [](bool e) { return new QuendraCartaoDeRetomada(generationState("proposal running without seed"), cores(e), generationActions()); }},
        {"form waiting", [](bool e) { return new QuendraCartaoDeRetomada(generationState("form waiting"), cores(e), generationActions()); }},
        {"job running", [](bool e) { return new QuendraCartaoDeRetomada(generationState("job running"), cores(e), generationActions()); }},
        {"job running without sections", [](bool e) { return new QuendraCartaoDeRetomada(generationState("job running without sections"), cores(e), generationActions()); }},
        {"done", [](bool e) { return new QuendraCartaoDeRetomada(generationState("done"), cores(e), generationActions()); }},
        {"done with gaps", [](bool e) { return new QuendraCartaoDeRetomada(generationState("done with gaps"), cores(e), generationActions()); }},
        {"cancelled", [](bool e) { return new QuendraCartaoDeRetomada(generationState("cancelled"), cores(e), generationActions()); }},
        {"failed", [](bool e) { return new QuendraCartaoDeRetomada(generationState("failed"), cores(e), generationActions()); }},
    };
    return all;
}

const Sample& sampleNamed(const QString& name) {
    for (const Sample& s : samples())
        if (name == QLatin1String(s.name)) return s;
    qFatal("no sample %s", qPrintable(name));
}

// Looks among the descendants of the wrapper, not at the wrapper itself, and gives null if there
// is no card.
QuendraCard* cardOf(QWidget* w) { return w->findChild<QuendraCard*>(); }

// The label must match exactly, without the brackets labelsOf() adds. The result is null when no
// button carries it, so check it where the label comes from test data.
QuendraTextButton* buttonNamed(QuendraCard* card, const QString& label) {
    for (QuendraTextButton* b : card->buttons())
        if (b->rotulo() == label) return b;
    return nullptr;
}

// Puts the kind of a button into its text, so one list comparison covers label, order and
// emphasis: a finished job reads "[Baixar .docx]", "Acompanhar".
QStringList labelsOf(QuendraCard* card) {
    QStringList out;
    for (QuendraTextButton* b : card->buttons())
        out << (b->kind() == QuendraTextButton::Kind::filled ? QStringLiteral("[%1]").arg(b->rotulo()) : b->rotulo());
    return out;
}

QStringList linesOf(QuendraCard* card) {
    QStringList out;
    // isHidden() tells whether a line was switched off, and works on a card that was never shown.
    // isVisible() would be false for each line there and give an empty list.
    for (TextBlock* line : card->linhas())
        if (!line->isHidden()) out << line->text();
    return out;
}

// A stage for keyboard and paint checks: the card in a window of its own.
struct Stage {
    // The layout makes the content a child of this window, so the card is deleted together with
    // the Stage. Pointers to it must not be used after that.
    QWidget window;
    explicit Stage(QWidget* content, int width = 640) {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(12, 12, 12, 12);
        column->addWidget(content);
        // The stretch takes the spare height, which leaves the card at its own height instead of
        // filling the window.
        column->addStretch(1);
        window.resize(width, 320);
        window.show();
    }
};

// Counts the start at once, then stays suspended until the timer fires. A test can so hold a
// download open for as long as it likes. The timer and the counter have to outlive the task.
QCoro::Task<void> held(QTimer* gate, int* started) {
    ++*started;
    co_await qCoro(gate, &QTimer::timeout);
}

}  // namespace

class TestCards : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One row per card with everything a user reads on it: colour, heading, title, lines, buttons,
    // and whether it has a close button and a progress bar. Offers and errors have no close button
    // because one of their own buttons already turns them down.
    void texts_data() {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("kicker");
        QTest::addColumn<QString>("title");  // empty: none
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("buttons");  // [filled]
        QTest::addColumn<bool>("closes");
        QTest::addColumn<double>("progress");  // -1: no bar
        const QColor acento = cores().acento;
        const QString generation = QStringLiteral("GERAÇÃO DE DOCUMENTO");
        QTest::newRow("offer with seed")
            << "offer with seed" << kAmber << "PEDIDO DE DOCUMENTO RECONHECIDO" << "RE-118 — Relatório de ensaio"
            << QStringList{"Você escreveu: “gere o relatório de ensaio do lote 42”",
                           "Entendi que o projeto é “PRJ-7”. Vou propor os campos a partir da base documental, com a "
                           "fonte de cada um, para você conferir antes de gerar."}
            << QStringList{"[Preparar documento]", "Não, responder como pergunta"} << false << -1.0;
        QTest::newRow("offer without seed")
            << "offer without seed" << kAmber << "PEDIDO DE DOCUMENTO RECONHECIDO" << "RE-118 — Relatório de ensaio"
            << QStringList{"Você escreveu: “gere o relatório de ensaio do lote 42”",
                           "Falta saber de qual projeto. Você informa no passo seguinte, e o resto dos campos vem "
                           "proposto da base."}
            << QStringList{"[Preparar documento]", "Não, responder como pergunta"} << false << -1.0;
        QTest::newRow("error with retry") << "error with retry" << kRed << "FALHA NA CONSULTA" << ""
                                          << QStringList{"O servidor não respondeu."}
                                          << QStringList{"[Tentar novamente]", "Dispensar"} << false << -1.0;
        // Without a retry, the dismiss button stays plain: it is not promoted to the filled style
        // because it stands alone.
        QTest::newRow("error without retry")
            << "error without retry" << kRed << "FALHA NA CONSULTA" << ""
            << QStringList{"Não foi possível carregar o histórico desta conversa."} << QStringList{"Dispensar"}
            << false << -1.0;
        QTest::newRow("proposal running")
            << "proposal running" << acento << generation << "Consultando a base"
            << QStringList{"Procurando os dados de “PRJ-7” para propor os campos. Pode continuar usando o chat — o "
                           "resultado aparece aqui."}
            << QStringList{"Acompanhar"} << true << -1.0;
        QTest::newRow("proposal running without seed")
            << "proposal running without seed" << acento << generation << "Consultando a base"
            << QStringList{"Procurando os dados para propor os campos. Pode continuar usando o chat — o resultado "
                           "aparece aqui."}
            << QStringList{"Acompanhar"} << true << -1.0;
        QTest::newRow("form waiting")
            << "form waiting" << acento << generation << "Formulário pronto para conferir"
            << QStringList{"Os campos foram propostos a partir da base. Confira as fontes e gere o documento."}
            << QStringList{"[Conferir e gerar]"} << true << -1.0;
        QTest::newRow("job running")
            << "job running" << acento << generation << "Documento em geração"
            << QStringList{"3 de 8 seções. Pode fechar ou trocar de conversa — a geração continua no servidor."}
            << QStringList{"Acompanhar"} << true << 0.375;
        // Zero of zero sections must give a bar at 0.0 that is still shown, and not a result that
        // is no number.
        QTest::newRow("job running without sections")
            << "job running without sections" << acento << generation << "Documento em geração"
            << QStringList{"0 de 0 seções. Pode fechar ou trocar de conversa — a geração continua no servidor."}
            << QStringList{"Acompanhar"} << true << 0.0;
        QTest::newRow("done") << "done" << kGreen << generation << "Documento pronto"
                              << QStringList{"As 6 seções foram redigidas a partir da base."}
                              << QStringList{"[Baixar .docx]", "Acompanhar"} << true << -1.0;
        // The sentence counts what was written, so it says 8 of 10 with 2 marked in the file, not
        // 10 of 10.
        QTest::newRow("done with gaps")
            << "done with gaps" << kGreen << generation << "Documento pronto"
            << QStringList{"8 de 10 seções redigidas; 2 sem base documental, marcadas no arquivo."}
            << QStringList{"[Baixar .docx]", "Acompanhar"} << true << -1.0;
        // The job stopped at step 2 of 8, but a cancelled job shows no bar and no section count.
        QTest::newRow("cancelled") << "cancelled" << kRed << generation << "Geração cancelada"
                                   << QStringList{"Abra para ver o que aconteceu."} << QStringList{"Acompanhar"}
                                   << true << -1.0;
        // The line is the job's own failure reason, passed through unchanged.
        QTest::newRow("failed") << "failed" << kRed << generation << "A geração não foi concluída"
                                << QStringList{"Falha ao redigir a seção 5."} << QStringList{"Acompanhar"} << true
                                << -1.0;
    }
    void texts() {
        QFETCH(QString, sample);
        QFETCH(QColor, color);
        QFETCH(QString, kicker);
        QFETCH(QString, title);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, buttons);
        QFETCH(bool, closes);
        QFETCH(double, progress);
        // The sample is built in light colours to match the expected ones, and never shown. It has
        // no parent, so the unique_ptr deletes it.
        std::unique_ptr<QWidget> widget(sampleNamed(sample).build(false));
        QuendraCard* card = cardOf(widget.get());
        QCOMPARE(card->valores().color, color);
        QCOMPARE(card->kicker()->text(), kicker);
        // An empty title in the data means the title widget must be hidden, so its text is
        // compared only when one is expected.
        QCOMPARE(card->titulo()->isHidden(), title.isEmpty());
        if (!title.isEmpty()) QCOMPARE(card->titulo()->text(), title);
        QCOMPARE(linesOf(card), lines);
        QCOMPARE(labelsOf(card), buttons);
        QCOMPARE(!card->dismissButton()->isHidden(), closes);
        QCOMPARE(!card->barra()->isHidden(), progress >= 0);
        // Exact comparison of doubles works here because 3/8 and 0 have exact binary values.
        if (progress >= 0) QCOMPARE(card->barra()->valor(), progress);
        if (closes) QCOMPARE(card->dismissButton()->toolTip(), PlainText::toolTip(u"Dispensar aviso"_qs));
    }

    // The resumption card's buttons run what they say.
    void resumptionActions_data() {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("runs");
        QTest::newRow("follow a proposal") << "proposal running" << "Acompanhar" << "acompanhar";
        // The filled button of a waiting form and the plain follow button both run the follow
        // action; only their labels differ.
        QTest::newRow("check the form") << "form waiting" << "Conferir e gerar" << "acompanhar";
        QTest::newRow("download") << "done" << "Baixar .docx" << "baixar";
        QTest::newRow("follow the finished job") << "done" << "Acompanhar" << "acompanhar";
        QTest::newRow("follow a failure") << "failed" << "Acompanhar" << "acompanhar";
    }
    void resumptionActions() {
        QFETCH(QString, sample);
        QFETCH(QString, button);
        QFETCH(QString, runs);
        QStringList ran;
        QuendraCartaoDeRetomada::Actions acoes{[&] { ran << "acompanhar"; return noTask(); },
                                             [&] { ran << "dispensar"; },
                                             [&] { ran << "baixar"; return noTask(); }};
        // The card starts with an empty state and no actions, and gets both through present(). A
        // button that kept the actions from construction would run nothing.
        QuendraCartaoDeRetomada card(QuendraDocsState{}, cores(), {});
        card.present(generationState(sample), cores(), acoes);
        QuendraTextButton* pressed = buttonNamed(card.cartao(), button);
        QVERIFY(pressed);
        pressed->click();
        // The list holds names in the order they ran, so this also shows that a press ran no
        // second action. The close button then adds exactly one more entry.
        QCOMPARE(ran, QStringList{runs});
        card.cartao()->dismissButton()->click();
        QCOMPARE(ran, (QStringList{runs, "dispensar"}));
    }

    // An offer and a failure are answered once: a double click, or the other
    // button after the first, must not prepare twice or send the question twice.
    void oneChoicePerCard_data() {
        QTest::addColumn<bool>("offer");
        QTest::newRow("offer") << true;
        QTest::newRow("error card") << false;
    }
    void oneChoicePerCard() {
        QFETCH(bool, offer);
        int first = 0;
        int second = 0;
        std::unique_ptr<QWidget> widget;
        // Hides the two card types behind one call, so the presses below are written once. It
        // gives the card new content under another id, which is what makes it a new choice.
        std::function<void(QString)> showAnother;
        if (offer) {
            auto* card = new QuendraCartaoDeOferta(oferta("PRJ-7"), cores(), {[&] { ++first; }, [&] { ++second; }});
            showAnother = [card, &first, &second](QString id) {
                card->present(oferta("PRJ-8", id), cores(), {[&] { ++first; }, [&] { ++second; }});
            };
            widget.reset(card);
        } else {
            auto* card = new QuendraBlocoDeErro({"erro_1", "falhou", "pergunta"}, cores(),
                                                {[&] { ++first; }, [&] { ++second; }});
            showAnother = [card, &first, &second](QString id) {
                card->present({id, "falhou", "pergunta"}, cores(), {[&] { ++first; }, [&] { ++second; }});
            };
            widget.reset(card);
        }
        QuendraCard* card = cardOf(widget.get());
        // The first choice blocks the whole card and not just the pressed button: after two
        // presses on the first button and one on the second, the counts are 1 and 0.
        QList<QuendraTextButton*> buttons = card->buttons();
        QCOMPARE(buttons.size(), 2);
        buttons[0]->click();
        buttons[0]->click();
        buttons[1]->click();
        QCOMPARE(first, 1);
        QCOMPARE(second, 0);
        showAnother(QStringLiteral("same"));  // another offer or failure: a new choice
        // This time the second button goes first. Its count rises to 1 and the earlier count stays
        // at 1, so the new choice is open to either button but again taken once.
        card->buttons()[1]->click();
        card->buttons()[1]->click();
        QCOMPARE(first, 1);
        QCOMPARE(second, 1);
    }

    // "Baixar .docx" runs a download task: presses while it runs are dropped,
    // and the button answers again once it has ended, even by a failure.
    void taskButtonIgnoresPressesWhileItRuns() {
        QTimer gate;
        // Single shot, so the timer turns inactive by itself once it has fired, which the waits
        // below rely on.
        gate.setSingleShot(true);
        int started = 0;
        bool fail = false;
        auto download = [&]() -> QCoro::Task<void> {
            // This lambda is not a coroutine itself, so the exception leaves the call before any
            // task exists. The button has to cope with a start that fails, not only with a task
            // that ends badly.
            if (fail) {
                ++started;
                throw std::runtime_error("disco cheio");
            }
            return held(&gate, &started);
        };
        QuendraCartaoDeRetomada card(generationState("done"), cores(), {[] { return noTask(); }, [] {}, download});
        // The pointer is kept across the present() call below, so the presses after it count only
        // if the card goes on using this same button.
        QuendraTextButton* baixar = buttonNamed(card.cartao(), "Baixar .docx");
        baixar->click();
        baixar->click();
        QCOMPARE(started, 1);
        // A re-publish while the task runs does not let a second one in.
        card.present(generationState("done"), cores(), {[] { return noTask(); }, [] {}, download});
        baixar->click();
        QCOMPARE(started, 1);
        // The timer fires on the next pass of the event loop, which ends the held download. The
        // wait sees the timer stop, and the extra event pass lets what was queued by the end of
        // the task run before the next press.
        gate.start(0);
        QTRY_VERIFY(!gate.isActive());
        QCoreApplication::processEvents();
        baixar->click();
        QCOMPARE(started, 2);
        // The second download has to end too; otherwise the presses meant for the failing case
        // would be dropped as coming during a running task.
        gate.start(0);
        QTRY_VERIFY(!gate.isActive());
        QCoreApplication::processEvents();
        fail = true;
        baixar->click();
        QCOMPARE(started, 3);
        QCoreApplication::processEvents();
        // A start that threw must not leave the button marked as busy: this press gets through and
        // brings the count to 4.
        baixar->click();
        QCOMPARE(started, 4);
    }

    // Tab reaches every button and the close button, a ring shows on each,
    // and Return presses it.
    void keyboardReachesEveryAction_data() {
        QTest::addColumn<QString>("sample");
        QTest::newRow("offer") << "offer with seed";
        QTest::newRow("error") << "error with retry";
        QTest::newRow("finished job") << "done";
        QTest::newRow("running job") << "job running";
    }
    void keyboardReachesEveryAction() {
        QFETCH(QString, sample);
        painttest::useTheme(Brightness::Light);
        int pressed = 0;
        QWidget* widget = nullptr;
        const auto count = [&pressed] { ++pressed; };
        const auto countTask = [&pressed] {
            ++pressed;
            return noTask();
        };
        // All actions of a card feed the same counter, so the check is that each Return runs one
        // action, whichever it is.
        if (sample == "offer with seed")
            widget = new QuendraCartaoDeOferta(oferta("PRJ-7"), cores(), {count, count});
        else if (sample == "error with retry")
            widget = new QuendraBlocoDeErro({"erro_1", "falhou", "pergunta"}, cores(), {count, count});
        else
            widget = new QuendraCartaoDeRetomada(generationState(sample), cores(), {countTask, count, countTask});
        Stage stage(widget);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        // Tab moves focus only in an active window, so the test waits for that before it walks the
        // chain.
        stage.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        QuendraCard* card = cardOf(widget);
        // The targets are the card's buttons followed by the close button where there is one:
        // three for a finished job, two for a running one, two for an offer.
        QList<QAbstractButton*> targets;
        for (QuendraTextButton* b : card->buttons()) targets << b;
        if (!card->dismissButton()->isHidden()) targets << card->dismissButton();
        int expected = 0;
        const bool oneChoice = sample == "offer with seed" || sample == "error with retry";
        for (QAbstractButton* target : targets) {
            // On an offer or an error the loop still has to reach the second button after the
            // first was pressed, so an answered card keeps its buttons in the Tab chain.
            QVERIFY2(uichecks::tabTo(&stage.window, target), qPrintable(target->accessibleName()));
            const QImage shot = stage.window.grab().toImage();
            // The button's place is translated into window coordinates, because the picture is of
            // the whole window.
            const QRect shape(target->mapTo(&stage.window, QPoint()), target->size());
            // The round close button's ring is not measured by this rectangular check.
            if (target != card->dismissButton())
                QVERIFY2(uichecks::ringShows(shot, shape, FocusRing::color(target), true),
                         qPrintable(target->accessibleName()));
            QTest::keyClick(target, Qt::Key_Return);
            // A card with one choice stops at 1: its first Return raises the expected count and
            // its second must change nothing. For a finished job the count goes 1, 2, 3.
            if (!oneChoice || expected == 0) ++expected;
            QTRY_COMPARE(pressed, expected);  // Return presses as an animated click
        }
    }

    // Titles and lines carry the server's words as they are.
    void serverTextShownLiterally() {
        painttest::useTheme(Brightness::Light);
        // The tags sit in each text the card takes from outside: the project, the code, the title
        // and the user's own words. The last also holds an entity, which must not turn into a bare
        // ampersand.
        OfertaDeDocumento o = oferta("<i>PRJ</i>");
        o.documento.codigoSgq = QStringLiteral("<b>RE-118</b>");
        o.documento.titulo = QStringLiteral("<img src=\"x.png\"> Relatório");
        o.texto = QStringLiteral("<b>negrito</b> &amp; <a href=\"x\">link</a>");
        auto* widget = new QuendraCartaoDeOferta(o, cores(), {[] {}, [] {}});
        Stage stage(widget);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QuendraCard* card = cardOf(widget);
        QCOMPARE(card->titulo()->text(), u"<b>RE-118</b> — <img src=\"x.png\"> Relatório"_qs);
        QVERIFY(uichecks::showsLiterally(card->titulo()));
        TextBlock* line = card->linhas()[0];
        const QString literal = u"Você escreveu: “<b>negrito</b> &amp; <a href=\"x\">link</a>”"_qs;
        QCOMPARE(line->text(), literal);
        // The ink spans the tags too: the width of the literal text, not of "negrito & link".
        const QImage shot = line->grab().toImage();
        // Stays at -1 when nothing was painted, and both width checks then fail.
        int right = -1;
        // Searches columns from the right edge and stops at the first one with ink, which gives
        // where the text ends. An alpha above 60 counts as ink, so faint edge pixels are passed
        // over.
        for (int x = shot.width() - 1; x >= 0 && right < 0; --x)
            for (int y = 0; y < shot.height(); ++y)
                if (qAlpha(shot.pixel(x, y)) > 60) {
                    right = x;
                    break;
                }
        // The measured font has to match the one the line is drawn in; with another size the
        // widths would not be comparable.
        const QFontMetricsF fm(Fonts::font({}, 13, 400));
        // A long line may wrap, and ink cannot reach past the widget, so the literal width is
        // capped at the line's own. The check then asks for nine tenths of it, which leaves room
        // for a break before the edge.
        const qreal literalWidth = std::min<qreal>(fm.horizontalAdvance(literal), line->width());
        QVERIFY2(right > literalWidth * 0.9, qPrintable(QStringLiteral("ink to %1 of %2").arg(right).arg(literalWidth)));
        // The second bound rules out interpreted markup: the ink must end at least 20 pixels
        // beyond where the text without tags would.
        QVERIFY(right > fm.horizontalAdvance(u"Você escreveu: “negrito & link”"_qs) + 20);
    }

    // One card through a whole generation: its buttons change kind in place
    // (text, filled, text, filled and text), and every one stays laid out in
    // the row, shown, inside the card and clear of the others.
    void buttonsStayLaidOutThroughAGeneration() {
        painttest::useTheme(Brightness::Light);
        auto* widget = new QuendraCartaoDeRetomada(generationState("proposal running"), cores(), generationActions());
        Stage stage(widget);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        // The steps go through one plain button, one filled, and a filled with a plain one, then
        // back to a single button and up to two again, so buttons are both added and removed on
        // the same card.
        const QStringList steps{"form waiting", "job running", "done", "failed", "done"};
        for (const QString& step : steps) {
            widget->present(generationState(step), cores(), generationActions());
            QTRY_VERIFY(!widget->cartao()->buttons().isEmpty());
            // A changed layout is normally settled by a posted event. Delivering it and activating
            // the layout gives the buttons their final places before they are measured.
            QCoreApplication::sendPostedEvents();
            stage.window.layout()->activate();
            QList<QRect> placed;
            for (QuendraTextButton* button : widget->cartao()->buttons()) {
                QVERIFY2(button->isVisible(), qPrintable(step + ": " + button->rotulo()));
                const QRect r(button->mapTo(widget, QPoint(0, 0)), button->size());
                QVERIFY2(widget->rect().contains(r), qPrintable(step + ": " + button->rotulo()));
                // Each button is compared with those already placed, so each pair is checked once.
                for (const QRect& other : std::as_const(placed))
                    QVERIFY2(!r.intersects(other), qPrintable(step + ": " + button->rotulo() + " overlaps"));
                placed << r;
            }
        }
        QCOMPARE(labelsOf(widget->cartao()), (QStringList{"[Baixar .docx]", "Acompanhar"}));
        painttest::shoot(&stage.window, QStringLiteral("quendra_card_resumption_after_generation"));
    }

    // A re-publish keeps the focused button: the same widget, still focused.
    void settersKeepFocus() {
        painttest::useTheme(Brightness::Light);
        auto* widget = new QuendraCartaoDeRetomada(generationState("job running"), cores(), generationActions());
        Stage stage(widget);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        stage.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        // The pointer is kept to tell the same button from a new one with the same label.
        QuendraTextButton* follow = widget->cartao()->buttons()[0];
        QVERIFY(uichecks::tabTo(&stage.window, follow));
        // Step 5 of 8 gives a bar at 0.625, so the text and the bar have to move while the button
        // stays.
        QuendraDocsState later = trabalho(SituacaoTrabalho::executando, 5, 8);
        widget->present(later, cores(), generationActions());
        QCOMPARE(widget->cartao()->linhas()[0]->text(),
                 u"5 de 8 seções. Pode fechar ou trocar de conversa — a geração continua no servidor."_qs);
        QCOMPARE(widget->cartao()->barra()->valor(), 0.625);
        // Compares addresses: a recreated button would look the same but lose the user's focus.
        QCOMPARE(widget->cartao()->buttons()[0], follow);
        QVERIFY(follow->hasFocus());
        // The other theme's colours, too.
        widget->present(later, cores(true), generationActions());
        QVERIFY(follow->hasFocus());

        auto* offer = new QuendraCartaoDeOferta(oferta("PRJ-7"), cores(), {[] {}, [] {}});
        // The second window takes the activation away from the first, so the focus checks on the
        // first card are finished before it opens.
        Stage second(offer);
        QVERIFY(QTest::qWaitForWindowExposed(&second.window));
        second.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&second.window));
        QuendraTextButton* answer = cardOf(offer)->buttons()[1];
        QVERIFY(uichecks::tabTo(&second.window, answer));
        // The offer keeps its id and changes only its colours, so this is the same offer again and
        // the focused answer must stay as it was.
        offer->present(oferta("PRJ-7"), cores(true), {[] {}, [] {}});
        QVERIFY(answer->hasFocus());
    }

    void screenshots_data() {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<Brightness>("brightness");
        // Two rows per sample, one for each theme; the row name joins both, as in "done dark".
        for (const Sample& s : samples())
            for (Brightness b : {Brightness::Light, Brightness::Dark})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(s.name, painttest::themeName(b))))
                    << QString::fromLatin1(s.name) << b;
    }
    void screenshots() {
        QFETCH(QString, sample);
        QFETCH(Brightness, brightness);
        painttest::useTheme(brightness);
        const bool dark = brightness == Brightness::Dark;
        QWidget* widget = sampleNamed(sample).build(dark);
        Stage stage(widget, 720);
        QPalette pal = stage.window.palette();
        // The backdrop is the agent's own background for the theme, so the card is seen against
        // the colour its surface has to stand out from.
        pal.setColor(QPalette::Window, dark ? quendra().bgDark : quendra().bgLight);
        stage.window.setPalette(pal);
        stage.window.setAutoFillBackground(true);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        // Spaces become underscores because the sample's name goes into the picture's name.
        QString name = sample;
        name.replace(u' ', u'_');
        const QImage shot = painttest::shoot(
            &stage.window, QStringLiteral("quendra_card_%1_%2").arg(name, painttest::themeName(brightness)));
        // The card's fill is the surface colour, inside its border.
        QuendraCard* card = cardOf(widget);
        // The point is taken at half the card's height, 8 pixels past the indent, and translated
        // into window coordinates to match the picture.
        const QPoint inside = card->mapTo(&stage.window, QPoint(QuendraCard::kIndent + 8, card->height() / 2));
        COMPARE_COLOR(shot.pixelColor(inside), cores(dark).superficie);
    }
};

QTEST_MAIN(TestCards)
#include "tst_cards.moc"
