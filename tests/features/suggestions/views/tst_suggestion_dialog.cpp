/*
 * Opens the suggestion dialog in a shown window and works it with mouse and key events, checking
 * both what is displayed and what the fixture's server received. An answer travels from a form
 * field through buildSpec into the preview's canvas, and on the next press into the body of a
 * POST. Tests open the dialog directly with openReady, or through showSuggestionDialog when the
 * task it returns and the thanks on the window's snack bar matter. Scripts placed on the server
 * before an action decide the answer it gets. The fixture, the window and its snack bar are made
 * anew for each test, and the window must go before the fixture because the dialog refers to the
 * fixture's services.
 */
#include "app/services.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/keyboard_and_text_checks.h"
#include "design_system/molecules/snack_bar.h"
#include "features/suggestions/views/ef_parts.h"
#include "features/suggestions/views/ef_canvas.h"
#include "features/suggestions/views/suggestion_dialog.h"
#include "features/suggestions/data/ef_document.h"
#include "features/suggestions/state/suggestion_areas.h"
#include "features/suggestions/state/suggestions_notifier.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"
#include "widgets/paint_test_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <memory>

namespace {
const QString kList = QStringLiteral("/api/suggestions");
const QString kAreas = QStringLiteral("/api/suggestions/areas");

// Picks the setter by widget type, so callers need not know which answers are single-line. A null
// or other widget marks the test failed, but QFAIL returns from this helper only and the caller
// runs on. Setting text this way emits no textEdited; tests that need real typing use keyClicks.
void write(QWidget* field, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) line->setText(text);
    else if (auto* box = qobject_cast<QPlainTextEdit*>(field)) box->setPlainText(text);
    else QFAIL("not an answer field");
}

// Gives a null string for any other widget without failing, so a comparison with a non-empty
// expected text is what reports it.
QString read(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
    if (auto* box = qobject_cast<QPlainTextEdit*>(field)) return box->toPlainText();
    return {};
}
}  // namespace

// Holds what one test needs: init builds it, cleanup takes it down, and the helpers between open,
// fill and count. No test relies on what another left behind.
class TestSuggestionDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;
    // Declared after fx, so plain member destruction would also take the window and its dialogs
    // first.
    std::unique_ptr<QWidget> window;
    // Raw pointer to the snack bar that init builds on the window. It must not be used once
    // cleanup has reset the window.
    SnackBar* windowSnack = nullptr;

    DevServer& server() { return fx->server(); }
    // Gathers the dialog's dependencies anew on each call. The requester is a literal, which the
    // preview is later expected to show as its second tag.
    SuggestionDialogDeps deps() {
        SuggestionDialogDeps d;
        Services& services = fx->services();
        // The lambda outlives this function. Its capture stays valid because `services` is itself
        // a reference, so it is bound to the Services object, which lives as long as fx.
        d.suggestions = [&services]() -> SuggestionsNotifier& { return services.suggestions(); };
        d.areas = &services.suggestionAreas();
        d.requester = QStringLiteral("Carolina Menezes");
        d.resultSnack = windowSnack;
        // Taken when the dialog is opened, so it stands for whoever is signed in at that moment;
        // noSendAfterAChangeOfPerson changes the person afterwards.
        d.session = SessionMark(&services.authController());
        return d;
    }
    // The QPointer turns null once the dialog is deleted, so a test can wait for `!d`, or check it
    // before touching a dialog that may have closed.
    QPointer<SuggestionDialog> open() {
        auto* dialog = new SuggestionDialog(window.get(), deps());
        dialog->open();
        return dialog;
    }
    // With the area list answered (an empty one unless scripted).
    QPointer<SuggestionDialog> openReady() {
        QPointer<SuggestionDialog> dialog = open();
        // Opening the dialog starts the area request, and its answer may swap the text field for a
        // drop-down. Waiting here keeps that swap from happening in the middle of a test. On a
        // timeout the result is null, which callers check with QVERIFY.
        if (!QTest::qWaitFor([&] { return !fx->services().suggestionAreas().isLoading(); })) return nullptr;
        return dialog;
    }
    // Answers all that an improvement must have, and leaves "beneficio" empty on purpose: the
    // preview test looks for its placeholder. The spaces around "Financeiro" are deliberate too,
    // as the tests expect the trimmed word in the spec and on the wire.
    void fillMelhoria(SuggestionDialog* d) {
        write(d->field(u"titulo"_qs), u"Fechamento"_qs);
        write(d->field(u"area"_qs), u"  Financeiro "_qs);
        write(d->field(u"situacao"_qs), u"Manual"_qs);
        write(d->field(u"proposta"_qs), u"Automático"_qs);
        write(d->field(u"baseline_valor"_qs), u"2 horas"_qs);
    }
    int posts() const {
        int n = 0;
        // The list's GET goes to the same path, so the method has to be checked. Each comparison
        // adds 1 or 0.
        for (const DevRequest& r : fx->server().requestsTo(kList)) n += r.method == "POST";
        return n;
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
        QVERIFY(fx->signIn());
        // Free text unless a test gives areas.
        server().script("GET", kAreas, DevScript::answer(200, R"({"areas":[]})"));
        window = std::make_unique<QWidget>();
        window->resize(1000, 820);
        windowSnack = new SnackBar(window.get());
        window->show();
        // A widget has keyboard focus only in the active window, so the hasFocus checks and key
        // presses depend on this wait.
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup() {
        // The order matters. The window goes first, taking any dialog still open with it; then
        // objects waiting in deleteLater are destroyed while the services still exist; only then
        // does the fixture go.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fx.reset();
        // The theme outlasts the window, so a dark screenshot run would otherwise colour the next
        // test.
        painttest::useTheme(Brightness::Light);
    }

    void opensOnTheFormOfAnImprovement() {
        QPointer<SuggestionDialog> d = openReady();
        QVERIFY(d);
        // The dialog itself covers the whole window; the size limits apply to the card inside it.
        QCOMPARE(d->geometry(), window->rect());
        QVERIFY(d->card()->width() <= SuggestionDialog::maxWidth);
        QVERIFY(d->card()->height() <= SuggestionDialog::maxHeight);
        QCOMPARE(d->title()->text(), u"Sugerir uma melhoria"_qs);
        QCOMPARE(d->step(), SuggestionDialog::Step::form);
        QCOMPARE(d->baselineTipo(), u"tempo"_qs);
        QCOMPARE(d->baselinePeriodo(), u"por dia"_qs);
        QVERIFY(d->categoryChip(SuggestionCategory::melhoria)->hasFocus());
        QCOMPARE(d->primaryButton()->text(), u"Visualizar EF"_qs);
        QCOMPARE(d->secondaryButton()->text(), u"Cancelar"_qs);
        for (QLabel* label : d->findChildren<QLabel*>())
            if (label->isVisible()) QVERIFY2(uichecks::showsLiterally(label), qPrintable(label->text()));
        // One open dialog counts as one watcher. After dismiss the count is read with no event
        // loop turn between, so the watch must end inside dismiss itself, not when the dialog is
        // deleted later.
        QCOMPARE(fx->services().suggestionAreas().watchers(), 1);
        d->dismiss();
        QCOMPARE(fx->services().suggestionAreas().watchers(), 0);  // the areas go with it
    }

    // The checks in their order, the first that fails speaking alone.
    void validationOrder_data() {
        QTest::addColumn<bool>("bot");
        QTest::addColumn<QStringList>("filled");  // keys given an answer; "area" the free text
        QTest::addColumn<QString>("expected");    // empty: the preview opens
        const QStringList melhoria{u"titulo"_qs, u"situacao"_qs, u"proposta"_qs};
        const QStringList bot{u"nome"_qs, u"problema"_qs, u"funcoes"_qs};
        // Nothing at all is filled in here, so both checks would fail; expecting the area message
        // fixes which one comes first.
        QTest::newRow("empty improvement: the area first") << false << QStringList{} << SuggestionDialog::kAreaMissing;
        QTest::newRow("improvement, all but the area") << false << melhoria << SuggestionDialog::kAreaMissing;
        QTest::newRow("improvement, area only") << false << QStringList{u"area"_qs} << SuggestionDialog::kImprovementIncomplete;
        QTest::newRow("improvement, no proposal")
            << false << QStringList{u"area"_qs, u"titulo"_qs, u"situacao"_qs} << SuggestionDialog::kImprovementIncomplete;
        // The "blank:" prefix tells the test to write only white space into that field, which must
        // count as no answer.
        QTest::newRow("improvement, blank title") << false << QStringList{u"area"_qs, u"situacao"_qs, u"proposta"_qs, u"blank:titulo"_qs}
                                                  << SuggestionDialog::kImprovementIncomplete;
        QTest::newRow("improvement, complete") << false << melhoria + QStringList{u"area"_qs} << QString();
        QTest::newRow("empty assistant: the area first") << true << QStringList{} << SuggestionDialog::kAreaMissing;
        QTest::newRow("assistant, no functions") << true << QStringList{u"area"_qs, u"nome"_qs, u"problema"_qs}
                                                 << SuggestionDialog::kBotIncomplete;
        QTest::newRow("assistant, complete") << true << bot + QStringList{u"area"_qs} << QString();
        // Complete answers on the improvement's form must not satisfy the assistant's check,
        // though the area is shared by both.
        QTest::newRow("assistant with the improvement's answers") << true << melhoria + QStringList{u"area"_qs}
                                                                  << SuggestionDialog::kBotIncomplete;
    }
    void validationOrder() {
        QFETCH(bool, bot);
        QFETCH(QStringList, filled);
        QFETCH(QString, expected);
        QPointer<SuggestionDialog> d = openReady();
        QVERIFY(d);
        // Answers of the improvement's form go in before any switch.
        for (const QString& key : filled) {
            // mid(6) cuts off the six characters of "blank:", so "blank:titulo" writes to
            // "titulo".
            if (key == u"area"_qs) write(d->field(key), u"Financeiro"_qs);
            else if (key.startsWith(u"blank:"_qs)) write(d->field(key.mid(6)), u"   \n "_qs);
            else if (QStringList{u"titulo"_qs, u"situacao"_qs, u"proposta"_qs}.contains(key)) write(d->field(key), u"x"_qs);
        }
        if (bot) QTest::mouseClick(d->categoryChip(SuggestionCategory::bot), Qt::LeftButton);
        // The assistant's own answers follow once its form is showing. In rows for an improvement
        // none of these keys occur, and the loop does nothing.
        for (const QString& key : filled)
            if (QStringList{u"nome"_qs, u"problema"_qs, u"funcoes"_qs}.contains(key)) write(d->field(key), u"y"_qs);
        QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
        if (expected.isEmpty()) {
            QCOMPARE(d->step(), SuggestionDialog::Step::preview);
            // The spec exists only after the checks pass; the other branch expects it to be still
            // unset.
            QVERIFY(d->spec().has_value());
            QVERIFY(!d->snackBar()->isVisible());
        } else {
            QCOMPARE(d->step(), SuggestionDialog::Step::form);
            QVERIFY(!d->spec().has_value());
            QVERIFY(d->snackBar()->isVisible());
            QCOMPARE(d->snackBar()->text(), expected);
            // A missing answer is told in the neutral look; the error look is kept for a send that
            // failed.
            QCOMPARE(d->snackBar()->look(), SnackLook::Neutral);
        }
    }

    // The "spec" member on the wire: every key, in order, trimmed, the other kind's answers left out.
    void specOfEachKind() {
        QPointer<SuggestionDialog> d = openReady();
        QVERIFY(d);
        fillMelhoria(d);
        // Two spaces must come out as an empty string, with the key still present.
        write(d->field(u"beneficio"_qs), u"  "_qs);
        QTest::mouseClick(d->categoryChip(SuggestionCategory::bot), Qt::LeftButton);
        write(d->field(u"nome"_qs), u"FinBot"_qs);
        // Comparing the whole dump also fixes the order of the keys. Area and baseline were filled
        // in on the improvement's form and appear here too, since both kinds share those fields,
        // while "titulo" must not.
        QCOMPARE(json::dump(d->buildSpec()),
                 QByteArray(R"({"nome":"FinBot","area":"Financeiro","problema":"","funcoes":"","exemplos":"","fontes":"","integracoes":"","usuarios":"","beneficio":"","baseline_tipo":"tempo","baseline_valor":"2 horas","baseline_periodo":"por dia"})"));
        QTest::mouseClick(d->categoryChip(SuggestionCategory::melhoria), Qt::LeftButton);
        QCOMPARE(json::dump(d->buildSpec()),
                 QByteArray(R"({"titulo":"Fechamento","area":"Financeiro","situacao":"Manual","proposta":"Automático","beneficio":"","baseline_tipo":"tempo","baseline_valor":"2 horas","baseline_periodo":"por dia"})"));
        // Switching kinds kept both forms.
        QCOMPARE(read(d->field(u"titulo"_qs)), u"Fechamento"_qs);
        QTest::mouseClick(d->categoryChip(SuggestionCategory::bot), Qt::LeftButton);
        QCOMPARE(read(d->field(u"nome"_qs)), u"FinBot"_qs);
        QCOMPARE(d->title()->text(), u"Sugerir um novo assistente"_qs);
    }

    // "custo" hides the period, and the "spec" member still carries the last period chosen.
    void costHidesThePeriod() {
        QPointer<SuggestionDialog> d = openReady();
        QVERIFY(d);
        QVERIFY(d->periodList()->isVisible());
        d->periodList()->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the test emits it by hand to stand for that choice.
        Q_EMIT d->periodList()->activated(1);
        QCOMPARE(d->baselinePeriodo(), u"por semana"_qs);
        QTest::mouseClick(d->metricChip(u"custo"_qs), Qt::LeftButton);
        QCOMPARE(d->baselineTipo(), u"custo"_qs);
        QVERIFY(!d->periodList()->isVisible());
        QCOMPARE(static_cast<QLineEdit*>(d->field(u"baseline_valor"_qs))->placeholderText(),
                 u"Quanto custa hoje? (ex: R$ 500)"_qs);
        QCOMPARE(lenient::textForm(d->buildSpec(), "baseline_periodo"), u"por semana"_qs);
        // Leaving "custo" for another metric must bring the period back.
        QTest::mouseClick(d->metricChip(u"chamados"_qs), Qt::LeftButton);
        QVERIFY(d->periodList()->isVisible());
    }

    // Typed before the list arrives, the text stays the area until an entry is chosen.
    void areaListArrivesWhileTyping() {
        // Removes the empty area list that init scripted, so that the held answer below is the one
        // served.
        server().clearScripts();
        DevScript held = DevScript::answer(200, R"({"areas":["Financeiro","Jurídico"]})");
        held.delay = std::chrono::milliseconds(300);
        server().script("GET", kAreas, held);
        // Uses open, not openReady: the first checks need the time before the areas arrive, which
        // the 300 ms delay provides.
        QPointer<SuggestionDialog> d = open();
        QVERIFY(d->field(u"area"_qs)->isVisible());
        QVERIFY(!d->areaList()->isVisible());
        d->field(u"area"_qs)->setFocus();
        QTest::keyClicks(d->field(u"area"_qs), u"RH"_qs);
        QTRY_VERIFY(d->areaList()->isVisible());
        QVERIFY(!d->field(u"area"_qs)->isVisible());
        QCOMPARE(d->areaList()->count(), 2);
        // "RH" is not among the two areas, so nothing is selected, and areaValue falls back to the
        // typed text instead of taking the first entry.
        QCOMPARE(d->areaList()->currentIndex(), -1);
        QCOMPARE(d->areaValue(), u"RH"_qs);
        QVERIFY(d->areaList()->hasFocus());  // the focus followed the field
        d->areaList()->setCurrentIndex(1);
        Q_EMIT d->areaList()->activated(1);
        QCOMPARE(d->areaValue(), u"Jurídico"_qs);  // a chosen area wins over the text
    }

    // Back to the form and on again: the "spec" member is built anew from the answers.
    void backAndPreviewRebuildTheSpec() {
        QPointer<SuggestionDialog> d = openReady();
        QVERIFY(d);
        fillMelhoria(d);
        QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
        QCOMPARE(d->step(), SuggestionDialog::Step::preview);
        QCOMPARE(d->title()->text(), u"Revise a EF antes de enviar"_qs);
        QCOMPARE(d->secondaryButton()->text(), u"Voltar e editar"_qs);
        QCOMPARE(d->primaryButton()->text(), u"Enviar EF"_qs);
        QVERIFY(d->canvas());
        QCOMPARE(d->canvas()->tags(), (QStringList{u"Financeiro"_qs, u"Carolina Menezes"_qs}));
        QCOMPARE(d->canvas()->values().size(), 6);
        // "beneficio" is the one answer fillMelhoria leaves out. The preview shows a placeholder
        // in its place rather than dropping the entry, which keeps the count at six.
        QCOMPARE(d->canvas()->values()[4]->text(), u"(não informado)"_qs);
        QTest::mouseClick(d->secondaryButton(), Qt::LeftButton);
        QCOMPARE(d->step(), SuggestionDialog::Step::form);
        QCOMPARE(read(d->field(u"titulo"_qs)), u"Fechamento"_qs);
        write(d->field(u"titulo"_qs), u"Fechamento mensal"_qs);
        QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
        // The title was changed after the first preview, so a spec kept from that time would still
        // say "Fechamento". Both the spec and the canvas must show the new one.
        QCOMPARE(lenient::textForm(*d->spec(), "titulo"), u"Fechamento mensal"_qs);
        QCOMPARE(d->canvas()->values().first()->text(), u"Fechamento mensal"_qs);
    }

    // Sent: the document and its "spec" member on the wire, the dialog closed, the thanks in green.
    void sendsAndThanks() {
        // The dialog already exists when this call returns, which is why findChild can look for it
        // at once. The task itself ends later, and runTask waits for it below.
        QCoro::Task<void> shown = showSuggestionDialog(window.get(), deps());
        QPointer<SuggestionDialog> d = window->findChild<SuggestionDialog*>();
        QVERIFY(d);
        QTRY_VERIFY(!fx->services().suggestionAreas().isLoading());
        fillMelhoria(d);
        // The same button does two jobs: the first press opens the preview, the second sends.
        QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
        QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
        // Read straight after the press, before the event loop can deliver an answer. Both buttons
        // are off during the send, so a second press cannot post the EF twice.
        QVERIFY(d->isSending());
        QVERIFY(!d->primaryButton()->isEnabled());
        QVERIFY(d->primaryButton()->isBusy());
        QVERIFY(!d->secondaryButton()->isEnabled());
        runTask(std::move(shown));
        QTRY_VERIFY(!d);
        QCOMPARE(posts(), 1);
        Json body;
        for (const DevRequest& r : server().requestsTo(kList))
            if (r.method == "POST") body = r.json().value_or(Json());
        // The message must be exactly the document composed from the spec in the same body, so the
        // text and the structured answers cannot drift apart.
        QCOMPARE(lenient::textForm(body, "message"),
                 ef_document::composeEf(SuggestionCategory::melhoria, lenient::member(body, "spec")));
        QCOMPARE(lenient::textForm(body, "category"), u"melhoria"_qs);
        QCOMPARE(lenient::textForm(body, "target_company"), u"Financeiro"_qs);
        QCOMPARE(windowSnack->text(), SuggestionDialog::kImprovementSent);
        QCOMPARE(windowSnack->look(), SnackLook::Success);
        QVERIFY(windowSnack->isVisible());
        // The white check-circle before the thanks, as drawn.
        QCOMPARE(windowSnack->sign(), std::optional<ChatIcons::Glyph>(ChatIcons::Glyph::CheckCircle));
        // Counts white pixels where the sign belongs, because sign() alone would not prove that it
        // was painted.
        QVERIFY(painttest::whitePixels(windowSnack, windowSnack->signRect()) > 60);
        // The server starts with eight EFs, so nine means the new one was stored and the list
        // reloaded.
        QTRY_COMPARE(fx->services().suggestions().state().suggestions.size(), 9);
    }

    // A failed send keeps every answer on the preview, and a second press sends.
    void failedSendKeepsTheAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        // A 404 has a message of its own; a 500 gets the general one.
        QTest::newRow("404") << 404 << SuggestionDialog::kServerOutdated;
        QTest::newRow("500") << 500 << SuggestionDialog::kSendFailed;
    }
    void failedSendKeepsTheAnswers() {
        QFETCH(int, status);
        QFETCH(QString, expected);
        QPointer<SuggestionDialog> d = openReady();
        QVERIFY(d);
        QTest::mouseClick(d->categoryChip(SuggestionCategory::bot), Qt::LeftButton);
        write(d->field(u"nome"_qs), u"FinBot"_qs);
        write(d->field(u"area"_qs), u"Financeiro"_qs);
        write(d->field(u"problema"_qs), u"Dúvidas"_qs);
        write(d->field(u"funcoes"_qs), u"Responder"_qs);
        QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
        DevScript refused = DevScript::answer(status, "{}");
        // The refusal is used up by the first press, so the second reaches the server's normal
        // answer without any script being cleared.
        refused.times = 1;
        server().script("POST", kList, refused);
        QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
        QTRY_VERIFY(!d->isSending());
        QCOMPARE(d->snackBar()->text(), expected);
        QCOMPARE(d->snackBar()->look(), SnackLook::Error);
        QVERIFY(!d->snackBar()->sign());
        QCOMPARE(d->step(), SuggestionDialog::Step::preview);
        QVERIFY(d->primaryButton()->isEnabled());
        QCOMPARE(read(d->field(u"nome"_qs)), u"FinBot"_qs);
        QCOMPARE(read(d->field(u"funcoes"_qs)), u"Responder"_qs);
        QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
        // The dialog may be deleted by now, so the null test has to come before isClosed.
        QTRY_VERIFY(!d || d->isClosed());
        // The refused request counts as well: one refused and one accepted.
        QCOMPARE(posts(), 2);
    }

    // A sign-out closes the dialog, and another person's session sends
    // nothing of the answers the first one typed.
    void noSendAfterAChangeOfPerson() {
        QPointer<SuggestionDialog> d = openReady();
        QVERIFY(d);
        fillMelhoria(d);
        QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
        QCOMPARE(d->step(), SuggestionDialog::Step::preview);
        runTask(fx->auth().signOut());
        QVERIFY(fx->signIn(u"thiago.albuquerque@grupodornell.com.br"_qs));
        // Presses send only if the dialog outlived the change of person, so the test tries to send
        // whenever that is still possible.
        if (d && !d->isClosed()) QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
        // Leaves time for a late POST to show up, as a count of zero read at once would prove
        // little.
        QTest::qWait(100);
        QVERIFY(!d || d->isClosed());
        QCOMPARE(posts(), 0);
    }

    // Escape during a slow send: closed at once with no word; the EF still goes and the list reloads.
    void escapeDuringASlowSend() {
        QCoro::Task<void> shown = showSuggestionDialog(window.get(), deps());
        QPointer<SuggestionDialog> d = window->findChild<SuggestionDialog*>();
        QTRY_VERIFY(!fx->services().suggestionAreas().isLoading());
        fillMelhoria(d);
        QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
        // Only the delay is set, so the EF is still accepted, half a second later; the list
        // reaching nine confirms it.
        DevScript slow;
        slow.delay = std::chrono::milliseconds(500);
        slow.times = 1;
        server().script("POST", kList, slow);
        QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
        QVERIFY(d->isSending());
        // Disabling the button that had the focus can leave no widget focused, so the key then
        // goes to the dialog itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d.data(), Qt::Key_Escape);
        QVERIFY(d->isClosed());
        runTask(std::move(shown));
        QTRY_VERIFY(!d);
        // The request must outlive the dialog: the dialog is already deleted here, yet the post
        // still counts and the list still grows from eight to nine.
        QTRY_COMPARE(posts(), 1);
        QTRY_COMPARE(fx->services().suggestions().state().suggestions.size(), 9);
        // Gives a late thanks the chance to appear before its absence is checked.
        QTest::qWait(50);
        QVERIFY(!windowSnack->isVisible());
    }

    // Every chip, field, drop-down and button by Tab, pressed by Space or Enter; Escape closes.
    void keyboard() {
        server().clearScripts();
        // One area is enough to show the drop-down, so the Tab order includes it instead of the
        // text field.
        server().script("GET", kAreas, DevScript::answer(200, R"({"areas":["Financeiro"]})"));
        QPointer<SuggestionDialog> d = openReady();
        QVERIFY(d);
        QVERIFY(uichecks::tabTo(d, d->categoryChip(SuggestionCategory::bot)));
        QVERIFY(uichecks::ringDrawn(d->categoryChip(SuggestionCategory::bot)));
        QTest::keyClick(d->categoryChip(SuggestionCategory::bot), Qt::Key_Space);
        QCOMPARE(d->category(), SuggestionCategory::bot);
        // One step back must land on the improvement's chip, its neighbour; the Tab after it
        // returns the focus.
        QTest::keyClick(d->categoryChip(SuggestionCategory::bot), Qt::Key_Backtab);
        QVERIFY(uichecks::ringDrawn(d->categoryChip(SuggestionCategory::melhoria)));
        QTest::keyClick(d->categoryChip(SuggestionCategory::melhoria), Qt::Key_Tab);
        QVERIFY(uichecks::tabTo(d, d->field(u"nome"_qs)));
        QVERIFY(uichecks::ringDrawn(d->field(u"nome"_qs)->parentWidget()));  // the field's frame draws it
        QTest::keyClicks(d->field(u"nome"_qs), u"FinBot"_qs);
        QTest::keyClick(d->field(u"nome"_qs), Qt::Key_Tab);
        QVERIFY(d->areaList()->hasFocus());
        QVERIFY(uichecks::ringDrawn(d->areaList()));
        // Nothing is selected yet, so one Down takes the first entry. Unlike setCurrentIndex, the
        // key press counts as a user's choice and needs no activated emitted by hand.
        QTest::keyClick(d->areaList(), Qt::Key_Down);
        QCOMPARE(d->areaValue(), u"Financeiro"_qs);
        // The order of these keys is the expected Tab order, with exactly one Tab for each. A text
        // box that kept the Tab as a character would fail here. The typed "z" also fills the
        // required answers, which the preview needs further down.
        for (const char* key : {"problema", "funcoes", "exemplos", "fontes", "integracoes", "usuarios", "beneficio"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(d->field(QLatin1String(key))->hasFocus(), key);
            QVERIFY2(uichecks::ringDrawn(d->field(QLatin1String(key))->parentWidget()), key);
            QTest::keyClicks(d->field(QLatin1String(key)), u"z"_qs);
        }
        for (const QString& kind : {u"tempo"_qs, u"custo"_qs, u"chamados"_qs, u"outro"_qs}) {
            QVERIFY2(uichecks::tabTo(d, d->metricChip(kind)), qPrintable(kind));
            QVERIFY2(uichecks::ringDrawn(d->metricChip(kind)), qPrintable(kind));
        }
        // Return is the main key and Enter, used further down, the one on the keypad; Qt reports
        // them separately, so both are tried.
        QTest::keyClick(d->metricChip(u"outro"_qs), Qt::Key_Return);
        QTRY_COMPARE(d->baselineTipo(), u"outro"_qs);
        QVERIFY(uichecks::tabTo(d, d->field(u"baseline_valor"_qs)));
        QVERIFY(uichecks::ringDrawn(d->field(u"baseline_valor"_qs)->parentWidget()));
        QVERIFY(uichecks::tabTo(d, d->periodList()));
        QVERIFY(uichecks::ringDrawn(d->periodList()));
        QVERIFY(uichecks::tabTo(d, d->secondaryButton()));
        QVERIFY(uichecks::ringDrawn(d->secondaryButton()));
        QVERIFY(uichecks::tabTo(d, d->primaryButton()));
        QVERIFY(uichecks::ringDrawn(d->primaryButton()));
        QTest::keyClick(d->primaryButton(), Qt::Key_Enter);
        QTRY_COMPARE(d->step(), SuggestionDialog::Step::preview);
        QVERIFY(uichecks::tabTo(d, d->secondaryButton()));
        QVERIFY(uichecks::ringDrawn(d->secondaryButton()));
        QTest::keyClick(d->secondaryButton(), Qt::Key_Space);
        QCOMPARE(d->step(), SuggestionDialog::Step::form);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d.data(), Qt::Key_Escape);
        QVERIFY(d->isClosed());
    }

    void screenshots_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    // Walks the dialog through its states and pictures each in both themes. The first half uses
    // the free text area and ends with a sent EF; the second opens a new dialog with a drop-down.
    void screenshots() {
        QFETCH(Brightness, brightness);
        auto shoot = [this](const QString& name) {
            QCoreApplication::processEvents();  // laid out as it shows
            // Pictures the window, not the dialog, so the thanks on the window's snack bar can be
            // seen after the dialog has closed.
            painttest::shoot(window.get(), name);
        };
        painttest::useTheme(brightness);
        const QString theme = QLatin1String(painttest::themeName(brightness));
        // Opened as the home screen opens it, so the thanks show once it is sent.
        QCoro::Task<void> shown = showSuggestionDialog(window.get(), deps());
        QPointer<SuggestionDialog> d = window->findChild<SuggestionDialog*>();
        QVERIFY(d);
        QTRY_VERIFY(!fx->services().suggestionAreas().isLoading());
        QTest::mouseClick(d->categoryChip(SuggestionCategory::bot), Qt::LeftButton);
        shoot(u"ef-bot-text-area-"_qs + theme);
        QTest::mouseClick(d->categoryChip(SuggestionCategory::melhoria), Qt::LeftButton);
        fillMelhoria(d);
        shoot(u"ef-melhoria-text-area-"_qs + theme);
        QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
        shoot(u"ef-preview-"_qs + theme);
        DevScript slow;
        // The 400 ms hold leaves time to picture the sending state, and the single 500 then gives
        // the failed one. The next press finds the script used up and goes through.
        slow.delay = std::chrono::milliseconds(400);
        slow.status = 500;
        slow.times = 1;
        server().script("POST", kList, slow);
        QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
        shoot(u"ef-sending-"_qs + theme);
        QTRY_VERIFY(!d->isSending());
        shoot(u"ef-send-failed-"_qs + theme);
        QTest::mouseClick(d->primaryButton(), Qt::LeftButton);  // sent this time
        runTask(std::move(shown));
        QTRY_VERIFY(!d || d->isClosed());
        QTRY_VERIFY(windowSnack->isVisible());
        QCOMPARE(windowSnack->look(), SnackLook::Success);
        shoot(u"ef-sent-"_qs + theme);
        // Destroys the first dialog now, so only the second is in the window from here on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        server().clearScripts();
        server().script("GET", kAreas, DevScript::answer(200, R"({"areas":["Financeiro","Jurídico"]})"));
        // The areas are fetched again, with the new script, because the provider dropped its list
        // when the first dialog stopped watching.
        d = openReady();
        QVERIFY(d);
        QTest::mouseClick(d->categoryChip(SuggestionCategory::bot), Qt::LeftButton);
        QTest::mouseClick(d->metricChip(u"custo"_qs), Qt::LeftButton);
        shoot(u"ef-bot-drop-down-custo-"_qs + theme);
        QTest::mouseClick(d->metricChip(u"chamados"_qs), Qt::LeftButton);
        // A scroll bar limits the value to its maximum, so 10000 simply means the bottom, where
        // the baseline is.
        d->findChild<QScrollArea*>()->verticalScrollBar()->setValue(10000);
        shoot(u"ef-bot-baseline-chamados-"_qs + theme);
        QTest::mouseClick(d->metricChip(u"outro"_qs), Qt::LeftButton);
        shoot(u"ef-bot-baseline-outro-"_qs + theme);
        d->findChild<QScrollArea*>()->verticalScrollBar()->setValue(0);
        QTest::mouseClick(d->categoryChip(SuggestionCategory::melhoria), Qt::LeftButton);
        shoot(u"ef-melhoria-drop-down-"_qs + theme);
        QTest::mouseClick(d->categoryChip(SuggestionCategory::bot), Qt::LeftButton);
        // Nothing was filled in on this dialog, so the press stays on the form and shows the
        // message of the failed check.
        QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
        shoot(u"ef-check-failed-"_qs + theme);
        d->dismiss();
    }
};

// The moc include after this is needed because the Q_OBJECT class is defined in a .cpp; without it
// the class has no meta-object code and does not link.
QTEST_MAIN(TestSuggestionDialog)
#include "tst_suggestion_dialog.moc"
