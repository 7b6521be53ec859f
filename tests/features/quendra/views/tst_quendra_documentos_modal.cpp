/*
 * Drives the dialog for generating a document through its steps: catalogue, seed, waiting, form,
 * progress and outcome. Each slot gets a signed-in fixture with a fake server, a window and an
 * opener button from init(). start() loads the controller and opens the dialog, reachForm() goes
 * on to a filled form, and the slots then compare widgets, controller state and the requests that
 * the server received. Server data and scripted replies must be in place before the step that uses
 * them. cleanup() takes everything down from the window to the fixture.
 */
#include "design_system/atoms/plain_label.h"
#include "design_system/keyboard_and_text_checks.h"
#include "design_system/tokens/status_palette.h"
#include "features/agents/dornell_agent.h"
#include "features/quendra/state/docs_controller.h"
#include "features/quendra/views/first_steps.h"
#include "features/quendra/views/form_step.h"
#include "features/quendra/views/quendra_documentos_modal.h"
#include "features/quendra/data/repository.h"
#include "features/quendra/views/view_parts.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"
#include "widgets/paint_test_helpers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const DornellAgent& quendra() { return agents::builtInAgents()[2]; }

// Also the accessible name of the type's card, by which card() finds it.
const QString kPopTitle = QStringLiteral("Procedimento Operacional Padrão");

Json parse(const char* text) { return Json::parse(text); }

// The texts of the visible labels under `root`, in creation order.
QStringList visibleTexts(const QWidget* root) {
    QStringList out;
    // Visibility is judged up to the window, so a label on a step that is not on show is left out
    // although the object exists. Empty labels are skipped too, which lets the callers compare
    // with the exact list of texts.
    for (const PlainLabel* label : root->findChildren<PlainLabel*>())
        if (label->isVisibleTo(root->window()) && !label->text().isEmpty()) out << label->text();
    return out;
}

}  // namespace

// Holds the surroundings of one test at a time. The slots run in turn on the same object, so
// whatever a slot changes here has to be put back by cleanup() or made anew by init().
class TestQuendraDocumentosModal : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> f;
    std::unique_ptr<QWidget> window;
    // Owned by window. It has the focus before a dialog opens, which lets the slots see the focus
    // come back to it on close.
    QPushButton* opener = nullptr;
    // The task of the open dialog, kept so that closed() can ask whether it has finished. It is
    // empty until reopen() runs for the first time.
    std::optional<QCoro::Task<void>> openTask;
    // Decides the colours given to the dialog and the suffix of the picture names. init() has run
    // by the time a slot sets it, so the slot must call useTheme as well.
    bool dark = false;

    // The fake server's own data, returned by reference. Slots that change the document types do
    // so before start(), so that the controller loads the changed ones.
    DevQuendraDocsSeed& docs() { return f->server().seed().assistants.documentos; }
    QuendraDocsController& controller() { return f->services().quendraDocsController(); }
    const QuendraDocsState& state() { return controller().state(); }
    CoresDoQuendra cores() const { return CoresDoQuendra::de(quendra(), dark); }

    // The controller started as the screen starts it, then the dialog opened
    // the way the screen opens it.
    QuendraDocumentosModal* start() {
        runTask(controller().iniciar());
        return reopen();
    }
    QuendraDocumentosModal* reopen() {
        // Lets a dialog closed earlier be deleted first; while it is still a child of the window,
        // findChild below could return it in place of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        runTask(controller().abrir());
        // The task ends only when the dialog closes, so it is stored and not waited for. The
        // dialog is already a child of the window when the call comes back, which is why findChild
        // can follow at once.
        openTask.emplace(QuendraDocumentosModal::abrir(opener, controller(), cores()));
        auto* dialog = window->findChild<QuendraDocumentosModal*>();
        if (dialog) dialog->grab();  // lays it out as shown
        return dialog;
    }
    bool closed() const { return openTask && openTask->isReady(); }

    static QString stepName(const QuendraDocumentosModal* dialog) {
        // A missing dialog or step gives an empty name, so a comparison fails with a message and
        // does not crash.
        return dialog && dialog->etapa() ? dialog->etapa()->objectName() : QString();
    }
    template <typename T = QWidget>
    static T* child(const QWidget* root, const QString& name) {
        // The search goes through all levels and returns the first match, or null. A name that
        // occurs once per field, such as "confirmacao", therefore has to be looked up below the
        // block of its field.
        return root->findChild<T*>(name);
    }
    static QAbstractButton* button(const QWidget* root, const QString& name) {
        return root->findChild<QAbstractButton*>(name);
    }
    // The catalogue's card of a type, found by its title.
    static QAbstractButton* card(const QuendraDocumentosModal* dialog, const QString& titulo) {
        // Looks only below the catalogue step, so a button elsewhere with the same accessible name
        // is not taken for a card.
        for (auto* b : dialog->etapa(PassoDoDocumento::catalogo)->findChildren<QAbstractButton*>())
            if (b->accessibleName() == titulo) return b;
        return nullptr;
    }

    // From the catalogue (or the only type's seed step) to the form of "pop".
    void reachForm(QuendraDocumentosModal* dialog, const QString& semente = QStringLiteral("Creme X")) {
        // With a single type the dialog is already on the seed step and there is no card to click.
        // A failed check in here returns from this helper only, and the calling slot goes on.
        if (state().passo == PassoDoDocumento::catalogo) card(dialog, kPopTitle)->click();
        QCOMPARE(stepName(dialog), QStringLiteral("etapaSemente"));
        child<QLineEdit>(dialog, QStringLiteral("campoSemente"))->setText(semente);
        button(dialog, QStringLiteral("proporOsCampos"))->click();
        // The proposal comes from the server, so the form appears some turns of the event loop
        // after the click.
        QTRY_COMPARE(stepName(dialog), QStringLiteral("etapaFormulario"));
        // Forces a layout, so that positions and visibility in the form can be read right away.
        dialog->grab();
    }
    QWidget* block(const QuendraDocumentosModal* dialog, const QString& id) {
        // The lookup starts at the form step and returns null when the type has no field of this
        // id.
        return child(dialog->etapa(PassoDoDocumento::formulario), QStringLiteral("campo_") + id);
    }
    QString tagOf(const QWidget* fieldBlock) {
        const QWidget* tag = child(fieldBlock, QStringLiteral("marcaDeOrigem"));
        // Visibility is judged against the block, so the answer does not depend on whether the
        // dialog is on screen. "-" stands for no mark, as in the tables below.
        return tag && tag->isVisibleTo(fieldBlock) ? tag->accessibleName() : QStringLiteral("-");
    }
    QStringList notesOf(const QWidget* fieldBlock) {
        QStringList out;
        for (const QWidget* note : fieldBlock->findChildren<QWidget*>(QStringLiteral("notaDoCampo")))
            out << note->findChild<PlainLabel*>()->text();
        return out;
    }
    QList<QWidget*> rowsOf(const QWidget* fieldBlock) {
        QList<QWidget*> rows;
        // isHidden() tells whether the row itself was hidden, whatever its parents do. A row taken
        // out of the list but not yet deleted is thus not counted.
        for (QWidget* row : fieldBlock->findChildren<QWidget*>(QStringLiteral("registro")))
            if (!row->isHidden()) rows << row;
        return rows;
    }
    Json lastJobBody() {
        // The path is matched as a whole, so the proposal sent to the address below it is not
        // taken for a job. No request and a body that is not JSON both give null, which lets
        // callers wait until the result stops being null.
        const QList<DevRequest> sent = f->server().requestsTo(QStringLiteral("/quendra/api/documentos"));
        return sent.isEmpty() ? Json() : sent.last().json().value_or(Json());
    }
    void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Goes to the widget that has the focus, as a real keyboard does, so each step of a key
        // sequence depends on where the one before left the focus.
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    // Posted layouts first, as a frame on screen has them.
    void settle() {
        // Several rounds, because handling one posted layout can post another.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    void shootBoth(const QString& name) {
        auto* dialog = window->findChild<QuendraDocumentosModal*>();
        QVERIFY(dialog);
        // Takes one picture in the current theme. The suffix keeps the light and the dark one of
        // the same name apart.
        settle();
        painttest::shoot(window.get(), name + QStringLiteral("-") + (dark ? "dark" : "light"));
    }
    // The whole scrolling body of the form on the dialog's surface.
    void shootBody(QuendraDocumentosModal* dialog) {
        settle();
        // Rendering the content widget and not the viewport also shows what is scrolled out of
        // view. Only children are drawn, so the surface colour filled in beforehand stays as the
        // background.
        QWidget* body = dialog->corpo()->widget();
        QImage image(body->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(cores().superficie);
        body->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        image.save(painttest::artifactDir() + QStringLiteral("/docs-modal-form-") + (dark ? "dark" : "light") +
                   QStringLiteral(".png"));
    }

private Q_SLOTS:
    void init() {
        f = std::make_unique<SignedInFixture>();
        QVERIFY(f->ready());
        // Set before the window is made, so that it starts in the theme of the test.
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        // One type whose coverage leaves 2 sections to a person, one with none.
        DevDocUnit photoUnit;
        photoUnit.id = QStringLiteral("foto");
        photoUnit.rotulo = QStringLiteral("Foto do produto");
        photoUnit.tipo = QStringLiteral("imagem");
        photoUnit.chamadas = 0;
        // Added to the first type before the sign-in. With it the type has five sections, of which
        // the catalogue's sentence counts three as written from the base.
        docs().tipos[0].unidades << photoUnit;
        QVERIFY(f->signIn());
        // The repository opens its session some time after the sign-in, and the controller's
        // requests need it.
        QTRY_VERIFY(f->services().quendraRepository().sessaoAberta());
        window = std::make_unique<QWidget>();
        window->resize(1000, 820);
        window->setAutoFillBackground(true);
        opener = new QPushButton(QStringLiteral("Gerar documento"), window.get());
        opener->move(20, 20);
        window->show();
        // The dialog has to find the focus here, because several slots check that it returns to
        // this button.
        opener->setFocus();
    }
    void cleanup() {
        dark = false;
        painttest::useTheme(Brightness::Light);
        // The order matters: the dialog uses the controller, which belongs to the fixture. The
        // window goes first, then pending events and deletions run while the fixture is still
        // there, then the finished task is dropped and the fixture goes last.
        window.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        openTask.reset();
        f.reset();
    }

    void catalogueCardsTellTheirCoverage() {
        auto* dialog = start();
        QVERIFY(dialog);
        QCOMPARE(stepName(dialog), QStringLiteral("etapaCatalogo"));
        QCOMPARE(dialog->subtitulo()->text(), QStringLiteral("Escolha o tipo"));
        // The card is read as a whole, so a label more or less, or another order, fails. The
        // sentence adds up to the five sections: three written and two left to a person.
        QStringList pop = visibleTexts(card(dialog, kPopTitle));
        QCOMPARE(pop, (QStringList{kPopTitle, QStringLiteral("POP-017 · template v3"),
                                   QStringLiteral("3 de 5 seções são redigidas a partir da base. As outras 2 dependem "
                                                  "de imagem ou de tabela específica do produto e saem marcadas para "
                                                  "preenchimento manual.")}));
        // No manual section: no coverage sentence.
        QCOMPARE(visibleTexts(card(dialog, QStringLiteral("Ficha Técnica de Produto"))),
                 (QStringList{QStringLiteral("Ficha Técnica de Produto"), QStringLiteral("FT-004 · template v1")}));
        shootBoth(QStringLiteral("docs-modal-catalogue"));

        // A tap on a card opens that type's seed step, with an empty seed.
        card(dialog, kPopTitle)->click();
        QCOMPARE(stepName(dialog), QStringLiteral("etapaSemente"));
        QCOMPARE(dialog->subtitulo()->text(), kPopTitle);
        QCOMPARE(child<ModalFieldLabel>(dialog, QStringLiteral("rotuloDaSemente"))->text(), QStringLiteral("Produto"));
        QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("campoSemente"))->placeholderText(),
                 QStringLiteral("Creme hidratante 200 g"));
        // The field has the focus without a click, so the user can type as soon as the step opens.
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(dialog, QStringLiteral("campoSemente")));
        shootBoth(QStringLiteral("docs-modal-seed"));

        // "Fechar" of the catalogue closes.
        button(dialog, QStringLiteral("trocarOTipo"))->click();
        QCOMPARE(stepName(dialog), QStringLiteral("etapaCatalogo"));
        button(dialog, QStringLiteral("fecharCatalogo"))->click();
        QTRY_VERIFY(closed());
    }

    void changingTheTypeNeedsTwoTypes_data() {
        QTest::addColumn<int>("types");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }
    void changingTheTypeNeedsTwoTypes() {
        QFETCH(int, types);
        // Keeps the first type, which is "pop", and in the second row the one after it as well.
        docs().tipos = docs().tipos.mid(0, types);
        auto* dialog = start();
        if (types == 2) card(dialog, kPopTitle)->click();
        // One type opens straight on its seed step.
        QCOMPARE(stepName(dialog), QStringLiteral("etapaSemente"));
        // With one type there is no catalogue to go back to, so the button for it is hidden, while
        // proposing stays possible in both rows.
        QCOMPARE(button(dialog, QStringLiteral("trocarOTipo"))->isVisibleTo(dialog), types == 2);
        QVERIFY(button(dialog, QStringLiteral("proporOsCampos"))->isVisibleTo(dialog));
    }

    void typeWithoutParametersAsksForAProject() {
        DevDocType bare;
        bare.id = QStringLiteral("memo");
        bare.titulo = QStringLiteral("Memorando");
        bare.codigoSgq = QStringLiteral("MEM-1");
        bare.versao = QStringLiteral("1");
        // Replaces the whole list, so this is the only type and the dialog opens on its seed step.
        // With no parameter to take a name from, the field falls back to "Projeto" and has no
        // example text.
        docs().tipos = {bare};
        auto* dialog = start();
        QCOMPARE(stepName(dialog), QStringLiteral("etapaSemente"));
        QCOMPARE(child<ModalFieldLabel>(dialog, QStringLiteral("rotuloDaSemente"))->text(), QStringLiteral("Projeto"));
        QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("campoSemente"))->placeholderText(), QString());
    }

    void enterInAnEmptySeedProposes() {
        auto* dialog = start();
        card(dialog, kPopTitle)->click();
        auto* seed = child<QLineEdit>(dialog, QStringLiteral("campoSemente"));
        QCOMPARE(QApplication::focusWidget(), seed);
        // Return in the field does what the propose button does, even with nothing typed.
        QTest::keyClick(seed, Qt::Key_Return);
        QTRY_COMPARE(f->server().requestsTo(QStringLiteral("/quendra/api/documentos/propor")).size(), qsizetype(1));
        const Json body = f->server().requestsTo(QStringLiteral("/quendra/api/documentos/propor")).first().json().value();
        // The empty seed is sent as it is: the dialog does not hold it back, and the refusal comes
        // from the server.
        QCOMPARE(lenient::text(body, "semente"), QString());
        QCOMPARE(lenient::text(body, "tipo"), QStringLiteral("pop"));
        // The stand-in refuses a short seed: back on the seed step with the reason.
        QTRY_VERIFY(!state().erros.isEmpty());
        QCOMPARE(stepName(dialog), QStringLiteral("etapaSemente"));
        QVERIFY(dialog->errorBox()->isVisibleTo(dialog));
        QVERIFY(visibleTexts(dialog->errorBox()).contains(QStringLiteral("Corrija antes de continuar:")));
    }

    void waitingSentence_data() {
        QTest::addColumn<QString>("semente");
        QTest::addColumn<QString>("sentence");
        const QString ending = QStringLiteral(
            "para propor os campos do formulário. São três consultas; pode levar de alguns segundos a dois minutos, "
            "dependendo da fila do servidor.");
        // The seed stands in curly quotes followed by a blank, and without a seed both quotes and
        // name are left out, so the same ending fits both sentences.
        QTest::newRow("with seed") << "Creme X" << QStringLiteral("Procurando os dados de “Creme X” ") + ending;
        QTest::newRow("without seed") << "" << QStringLiteral("Procurando os dados ") + ending;
    }
    void waitingSentence() {
        QFETCH(QString, semente);
        QFETCH(QString, sentence);
        DevScript slow;
        // The delay keeps the waiting step on show while the checks and the picture are made.
        slow.delay = 1500ms;
        f->server().script("POST", QStringLiteral("/quendra/api/documentos/propor"), slow);
        auto* dialog = start();
        card(dialog, kPopTitle)->click();
        // The blanks around the seed must be trimmed: "  Creme X " is quoted as Creme X. In the
        // second row only blanks are left, and they count as no seed.
        child<QLineEdit>(dialog, QStringLiteral("campoSemente"))->setText(QStringLiteral("  ") + semente + " ");
        button(dialog, QStringLiteral("proporOsCampos"))->click();
        QCOMPARE(stepName(dialog), QStringLiteral("etapaEspera"));
        QCOMPARE(child<PlainLabel>(dialog, QStringLiteral("fraseDeEspera"))->text(), sentence);
        // The leading :: picks the free function, since the plain name here means this slot. It
        // takes no value for a missing seed, not an empty text.
        QCOMPARE(::waitingSentence(semente.isEmpty() ? std::nullopt : std::optional(semente)), sentence);
        QCOMPARE(dialog->subtitulo()->text(), kPopTitle);
        if (!semente.isEmpty()) shootBoth(QStringLiteral("docs-modal-wait"));
        // "Preencher à mão" gives up the proposal and opens a blank form at once.
        button(dialog, QStringLiteral("preencherAMao"))->click();
        // Compared without waiting: the form must open on the click and not when the delayed reply
        // arrives.
        QCOMPARE(stepName(dialog), QStringLiteral("etapaFormulario"));
    }

    void subtitleSaysPreparingWithoutAType() {
        // One type and a draft with a supplied section: the dialog opens on the
        // checklist before any type is chosen.
        docs().tipos = docs().tipos.mid(0, 1);
        // A saved draft with one section already answered, stored for the signed-in user under the
        // id of the type. The controller finds it on loading and goes to the checklist.
        DevDocDraft draft;
        draft.semente = QStringLiteral("Creme X");
        draft.secoes.insert(QStringLiteral("objetivo"), {QStringLiteral("Qual o objetivo?"), QStringLiteral("Limpar."),
                                                         QStringLiteral("c1"), false});
        draft.ordem = {QStringLiteral("objetivo")};
        docs().rascunhos[SignedInFixture::kAdmin].insert(QStringLiteral("pop"), draft);
        auto* dialog = start();
        QCOMPARE(state().passo, PassoDoDocumento::checklist);
        // No type is chosen yet, so there is no title that the subtitle could show.
        QVERIFY(!state().tipo);
        QCOMPARE(dialog->subtitulo()->text(), QStringLiteral("Preparando"));
    }

    void subtitleOfARunningJobIsItsState() {
        // A step lasts far longer than the slot, so the job is still in its first state when the
        // dialog opens again.
        docs().jobStepTime = 20s;
        auto* dialog = start();
        reachForm(dialog);
        // Ticks the confirmations on show, without which the generate button stays disabled.
        // Hidden rows belong to fields that ask for none.
        for (QWidget* box : dialog->findChildren<QWidget*>(QStringLiteral("confirmacao")))
            if (box->isVisibleTo(dialog)) box->findChild<QCheckBox*>()->click();
        QVERIFY(button(dialog, QStringLiteral("gerarDocumento"))->isEnabled());
        button(dialog, QStringLiteral("gerarDocumento"))->click();
        QTRY_VERIFY(state().trabalho.has_value());
        // Closing the dialog does not end the job. The controller keeps it, and opening again goes
        // straight to its progress.
        dialog->fechar();
        QTRY_VERIFY(closed());
        dialog = reopen();
        QCOMPARE(state().passo, PassoDoDocumento::progresso);
        QCOMPARE(dialog->subtitulo()->text(), QStringLiteral("Na fila"));
    }

    void errorAndNoticeBoxesShowTogether() {
        // The proposal fails on the server: a blank form with the notice.
        DevScript broken;
        // Only the proposal fails with this script. The form still opens, empty, so reachForm()
        // passes as usual.
        broken.status = 500;
        broken.rawBody = R"({"detail": {"erro": "falhou", "mensagem": "Quebrou."}})";
        f->server().script("POST", QStringLiteral("/quendra/api/documentos/propor"), broken);
        DevScript refused;
        // The refusal of the job lists its reasons under "erros", and each becomes one line of the
        // error box.
        refused.status = 422;
        refused.rawBody = R"({"detail": {"erros": ["Objetivo ausente.", "Revisor ausente."]}})";
        f->server().script("POST", QStringLiteral("/quendra/api/documentos"), refused);
        auto* dialog = start();
        reachForm(dialog);
        // Compared with the controller's own constant, so a new wording needs no change here.
        QCOMPARE(state().aviso, std::optional(QuendraDocsController::kProposalFailed));
        QVERIFY(dialog->noticeBox()->isVisibleTo(dialog));
        QVERIFY(!dialog->errorBox()->isVisibleTo(dialog));
        // Nothing proposed, nothing to confirm.
        QVERIFY(button(dialog, QStringLiteral("gerarDocumento"))->isEnabled());
        button(dialog, QStringLiteral("gerarDocumento"))->click();
        QTRY_COMPARE(state().erros.size(), qsizetype(2));
        dialog->grab();
        QVERIFY(dialog->errorBox()->isVisibleTo(dialog));
        QVERIFY(dialog->noticeBox()->isVisibleTo(dialog));
        // Positions are valid because of the grab() above, which laid out the box that had just
        // appeared.
        QVERIFY(dialog->errorBox()->y() < dialog->noticeBox()->y());
        QCOMPARE(visibleTexts(dialog->errorBox()),
                 (QStringList{QStringLiteral("Corrija antes de continuar:"), QStringLiteral("• Objetivo ausente."),
                              QStringLiteral("• Revisor ausente.")}));
        QCOMPARE(visibleTexts(dialog->noticeBox()), QStringList{QuendraDocsController::kProposalFailed});
        shootBoth(QStringLiteral("docs-modal-boxes"));
        // The next edit empties the errors.
        child<QLineEdit>(dialog, QStringLiteral("linha_objetivo"))->setText(QStringLiteral("Limpar"));
        QVERIFY(!dialog->errorBox()->isVisibleTo(dialog));
        QVERIFY(dialog->noticeBox()->isVisibleTo(dialog));
    }

    // The job's refusals say why in the notice box instead of standing still
    // or going back in silence: a session gone while a job runs, and a job
    // the server holds that this computer never started.
    void jobRefusalsSayWhy_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("escuro");
        QTest::newRow("401 in progress, light") << "401" << false;
        QTest::newRow("401 in progress, dark") << "401" << true;
        QTest::newRow("409 without a job here, light") << "409" << false;
        QTest::newRow("409 without a job here, dark") << "409" << true;
    }
    void jobRefusalsSayWhy() {
        QFETCH(QString, cause);
        QFETCH(bool, escuro);
        dark = escuro;
        // init() already set the light theme, so the dark rows have to switch here, before the
        // dialog is built.
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        // Keeps the job running, so that the refusal below meets it in progress. The rows for 409
        // start no job.
        docs().jobStepTime = 20s;
        auto* dialog = start();
        QString expected;
        if (cause == QLatin1String("401")) {
            reachForm(dialog);
            for (QWidget* box : dialog->findChildren<QWidget*>(QStringLiteral("confirmacao")))
                if (box->isVisibleTo(dialog)) box->findChild<QCheckBox*>()->click();
            button(dialog, QStringLiteral("gerarDocumento"))->click();
            QTRY_VERIFY(state().trabalho.has_value());
            DevScript expired;
            expired.status = 401;
            expired.rawBody = "{}";
            // The address contains the job's id, so the reply can be scripted only once the job
            // exists. The next request for its state then gets the 401.
            f->server().script("GET", QStringLiteral("/quendra/api/documentos/") + *state().trabalhoId, expired);
            // Nothing is clicked here: the wait lasts until the controller asks for the state by
            // itself, so it gets more than the usual five seconds.
            QTRY_VERIFY_WITH_TIMEOUT(state().aviso.has_value(), 8000);
            expected = QuendraDocsController::kSignInToFollow;
            // The job may still be running on the server, so the dialog stays on the progress step
            // and asks for a new sign-in.
            QCOMPARE(state().passo, PassoDoDocumento::progresso);
        } else {
            DevScript busy;
            busy.status = 409;
            busy.rawBody = "{}";
            // The conflict is met when proposing. There is no id of a job to follow, so the dialog
            // returns to the catalogue with the notice.
            f->server().script("POST", QStringLiteral("/quendra/api/documentos/propor"), busy);
            card(dialog, kPopTitle)->click();
            child<QLineEdit>(dialog, QStringLiteral("campoSemente"))->setText(QStringLiteral("Creme X"));
            button(dialog, QStringLiteral("proporOsCampos"))->click();
            QTRY_VERIFY(state().aviso.has_value());
            expected = QuendraDocsController::kJobElsewhere;
            QCOMPARE(state().passo, PassoDoDocumento::catalogo);
            QVERIFY(!state().trabalhoId);
        }
        QCOMPARE(state().aviso, std::optional<QString>(expected));
        dialog->grab();
        QVERIFY(dialog->noticeBox()->isVisibleTo(dialog));
        QCOMPARE(visibleTexts(dialog->noticeBox()), QStringList{expected});
        QVERIFY(!dialog->errorBox()->isVisibleTo(dialog));
        shootBoth(QStringLiteral("docs-modal-refused-") + cause);
    }

    void reopeningFollowsTheProposal_data() {
        QTest::addColumn<bool>("arrivedMeanwhile");
        QTest::newRow("still running") << false;
        QTest::newRow("arrived") << true;
    }
    void reopeningFollowsTheProposal() {
        QFETCH(bool, arrivedMeanwhile);
        DevScript slow;
        // Long enough to close the dialog before the reply arrives. Only the first request is
        // slowed, as "times" says.
        slow.delay = 900ms;
        slow.times = 1;
        f->server().script("POST", QStringLiteral("/quendra/api/documentos/propor"), slow);
        auto* dialog = start();
        card(dialog, kPopTitle)->click();
        // A QPointer turns null when its object is deleted, which proves below that the fields are
        // gone and not just hidden.
        QPointer<QLineEdit> seed = child<QLineEdit>(dialog, QStringLiteral("campoSemente"));
        seed->setText(QStringLiteral("Creme X"));
        QTest::keyClick(seed, Qt::Key_Return);
        QCOMPARE(stepName(dialog), QStringLiteral("etapaEspera"));
        // Escape goes to the widget with the focus, or to the dialog if none has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Escape);
        QTRY_VERIFY(closed());
        // Its own fields went with it.
        QTRY_VERIFY(!seed);
        // With the dialog closed, only the controller can receive the proposal, so this waits on
        // its state and not on a widget.
        if (arrivedMeanwhile) QTRY_COMPARE(state().passo, PassoDoDocumento::formulario);
        dialog = reopen();
        QCOMPARE(stepName(dialog), arrivedMeanwhile ? QStringLiteral("etapaFormulario") : QStringLiteral("etapaEspera"));
        // The running proposal still lands in the reopened dialog.
        QTRY_COMPARE(stepName(dialog), QStringLiteral("etapaFormulario"));
        // The product comes from the seed typed in the closed dialog, so it must have travelled
        // through the controller.
        QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("linha_produto"))->text(), QStringLiteral("Creme X"));
    }

    void originMarkOfAnEntry_data() {
        QTest::addColumn<QString>("entry");  // "" : no entry
        QTest::addColumn<QString>("mark");   // "-" : none
        QTest::addColumn<QString>("colour"); // "red", "amber", "muted"
        QTest::newRow("no entry") << "" << "-" << "";
        // The rows fix which sign wins: errors come before an unavailable base, and both before a
        // value. "sem_base" also beats a value, while an empty text still counts as proposed and
        // only null as not located.
        QTest::newRow("refused") << R"({"valor": "x", "erros": ["não"]})" << "valor recusado" << "red";
        QTest::newRow("refused and unavailable") << R"({"indisponivel": true, "erros": ["não"]})" << "valor recusado"
                                                 << "red";
        QTest::newRow("unavailable") << R"({"indisponivel": true, "valor": "x"})" << "base indisponível" << "muted";
        QTest::newRow("proposed") << R"({"valor": "x"})" << "proposto — confira" << "amber";
        QTest::newRow("proposed empty text") << R"({"valor": ""})" << "proposto — confira" << "amber";
        QTest::newRow("proposed list") << R"({"valor": [{"a": "b"}]})" << "proposto — confira" << "amber";
        QTest::newRow("no value") << R"({"valor": null})" << "não localizado" << "muted";
        QTest::newRow("not in the base") << R"({"valor": "x", "sem_base": true})" << "não localizado" << "muted";
    }
    void originMarkOfAnEntry() {
        QFETCH(QString, entry);
        QFETCH(QString, mark);
        QFETCH(QString, colour);
        const CoresDoQuendra c = cores();
        std::optional<CampoProposto> campo;
        if (!entry.isEmpty()) campo = CampoProposto::fromJson(Json::parse(entry.toStdString()));
        // A null pointer stands for a field without an entry, which gets no mark at all.
        const auto got = marcaDeOrigem(campo ? &*campo : nullptr, c);
        QCOMPARE(got ? got->first : QStringLiteral("-"), mark);
        if (!got) return;
        QColor muted = c.texto;
        // Half the opacity of the text colour, taken from the alpha it already has, so a colour
        // that is not fully opaque is halved too.
        muted.setAlphaF(muted.alphaF() * 0.5);
        // The light palette is right for every row, because cores() uses the light theme here:
        // "dark" is false and the slot leaves it so.
        const QColor expected = colour == "red" ? StatusPalette::light().danger.strong
                                : colour == "amber" ? QColor(0xB6, 0x82, 0x35)
                                                    : muted;
        QCOMPARE(got->second, expected);
    }

    void notesOfAnEntry_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("expected");
        const QString unavailable = QStringLiteral(
            "Não foi possível consultar a base agora. O campo ficou em branco — não quer dizer que o dado não exista.");
        const QString cut = QStringLiteral(
            "Parte do material recuperado não caiu no orçamento de contexto e foi cortada. A lista pode estar "
            "incompleta mesmo parecendo consistente com as fontes abaixo.");
        QTest::newRow("plain") << R"({"valor": "x"})" << QStringList();
        // The other way round than with the mark: there errors win over an unavailable base, here
        // the note on the base replaces them.
        QTest::newRow("unavailable wins over errors")
            << R"({"indisponivel": true, "erros": ["Primeiro.", "Segundo."]})" << QStringList{unavailable};
        // One error is enough even when the server sends several, and it also keeps out the note
        // for a value that is not in the base.
        QTest::newRow("first error only") << R"({"erros": ["Primeiro.", "Segundo."], "sem_base": true})"
                                          << QStringList{QStringLiteral("Primeiro.")};
        QTest::newRow("not in the base")
            << R"({"sem_base": true})"
            << QStringList{QStringLiteral("Consultei a base e não encontrei este dado. Preencha à mão.")};
        QTest::newRow("one dropped")
            << R"({"valor": [], "descartados": 1})"
            << QStringList{QStringLiteral(
                   "1 linha foi descartada por estar incompleta na base. Confira se falta algum item.")};
        // Two notes can stand together, first the one on the cut and then the count. With 1 the
        // sentence is in the singular, with 3 in the plural, and a count below zero gives none.
        QTest::newRow("three dropped, cut")
            << R"({"valor": [], "descartados": 3, "truncado": true})"
            << QStringList{cut, QStringLiteral("3 linhas foram descartadas por estarem incompletas na base. Confira "
                                               "se falta algum item.")};
        QTest::newRow("negative count") << R"({"valor": "x", "descartados": -2})" << QStringList();
    }
    void notesOfAnEntry() {
        QFETCH(QString, entry);
        QFETCH(QStringList, expected);
        QCOMPARE(notas(CampoProposto::fromJson(Json::parse(entry.toStdString()))), expected);
    }

    void formShowsEachFieldsOrigin_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QString>("sources");  // "-": no sources section
        // The product is filled from the seed and has no entry in the proposal, so it has neither
        // mark nor notes.
        QTest::newRow("seed, no entry") << "produto" << "-" << QStringList() << "-";
        QTest::newRow("proposed") << "objetivo" << "proposto — confira" << QStringList() << "de onde veio (1 trecho)";
        QTest::newRow("refused") << "responsavel" << "valor recusado"
                                 << QStringList{QStringLiteral("Mais de um responsável na base; escolha um.")} << "-";
        QTest::newRow("unavailable")
            << "norma" << "base indisponível"
            << QStringList{QStringLiteral("Não foi possível consultar a base agora. O campo ficou em branco — não "
                                          "quer dizer que o dado não exista.")}
            << "-";
        QTest::newRow("list") << "materiais" << "proposto — confira"
                              << QStringList{QStringLiteral("Parte do material recuperado não caiu no orçamento de "
                                                            "contexto e foi cortada. A lista pode estar incompleta "
                                                            "mesmo parecendo consistente com as fontes abaixo."),
                                             QStringLiteral("1 linha foi descartada por estar incompleta na base. "
                                                            "Confira se falta algum item.")}
                              << "de onde veio (1 trecho)";
        QTest::newRow("not found") << "revisor" << "não localizado"
                                   << QStringList{QStringLiteral(
                                          "Consultei a base e não encontrei este dado. Preencha à mão.")}
                                   << "-";
    }
    void formShowsEachFieldsOrigin() {
        QFETCH(QString, id);
        QFETCH(QString, mark);
        QFETCH(QStringList, notes);
        QFETCH(QString, sources);
        auto* dialog = start();
        reachForm(dialog);
        QWidget* fieldBlock = block(dialog, id);
        QVERIFY(fieldBlock);
        QCOMPARE(tagOf(fieldBlock), mark);
        QCOMPARE(notesOf(fieldBlock), notes);
        // The section exists for fields without sources as well and is only hidden, so its
        // visibility decides between its label and "-".
        QWidget* section = child(fieldBlock, QStringLiteral("fontesDoCampo"));
        QCOMPARE(section->isVisibleTo(dialog) ? section->findChild<QuendraLabelledButton*>()->rotulo()
                                              : QStringLiteral("-"),
                 sources);
        // The remaining steps need a field with sources and run for this row alone.
        if (id == QLatin1String("objetivo")) {
            // The sources open on a press and list file, page and excerpt.
            auto* toggle = section->findChild<QuendraLabelledButton*>();
            const PlainLabel* header = child<PlainLabel>(section, QStringLiteral("cabecalhoDaFonte"));
            QVERIFY(!header->isVisibleTo(dialog));
            toggle->click();
            QVERIFY(header->isVisibleTo(dialog));
            QCOMPARE(header->text(), QStringLiteral("POP-011_Limpeza.pdf · p. 4 · 2024-03-12"));
            QCOMPARE(child<PlainLabel>(section, QStringLiteral("trechoDaFonte"))->text(),
                     QStringLiteral("Objetivo: padronizar a limpeza"));
            // A re-publish keeps it open.
            controller().anotar(QStringLiteral("revisor"), json::fromQString(QStringLiteral("Ana")));
            QVERIFY(header->isVisibleTo(dialog));
            // The whole form, every mark in view.
            shootBody(dialog);
            shootBoth(QStringLiteral("docs-modal-form-window"));
        }
    }

    void sourceHeaderLine_data() {
        QTest::addColumn<QString>("fonte");
        QTest::addColumn<QString>("header");
        QTest::newRow("page and long date")
            << R"({"filename": "A.pdf", "page": 4, "modified_at": "2024-03-05T10:11:12.000+00:00"})"
            << "A.pdf · p. 4 · 2024-03-05";
        QTest::newRow("short date left out") << R"({"filename": "A.pdf", "modified_at": "2024-03"})" << "A.pdf";
        // A page may come as text as well as a number, and "Fonte" stands in for a missing file
        // name.
        QTest::newRow("no name") << R"({"page": "2"})" << "Fonte · p. 2";
    }
    void sourceHeaderLine() {
        QFETCH(QString, fonte);
        QFETCH(QString, header);
        // Through the real form: the objective's sources replaced by this one.
        Json objective = docs().tipos[0].propostos["objetivo"];
        // Changes a copy and writes it back, so the other parts of the proposal, such as the value
        // and its mark, stay as they are.
        objective["fontes"] = Json::array({Json::parse(fonte.toStdString())});
        docs().tipos[0].propostos["objetivo"] = objective;
        auto* dialog = start();
        reachForm(dialog);
        QWidget* section = child(block(dialog, QStringLiteral("objetivo")), QStringLiteral("fontesDoCampo"));
        QCOMPARE(child<PlainLabel>(section, QStringLiteral("cabecalhoDaFonte"))->text(), header);
        // These sources have no excerpt, and then the label for it is not made at all, which is
        // why null is expected and not a hidden label.
        QVERIFY(!child<PlainLabel>(section, QStringLiteral("trechoDaFonte")));
    }

    void confirmationsGateGenerating() {
        auto* dialog = start();
        reachForm(dialog);
        // The fields that hold the job back, in the order of the form. The order of ticking,
        // checked further down, is a different one.
        QCOMPARE(travas(state()), (QStringList{QStringLiteral("objetivo"), QStringLiteral("materiais")}));
        QAbstractButton* gerar = button(dialog, QStringLiteral("gerarDocumento"));
        const QString hint = QStringLiteral("Confirme a conferência dos campos propostos para liberar.");
        QVERIFY(!gerar->isEnabled());
        QCOMPARE(gerar->toolTip(), hint);
        // Only the proposed values that must be checked ask for it.
        for (const QString& id : {QStringLiteral("produto"), QStringLiteral("responsavel"), QStringLiteral("norma")})
            QVERIFY(!child(block(dialog, id), QStringLiteral("confirmacao"))->isVisibleTo(dialog));
        QWidget* materialsRow = child(block(dialog, QStringLiteral("materiais")), QStringLiteral("confirmacao"));
        QWidget* objective = child(block(dialog, QStringLiteral("objetivo")), QStringLiteral("confirmacao"));
        QCOMPARE(visibleTexts(materialsRow), QStringList{QStringLiteral("Conferi os dados de “Materiais” contra as fontes acima.")});
        // The list first, by its text; the objective by its box.
        QTest::mouseClick(materialsRow->findChild<PlainLabel*>(), Qt::LeftButton);
        QVERIFY(materialsRow->findChild<QCheckBox*>()->isChecked());
        QVERIFY(!gerar->isEnabled());
        QCOMPARE(gerar->toolTip(), hint);
        objective->findChild<QCheckBox*>()->click();
        QVERIFY(gerar->isEnabled());
        QCOMPARE(gerar->toolTip(), QString());
        // Unticking holds it back again.
        objective->findChild<QCheckBox*>()->click();
        QVERIFY(!gerar->isEnabled());
        objective->findChild<QCheckBox*>()->click();
        // In the order of ticking, not of the form. The objective was unticked and ticked again,
        // so it stands at the end.
        QCOMPARE(dialog->estado().confirmados, (QStringList{QStringLiteral("materiais"), QStringLiteral("objetivo")}));

        // What goes is what the form shows: trimmed texts, non-blank rows.
        child<QLineEdit>(dialog, QStringLiteral("linha_responsavel"))->setText(QStringLiteral("   "));
        child<QLineEdit>(dialog, QStringLiteral("linha_revisor"))->setText(QStringLiteral("  Ana Souza "));
        gerar->click();
        // The request is sent some turns of the event loop after the click, and until then
        // lastJobBody() is null.
        QTRY_VERIFY(!lastJobBody().is_null());
        const Json body = lastJobBody();
        QCOMPARE(lenient::text(body, "tipo"), QStringLiteral("pop"));
        QCOMPARE(body["confirmados"], parse(R"(["materiais", "objetivo"])"));
        const Json& p = body["parametros"];
        QCOMPARE(lenient::text(p, "produto"), QStringLiteral("Creme X"));
        QCOMPARE(lenient::text(p, "objetivo"), QStringLiteral("Padronizar a limpeza da linha de envase."));
        QCOMPARE(lenient::text(p, "responsavel"), QString());
        QCOMPARE(lenient::text(p, "revisor"), QStringLiteral("Ana Souza"));
        QCOMPARE(p["materiais"], parse(R"([{"item": "Detergente neutro", "quantidade": "2 L"},
                                            {"item": "Pano de microfibra", "quantidade": "4"}])"));
        // Lets the reply arrive before cleanup() takes the fixture away.
        QTRY_VERIFY(state().trabalhoId.has_value());
    }

    // Typing while the job is starting leaves "Gerar documento" busy: no second job.
    void typingWhileTheJobStartsKeepsItBusy() {
        auto* dialog = start();
        reachForm(dialog);
        // Both proposed values are confirmed first; otherwise the button would be disabled for
        // that reason and not because of the running request.
        child(block(dialog, QStringLiteral("materiais")), QStringLiteral("confirmacao"))->findChild<QCheckBox*>()->click();
        child(block(dialog, QStringLiteral("objetivo")), QStringLiteral("confirmacao"))->findChild<QCheckBox*>()->click();
        QAbstractButton* gerar = button(dialog, QStringLiteral("gerarDocumento"));
        QVERIFY(gerar->isEnabled());
        DevScript held;
        // The delay keeps the request open while the typing below takes place.
        held.delay = 600ms;
        held.times = 1;
        f->server().script("POST", QStringLiteral("/quendra/api/documentos"), held);
        gerar->click();
        // Checked right after the click: the state must be busy before any reply, so that nothing
        // can start a second job in between.
        QVERIFY(state().ocupado);
        auto* reviewerLine = child<QLineEdit>(dialog, QStringLiteral("linha_revisor"));
        reviewerLine->setFocus();
        QTest::keyClicks(reviewerLine, QStringLiteral("Ana"));
        QCOMPARE(reviewerLine->text(), QStringLiteral("Ana"));
        QVERIFY(state().ocupado);
        // Typing makes the form work out anew whether the button is enabled. The confirmations
        // would allow it, so only the busy state keeps it disabled.
        QVERIFY(!gerar->isEnabled());
        // A disabled button ignores click(), and the count of one request at the end confirms it.
        gerar->click();
        QTRY_VERIFY_WITH_TIMEOUT(state().trabalhoId.has_value(), 5000);
        QCOMPARE(f->server().requestsTo(QStringLiteral("/quendra/api/documentos")).size(), 1);
    }

    void blankProposedTextNeedsNoConfirmation() {
        Json objective = docs().tipos[0].propostos["objetivo"];
        // Only blanks: the entry still has a value and so keeps the mark of a proposal, but there
        // is nothing to check and nothing to confirm. The list is then the one field that holds
        // the job back.
        objective["valor"] = "   ";
        docs().tipos[0].propostos["objetivo"] = objective;
        auto* dialog = start();
        reachForm(dialog);
        QWidget* fieldBlock = block(dialog, QStringLiteral("objetivo"));
        QCOMPARE(tagOf(fieldBlock), QStringLiteral("proposto — confira"));
        QVERIFY(!child(fieldBlock, QStringLiteral("confirmacao"))->isVisibleTo(dialog));
        QCOMPARE(travas(state()), QStringList{QStringLiteral("materiais")});
    }

    void recordRowsComeAndGo() {
        auto* dialog = start();
        reachForm(dialog);
        QWidget* materialsRow = block(dialog, QStringLiteral("materiais"));
        // Looks the buttons up again on each call, because rows come and go and a stored list
        // could point to deleted ones.
        auto removeButtons = [&] {
            QList<QAbstractButton*> out;
            for (QWidget* row : rowsOf(materialsRow)) out << button(row, QStringLiteral("removerItem"));
            return out;
        };
        QCOMPARE(rowsOf(materialsRow).size(), 2);
        for (QAbstractButton* b : removeButtons()) QVERIFY(b->isEnabled());
        QCOMPARE(removeButtons().first()->toolTip(), QStringLiteral("Remover item"));
        QList<QLineEdit*> first = rowsOf(materialsRow).first()->findChildren<QLineEdit*>();
        QCOMPARE(first.size(), 2);
        QCOMPARE(first[0]->text(), QStringLiteral("Detergente neutro"));
        QCOMPARE(first[0]->placeholderText(), QStringLiteral("Item"));

        // Removing a row is an edit: the remaining ones are written to the state at once. The last
        // row cannot be removed, so its button is disabled.
        removeButtons().first()->click();
        QCOMPARE(rowsOf(materialsRow).size(), 1);
        QVERIFY(!removeButtons().first()->isEnabled());
        QCOMPARE(state().digitado.value(QStringLiteral("materiais")),
                 parse(R"([{"item": "Pano de microfibra", "quantidade": "4"}])"));

        // A new row is empty, reports nothing and takes the focus.
        button(materialsRow, QStringLiteral("acrescentarItem"))->click();
        QCOMPARE(rowsOf(materialsRow).size(), 2);
        for (QAbstractButton* b : removeButtons()) QVERIFY(b->isEnabled());
        QLineEdit* fresh = rowsOf(materialsRow).last()->findChild<QLineEdit*>();
        QCOMPARE(QApplication::focusWidget(), fresh);
        QCOMPARE(fresh->text(), QString());
        // The form shows two rows, but the state has one, since a row without content is not
        // reported.
        QCOMPARE(state().digitado.value(QStringLiteral("materiais")).size(), size_t(1));
        // Blanks only: still not a row.
        QTest::keyClicks(fresh, QStringLiteral("   "));
        QCOMPARE(state().digitado.value(QStringLiteral("materiais")).size(), size_t(1));
        QTest::keyClicks(fresh, QStringLiteral("Luvas"));
        // As soon as one cell has content the row counts, and its empty cell goes along as an
        // empty text, so each record has both keys. The blanks typed first are trimmed.
        QCOMPARE(state().digitado.value(QStringLiteral("materiais")),
                 parse(R"([{"item": "Pano de microfibra", "quantidade": "4"}, {"item": "Luvas", "quantidade": ""}])"));
        QCOMPARE(dialog->estado().registros.value(QStringLiteral("materiais")).size(), qsizetype(2));
    }

    void recordListWithoutProposalStartsWithOneRow() {
        // A column without a label shows its name with blanks.
        Json lotes = parse(R"({"id": "lotes", "rotulo": "Lotes", "tipo": "lista_de_registros",
                               "campos": ["numero_do_lote", "qtd"], "rotulos": {"qtd": "Quantidade"}})");
        // Added to the parameters only. The proposal has no entry for it, hence no mark and a
        // single blank row to start with.
        docs().tipos[0].parametros.push_back(lotes);
        auto* dialog = start();
        reachForm(dialog);
        QWidget* fieldBlock = block(dialog, QStringLiteral("lotes"));
        QCOMPARE(tagOf(fieldBlock), QStringLiteral("-"));
        const QList<QWidget*> rows = rowsOf(fieldBlock);
        QCOMPARE(rows.size(), 1);
        // One row is also the smallest number, so it cannot be removed.
        QVERIFY(!button(rows.first(), QStringLiteral("removerItem"))->isEnabled());
        const QList<QLineEdit*> fields = rows.first()->findChildren<QLineEdit*>();
        // The name serves as the label with its underscores turned into blanks: numero_do_lote is
        // shown as "numero do lote".
        QCOMPARE(fields[0]->placeholderText(), QStringLiteral("numero do lote"));
        QCOMPARE(fields[1]->placeholderText(), QStringLiteral("Quantidade"));
        // Only blank rows: sent as an empty list.
        QWidget* confirmBox = nullptr;
        for (QWidget* box : dialog->findChildren<QWidget*>(QStringLiteral("confirmacao")))
            if (box->isVisibleTo(dialog)) (confirmBox = box)->findChild<QCheckBox*>()->click();
        // The loop stores the box it clicks, so this proves that there was one to confirm and that
        // the button was released by it.
        QVERIFY(confirmBox);
        button(dialog, QStringLiteral("gerarDocumento"))->click();
        QTRY_VERIFY(!lastJobBody().is_null());
        // The blank row does not become a record with empty cells; the key is sent all the same,
        // with an empty list.
        QCOMPARE(lastJobBody()["parametros"]["lotes"], Json::array());
    }

    void typingSurvivesRepublishes() {
        auto* dialog = start();
        reachForm(dialog);
        // Guarded, because the slot checks both that the field survives each new state and that it
        // is deleted on close.
        QPointer<QLineEdit> field = child<QLineEdit>(dialog, QStringLiteral("linha_objetivo"));
        field->setFocus();
        // Drops a selection that the focus may have brought, so the keys are added at the end and
        // do not replace the text.
        field->end(false);
        QTest::keyClicks(field, QStringLiteral(" Ja"));
        // A place in the middle shows whether the text was written again, because
        // QLineEdit::setText would move the cursor to the end.
        field->setCursorPosition(5);
        const QString typed = QStringLiteral("Padronizar a limpeza da linha de envase. Ja");
        QCOMPARE(field->text(), typed);
        QCOMPARE(state().digitado.value(QStringLiteral("objetivo")), json::fromQString(typed));
        // Other edits and controller changes re-publish the state.
        controller().anotar(QStringLiteral("norma"), json::fromQString(QStringLiteral("ISO 9001")));
        controller().dispensarAviso();
        QTest::keyClicks(child<QLineEdit>(dialog, QStringLiteral("linha_responsavel")), QString());
        // Compares the objects and not just the texts: a field built anew with the same text would
        // have lost cursor and focus.
        QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("linha_objetivo")), field.data());
        QCOMPARE(field->text(), typed);
        QCOMPARE(field->cursorPosition(), 5);
        QCOMPARE(QApplication::focusWidget(), field.data());
        // The norm's field was filled once and is not rewritten by the state.
        QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("linha_norma"))->text(), QString());
        // Reopening builds the fields again from what was typed.
        dialog->fechar();
        QTRY_VERIFY(closed());
        QTRY_VERIFY(!field);
        dialog = reopen();
        QCOMPARE(stepName(dialog), QStringLiteral("etapaFormulario"));
        QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("linha_objetivo"))->text(), typed);
        QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("linha_norma"))->text(), QStringLiteral("ISO 9001"));
        // Ticks do not survive a close.
        QVERIFY(dialog->estado().confirmados.isEmpty());
    }

    void aNewProposalReleasesTheOldFields() {
        auto* dialog = start();
        reachForm(dialog);
        QPointer<QLineEdit> objective = child<QLineEdit>(dialog, QStringLiteral("linha_objetivo"));
        // A cell of the list is watched too, because rows are kept apart from the single-line
        // fields.
        QPointer<QLineEdit> cell = rowsOf(block(dialog, QStringLiteral("materiais"))).first()->findChild<QLineEdit*>();
        QPointer<QWidget> oldBlock = block(dialog, QStringLiteral("objetivo"));
        child(block(dialog, QStringLiteral("objetivo")), QStringLiteral("confirmacao"))->findChild<QCheckBox*>()->click();
        QCOMPARE(dialog->estado().confirmados, QStringList{QStringLiteral("objetivo")});
        // An edit that must not outlive the old proposal; the last part expects the proposed text
        // again.
        objective->setText(QStringLiteral("Outro objetivo"));

        // "Trocar o projeto" goes back to the seed, filled with the proposal's.
        button(dialog, QStringLiteral("trocarOProjeto"))->click();
        QCOMPARE(stepName(dialog), QStringLiteral("etapaSemente"));
        QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("campoSemente"))->text(), QStringLiteral("Creme X"));
        child<QLineEdit>(dialog, QStringLiteral("campoSemente"))->setText(QStringLiteral("Creme Y"));
        button(dialog, QStringLiteral("proporOsCampos"))->click();
        // Fields, cells and ticks must be gone as soon as the new proposal is asked for, so none
        // of this is waited for. The block around them may be deleted later, hence the wait
        // further down.
        QVERIFY(!objective);
        QVERIFY(!cell);
        QVERIFY(dialog->estado().confirmados.isEmpty());
        QVERIFY(dialog->estado().controladores.isEmpty());
        QTRY_COMPARE(stepName(dialog), QStringLiteral("etapaFormulario"));
        QTRY_VERIFY(!oldBlock);
        QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("linha_produto"))->text(), QStringLiteral("Creme Y"));
        QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("linha_objetivo"))->text(),
                 QStringLiteral("Padronizar a limpeza da linha de envase."));
        // Exactly one block of this name: the old one does not stay behind beside the new one,
        // where findChild could return it.
        QCOMPARE(dialog->findChildren<QWidget*>(QStringLiteral("campo_objetivo")).size(), qsizetype(1));
        // Five single-line fields: product, objective, person responsible, norm and reviewer. The
        // list of materials is not counted here.
        QCOMPARE(dialog->estado().controladores.size(), qsizetype(5));
        QCOMPARE(rowsOf(block(dialog, QStringLiteral("materiais"))).size(), 2);
    }

    void clickOutsideCloses() {
        auto* dialog = start();
        // Taken from the dialog's own state, to show later that closing also releases the field of
        // the seed step.
        QPointer<QLineEdit> seed = dialog->estado().semente;
        QPointer<QuendraDocumentosModal> guard = dialog;
        QVERIFY(dialog->card()->geometry().width() <= QuendraDocumentosModal::maxWidth);
        // A press inside the card leaves it open.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->card()->geometry().center());
        QCoreApplication::processEvents();
        QVERIFY(!closed());
        // The window is 1000 wide and the card at most maxWidth and centred, so this corner lies
        // outside the card.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(8, 8));
        QTRY_VERIFY(closed());
        QTRY_VERIFY(!guard);
        QVERIFY(!seed);
        // The focus goes back to where it was.
        QCOMPARE(QApplication::focusWidget(), opener);
    }

    void cardKeepsToTheWindow_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("cardMax");
        QTest::newRow("large") << QSize(1400, 1000) << QSize(680, 720);
        // Both sides keep 40 pixels free: 600 - 80 = 520 and 500 - 80 = 420. In the large window
        // that would allow 1320 by 920, so the limits of 680 by 720 apply.
        QTest::newRow("small") << QSize(600, 500) << QSize(520, 420);
    }
    void cardKeepsToTheWindow() {
        QFETCH(QSize, window);
        QFETCH(QSize, cardMax);
        // The fetched value has the name of the member and hides it, hence this->. The size is set
        // before the dialog opens, which then fits its card to it.
        this->window->resize(window);
        auto* dialog = start();
        reachForm(dialog);  // the tallest step
        const QRect card = dialog->card()->geometry();
        QCOMPARE(card.width(), cardMax.width());
        QCOMPARE(card.height(), cardMax.height());
        // The position is checked against the whole window, so the card is centred in both
        // directions.
        QCOMPARE(card.center(), QRect(QPoint(), window).center());
    }

    void keyboardGoesThroughTheDialog() {
        auto* dialog = start();
        QAbstractButton* pop = card(dialog, kPopTitle);
        QAbstractButton* datasheetCard = card(dialog, QStringLiteral("Ficha Técnica de Produto"));
        QCOMPARE(QApplication::focusWidget(), pop);
        // Tab goes round the card: cards, footer, header, and back.
        const QList<QWidget*> order{datasheetCard, button(dialog, QStringLiteral("fecharCatalogo")), dialog->closeButton(), pop};
        for (QWidget* expected : order) {
            pressKey(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        // The same ring backwards: from the first card the focus goes to the close button in the
        // header, and the next Tab brings it back for Return.
        pressKey(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), dialog->closeButton());
        pressKey(Qt::Key_Tab);
        // Enter picks the type; the seed field has the focus.
        pressKey(Qt::Key_Return);
        QTRY_COMPARE(stepName(dialog), QStringLiteral("etapaSemente"));
        auto* seed = child<QLineEdit>(dialog, QStringLiteral("campoSemente"));
        QCOMPARE(QApplication::focusWidget(), seed);
        QTest::keyClicks(seed, QStringLiteral("Creme X"));
        pressKey(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button(dialog, QStringLiteral("trocarOTipo")));
        pressKey(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button(dialog, QStringLiteral("proporOsCampos")));
        pressKey(Qt::Key_Space);
        QTRY_COMPARE(stepName(dialog), QStringLiteral("etapaFormulario"));
        // Lays out the form, so that scrolling to a focused field works with real positions.
        dialog->grab();
        // The form: its first line, then in reading order.
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(dialog, QStringLiteral("linha_produto")));
        pressKey(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(dialog, QStringLiteral("linha_objetivo")));
        QWidget* objective = block(dialog, QStringLiteral("objetivo"));
        pressKey(Qt::Key_Tab);
        // Within a field the order is line, sources, confirmation, so the sources can be opened
        // before they are confirmed.
        QWidget* toggle = child(objective, QStringLiteral("fontesDoCampo"))->findChild<QuendraLabelledButton*>();
        QCOMPARE(QApplication::focusWidget(), toggle);
        pressKey(Qt::Key_Return);
        QTRY_VERIFY(child(objective, QStringLiteral("cabecalhoDaFonte"))->isVisibleTo(dialog));
        pressKey(Qt::Key_Tab);
        auto* check = child(objective, QStringLiteral("confirmacao"))->findChild<QCheckBox*>();
        QCOMPARE(QApplication::focusWidget(), check);
        pressKey(Qt::Key_Space);
        QVERIFY(check->isChecked());
        QCOMPARE(dialog->estado().confirmados, QStringList{QStringLiteral("objetivo")});
        // Return toggles the box just as Space did above, so it unticks it here and the focus
        // stays in place.
        pressKey(Qt::Key_Return);
        QTRY_VERIFY(!check->isChecked());
        pressKey(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(dialog, QStringLiteral("linha_responsavel")));
        // Back from the first stop of the body lands in the header.
        child<QLineEdit>(dialog, QStringLiteral("linha_produto"))->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), dialog->closeButton());
        pressKey(Qt::Key_Backtab);
        // "Gerar documento" waits for the confirmations, so the footer's last stop is the other one.
        QVERIFY(!button(dialog, QStringLiteral("gerarDocumento"))->isEnabled());
        QCOMPARE(QApplication::focusWidget(), button(dialog, QStringLiteral("trocarOProjeto")));
        // The last stop of the body is on show after Tab reached it.
        pressKey(Qt::Key_Backtab);
        QWidget* last = QApplication::focusWidget();
        QVERIFY(dialog->corpo()->widget()->isAncestorOf(last));
        // The last stop lies below the part that was in view, so the body must have scrolled to
        // it. Its rectangle is mapped to the viewport, where an overlap means that some of it
        // shows.
        QVERIFY(dialog->corpo()->viewport()->rect().intersects(
            QRect(last->mapTo(dialog->corpo()->viewport(), QPoint()), last->size())));
        // Esc closes from anywhere, and the focus goes back.
        pressKey(Qt::Key_Escape);
        QTRY_VERIFY(closed());
        QCOMPARE(QApplication::focusWidget(), opener);
    }

    // A focused button disabled while its work runs ("Baixar .docx" during
    // the download) leaves the focus on its own part of the step, where a key
    // does nothing, rather than on the dialog's close button; the focus comes
    // back to it once it is enabled, unless the user moved it meanwhile, and
    // Tab goes on from where the button stands.
    void disabledButtonKeepsTheFocusNearby_data() {
        QTest::addColumn<int>("meanwhile");  // a key pressed while it runs, or 0
        QTest::addColumn<QString>("focusAfter");
        QTest::newRow("nothing") << 0 << "Baixar .docx";
        QTest::newRow("Tab") << int(Qt::Key_Tab) << "close";
        QTest::newRow("Backtab") << int(Qt::Key_Backtab) << "Gerar outro";
    }
    void disabledButtonKeepsTheFocusNearby() {
        QFETCH(int, meanwhile);
        QFETCH(QString, focusAfter);
        // Short steps, so that the job finishes and its file becomes available soon.
        docs().jobStepTime = 20ms;
        auto* dialog = start();
        reachForm(dialog);
        for (QWidget* box : dialog->findChildren<QWidget*>(QStringLiteral("confirmacao")))
            if (box->isVisibleTo(dialog)) box->findChild<QCheckBox*>()->click();
        button(dialog, QStringLiteral("gerarDocumento"))->click();
        // Both conditions are needed: the outcome step alone does not say that there is a file to
        // download.
        QTRY_VERIFY_WITH_TIMEOUT(state().passo == PassoDoDocumento::desfecho && state().trabalho &&
                                     state().trabalho->artefatoDisponivel,
                                 8000);
        // Looks the buttons up by their label in the footer and skips hidden ones, which may
        // belong to another step.
        auto labelled = [&](const QString& rotulo) -> QuendraTextButton* {
            for (auto* b : dialog->rodape()->findChildren<QuendraTextButton*>())
                if (b->rotulo() == rotulo && b->isVisibleTo(dialog)) return b;
            return nullptr;
        };
        QuendraTextButton* baixar = labelled(QStringLiteral("Baixar .docx"));
        QVERIFY(baixar);
        QuendraTextButton* another = labelled(QStringLiteral("Gerar outro"));
        QVERIFY(another);
        DevScript slow;
        // Keeps the download running while the keys below are pressed.
        slow.delay = 400ms;
        slow.times = 1;
        f->server().script("GET", QStringLiteral("/quendra/api/documentos/") + *state().trabalhoId +
                                      QStringLiteral("/arquivo"),
                           slow);
        // Reached with Tab and not with setFocus, so that the focus counts as brought by the
        // keyboard and its ring is shown.
        QVERIFY(uichecks::tabTo(window.get(), baixar));
        pressKey(Qt::Key_Space);
        QVERIFY(!baixar->isEnabled());
        QWidget* holder = QApplication::focusWidget();
        // Disabling the button takes the focus from it. Something in the footer must hold it now,
        // and not the close button, where the next Space would close the dialog.
        QVERIFY(holder);
        QVERIFY(holder != dialog->closeButton());
        QVERIFY(dialog->rodape()->isAncestorOf(holder));
        pressKey(Qt::Key_Space);  // nothing there to press
        // The download still runs, so no file is saved yet. The single request counted below shows
        // that this Space did not start another.
        QVERIFY(!dialog->estado().arquivoSalvo);
        // Moves the focus by hand in the rows with a key. The button must then not take it back
        // when it is enabled again.
        if (meanwhile) pressKey(meanwhile);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->estado().arquivoSalvo.has_value(), 5000);
        QVERIFY(baixar->isEnabled());
        QVERIFY(!closed());
        QCOMPARE(f->server().requestsTo(QStringLiteral("/quendra/api/documentos/") + *state().trabalhoId +
                                        QStringLiteral("/arquivo"))
                     .size(),
                 1);
        // "close" is no label in the footer but stands for the header's button; the other two
        // names are looked up by label.
        QWidget* expected = focusAfter == "close" ? static_cast<QWidget*>(dialog->closeButton()) : labelled(focusAfter);
        QCOMPARE(QApplication::focusWidget(), expected);
        // The ring the keyboard brought shows on the footer's button again.
        if (qobject_cast<QuendraTextButton*>(expected)) {
            // The ring is checked on a picture, so pending layouts and paints have to be done
            // first. The rectangle is mapped to the window because the whole window was grabbed.
            settle();
            const QImage shot = window->grab().toImage();
            const QRect shape(expected->mapTo(window.get(), QPoint()), expected->size());
            QVERIFY(uichecks::ringShows(shot, shape, FocusRing::color(expected), true));
        }
    }

    void screenshotsInTheDarkTheme() {
        dark = true;
        painttest::useTheme(Brightness::Dark);
        DevScript slow;
        // Gives the waiting step time to be photographed before the form replaces it.
        slow.delay = 1200ms;
        slow.times = 1;
        f->server().script("POST", QStringLiteral("/quendra/api/documentos/propor"), slow);
        auto* dialog = start();
        shootBoth(QStringLiteral("docs-modal-catalogue"));
        card(dialog, kPopTitle)->click();
        shootBoth(QStringLiteral("docs-modal-seed"));
        child<QLineEdit>(dialog, QStringLiteral("campoSemente"))->setText(QStringLiteral("Creme X"));
        button(dialog, QStringLiteral("proporOsCampos"))->click();
        QCOMPARE(stepName(dialog), QStringLiteral("etapaEspera"));
        shootBoth(QStringLiteral("docs-modal-wait"));
        QTRY_COMPARE(stepName(dialog), QStringLiteral("etapaFormulario"));
        dialog->grab();
        // The sources are folded at first, so they are opened for the picture of the whole form.
        child(block(dialog, QStringLiteral("objetivo")), QStringLiteral("fontesDoCampo"))
            ->findChild<QuendraLabelledButton*>()
            ->click();
        shootBody(dialog);
        shootBoth(QStringLiteral("docs-modal-form-window"));
    }
};

QTEST_MAIN(TestQuendraDocumentosModal)
#include "tst_quendra_documentos_modal.moc"
