// An EF written from the home screen of the root view as the program builds
// it, against the stand-in: "Nova EF", both kinds, the preview and the send;
// and the approvals badge counting the EFs that wait for managers.
#include "../widgets/paint_test_helpers.h"
#include "app/router.h"
#include "app/services.h"
#include "app/startup.h"
#include "app/tessuro_app.h"
#include "core/auth/auth_controller.h"
#include "design_system/molecules/dornell_sidebar_item.h"
#include "design_system/molecules/dornell_sidebar_section.h"
#include "design_system/molecules/snack_bar.h"
#include "features/suggestions/screen/approvals_screen.h"
#include "features/suggestions/screen/suggestion_detail_dialog.h"
#include "features/suggestions/screen/suggestions_screen.h"
#include "features/hub/views/home_sidebar.h"
#include "features/hub/screen/hub_screen.h"
#include "features/suggestions/views/ef_parts.h"
#include "features/suggestions/views/suggestion_dialog.h"
#include "features/suggestions/views/recarregar_efs_ao_abrir.h"
#include "features/suggestions/state/suggestions_notifier.h"
#include "design_system/molecules/chat_button.h"
#include "widgets/confirm_dialog.h"
#include "support/async_test.h"
#include "support/root_view_window.h"
#include "support/signed_in_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QtTest>

namespace {
// The list is read and a new EF is sent on this same path, so the tests tell the two apart by the
// method.
const QString kList = QStringLiteral("/api/suggestions");
const QString kRafael = QStringLiteral("rafael.tavares@grupodornell.com.br");   // approvals
const QString kBeatriz = QStringLiteral("beatriz.fonseca@grupodornell.com.br");  // no right

// Fails on a null or hidden widget before sending the click. A failed step therefore shows up here
// and not as a crash.
void click(QWidget* widget) {
    QVERIFY(widget);
    QVERIFY(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Focus is set first, so the field is in the state a user's typing would find. The texts given to
// it are plain ASCII, which keyClicks() handles.
void type(QWidget* field, const QString& text) {
    field->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(field, text);
}
}  // namespace

// Each test starts signed out in a new window over a new server. The tests then steer by clicks or
// routes, and compare what the screens show with the dev server's records, which some of them also
// change directly to stage a case.
class TestJourneySuggestions : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;
    // Declared after env and so destroyed before it, as its pages use the services that env owns.
    std::unique_ptr<QMainWindow> window;
    TessuroApp* root = nullptr;

    RouterView* view() const { return root->routerView(); }
    HubScreen* hub() const { return qobject_cast<HubScreen*>(view()->currentPage()); }
    // Waits up to the default 5 seconds until the home page is current, no transition is running
    // and it shows the hub itself. During a transition a click could land on a moving page.
    bool onHub() const {
        return QTest::qWaitFor([this] { return hub() && !view()->isAnimating() && hub()->shows() == HubScreen::Shows::Hub; });
    }
    // Looked up at each call, since a sent EF closes its dialog and the next one opens another.
    // Null when there is none.
    SuggestionDialog* dialog() const { return window->findChild<SuggestionDialog*>(); }

private Q_SLOTS:
    void init() {
        env = std::make_unique<SignedInFixture>();
        QVERIFY(env->ready());
        window = openRootView(
            *env, root, [this](TessuroApp& app) { installSuggestionPages(app.router(), env->services()); },
            QSize(1280, 860));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(pastSilentStart(*env));
    }
    void cleanup() {
        // Widgets put off with deleteLater() would otherwise outlive the window and be deleted
        // after their services. Flushing those deletions between the two resets keeps the order
        // right.
        window.reset();
        root = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        env.reset();
    }

    void writeAndSendBothKinds() {
        QVERIFY(env->signIn(kBeatriz));
        QVERIFY(onHub());
        // Nobody counts approvals for her: the list is not even read.
        QVERIFY(!hub()->sidebar()->item(u"Aprovar EFs"_qs));
        QVERIFY(env->server().requestsTo(kList).isEmpty());

        click(hub()->sidebar()->item(u"Nova EF"_qs));
        QTRY_VERIFY(dialog() && dialog()->isVisible());
        QTRY_VERIFY(dialog()->areaList()->isVisible());  // the stand-in names its areas
        type(dialog()->field(u"titulo"_qs), u"Fechamento de horas"_qs);
        dialog()->areaList()->setFocus();
        // From no selection, one step down picks the first area. The request checked below must
        // carry it as its target company.
        QTest::keyClick(dialog()->areaList(), Qt::Key_Down);
        type(dialog()->field(u"situacao"_qs), u"Planilha manual"_qs);
        type(dialog()->field(u"proposta"_qs), u"Automatizar"_qs);
        type(dialog()->field(u"baseline_valor"_qs), u"2 horas"_qs);
        // The same button has two roles: in the form it leads to the preview, and in the preview
        // it sends. That is why it is clicked twice.
        click(dialog()->primaryButton());
        QCOMPARE(dialog()->step(), SuggestionDialog::Step::preview);
        painttest::shoot(window.get(), u"journey-ef-preview"_qs);
        click(dialog()->primaryButton());
        QTRY_VERIFY(!dialog());
        QTRY_COMPARE(hub()->snackBar()->text(), SuggestionDialog::kImprovementSent);
        // Reads of the list share the path, so the loop keeps only a POST, and the last one if
        // there are several. Without a POST it stays empty and the comparisons below fail.
        Json sent;
        for (const DevRequest& r : env->server().requestsTo(kList))
            if (r.method == "POST") sent = r.json().value_or(Json());
        QCOMPARE(lenient::textForm(sent, "target_company"), u"Financeiro"_qs);
        // The separate fields travel as one composed text; its heading tells an improvement from a
        // bot.
        QVERIFY(lenient::textForm(sent, "message").startsWith(u"ESPECIFICAÇÃO FUNCIONAL — SUGESTÃO DE MELHORIA\n"_qs));

        click(hub()->sidebar()->item(u"Nova EF"_qs));
        QTRY_VERIFY(dialog() && dialog()->isVisible());
        // Changing the kind changes the fields of the form, so the bot's own fields are looked up
        // after this click.
        click(dialog()->categoryChip(SuggestionCategory::bot));
        type(dialog()->field(u"nome"_qs), u"FinBot"_qs);
        QTRY_VERIFY(dialog()->areaList()->isVisible());
        dialog()->areaList()->setFocus();
        QTest::keyClick(dialog()->areaList(), Qt::Key_Down);
        type(dialog()->field(u"problema"_qs), u"Duvidas repetidas"_qs);
        type(dialog()->field(u"funcoes"_qs), u"Responder perguntas"_qs);
        // Form to preview, then preview to sent, as with the first kind.
        click(dialog()->primaryButton());
        click(dialog()->primaryButton());
        QTRY_VERIFY(!dialog());
        QTRY_COMPARE(hub()->snackBar()->text(), SuggestionDialog::kBotSent);
        // Both sends are in the store along with the seeded EFs. The newest stands first, so the
        // record on top is the bot.
        QCOMPARE(env->server().seed().suggestions.suggestions.size(), 10);
        QCOMPARE(lenient::textForm(env->server().seed().suggestions.suggestions.first(), "category"), u"bot"_qs);
    }

    // The badge and the section header count the EFs awaiting managers, and follow the list.
    void approvalsBadge() {
        QVERIFY(env->signIn(kRafael));
        QVERIFY(onHub());
        DornellSidebarItem* approvals = hub()->sidebar()->item(u"Aprovar EFs"_qs);
        QVERIFY(approvals);
        // The count comes with the list, which is loaded after the sign-in, hence the wait. The
        // header of the section must show the same number.
        QTRY_COMPARE(approvals->badgeCount(), 2);
        QCOMPARE(hub()->sidebar()->sections().first()->badgeCount(), 2);
        (*env->server().seed().suggestions.find(u"ef-1"_qs))["status"] = "aguardando_gestor";
        // Opening the approvals page reloads the list once, silently.
        click(approvals);
        QTRY_VERIFY(qobject_cast<RecarregarEfsAoAbrir*>(view()->currentPage()));
        // One more record was set to wait for a manager directly in the server's store, so 2
        // becomes 3 once the reload has landed.
        QTRY_COMPARE(env->services().suggestions().state().awaitingManagers(), 3);
        root->router().go(Router::kHub);
        QVERIFY(onHub());
        QCOMPARE(hub()->sidebar()->item(u"Aprovar EFs"_qs)->badgeCount(), 3);  // at once, from the kept list
        painttest::shoot(window.get(), u"journey-ef-badge"_qs);

        // Another person signs in: the count is theirs, never the one before.
        QVERIFY(env->signIn(kBeatriz));
        QVERIFY(onHub());
        QVERIFY(!hub()->sidebar()->item(u"Aprovar EFs"_qs));
    }

    // In the program as built: the question opened before the opening's
    // reload lands survives it; the evaluation goes with its page at sign-out.
    void dialogsOutliveTheReloadNotTheSession() {
        QVERIFY(env->signIn(kRafael));
        QVERIFY(onHub());
        // The sign-in's own load has landed.
        QTRY_VERIFY(env->services().suggestions().state().hasData());
        // Lets trailing notifications of that first load pass, so that the spy made below counts
        // only what the opening of the page causes.
        QTest::qWait(200);
        DevScript held;
        // Two seconds leave room to open the question and write in it while the reload is still
        // out. Only the next GET of the list is held.
        held.delay = std::chrono::milliseconds(2000);
        held.times = 1;
        env->server().script("GET", kList, held);
        env->server().clearRequests();
        QSignalSpy landed(&env->services().suggestions(), &SuggestionsNotifier::changed);
        root->router().go(u"/approvals"_qs);
        // The routed page is a wrapper that reloads on opening, and the screen itself is its
        // child. Null while another page is current or the child is of another kind.
        const auto approvals = [this] {
            auto* page = qobject_cast<RecarregarEfsAoAbrir*>(view()->currentPage());
            return page ? qobject_cast<ApprovalsScreen*>(page->child()) : nullptr;
        };
        // Cards are already there although the reload is held: they come from the list kept since
        // the sign-in.
        QTRY_VERIFY(approvals() && !approvals()->cards().isEmpty() && !view()->isAnimating());
        QTRY_VERIFY(!env->server().requestsTo(kList).isEmpty());
        click(approvals()->cards().first()->approveButton());
        ConfirmDialog* question = nullptr;
        QTRY_VERIFY((question = window->findChild<ConfirmDialog*>()) && question->isVisible());
        question->commentField()->setPlainText(u"Segue"_qs);
        // Only the reloading mark over the list on show: the reload is still on its way.
        QCOMPARE(landed.count(), 1);
        QVERIFY(env->services().suggestions().state().reloading);
        QVERIFY(landed.wait(5000));
        QTest::qWait(50);
        // Compares the pointer too: the question must be the same dialog with its comment intact,
        // not a new one opened in its place.
        QVERIFY(window->findChild<ConfirmDialog*>() == question && question->isVisible());
        QCOMPARE(question->commentField()->toPlainText(), u"Segue"_qs);
        painttest::shoot(window.get(), u"journey-approval-after-reload"_qs);
        click(question->cancelButton());

        QVERIFY(env->signIn(SignedInFixture::kAdmin));
        root->router().go(u"/suggestions"_qs);
        const auto inbox = [this] {
            auto* page = qobject_cast<RecarregarEfsAoAbrir*>(view()->currentPage());
            return page ? qobject_cast<SuggestionsScreen*>(page->child()) : nullptr;
        };
        SuggestionCard* card = nullptr;
        // Repeated until the inbox is current, at rest and holds the card. The calls to inbox()
        // are guarded by the first condition, as it may be null.
        QTRY_VERIFY(inbox() && !view()->isAnimating() && [&] {
            for (SuggestionCard* c : inbox()->cards())
                if (c->id() == u"ef-2"_qs) card = c;
            return card != nullptr;
        }());
        click(card->evaluateButton());
        // Becomes null by itself when the dialog is destroyed, which is what the sign-out must
        // cause. A raw pointer could not show that.
        QPointer<SuggestionDetailDialog> evaluation;
        QTRY_VERIFY((evaluation = window->findChild<SuggestionDetailDialog*>()) && evaluation->isVisible());
        env->server().clearRequests();
        runTask(env->auth().signOut());
        QTRY_VERIFY(!evaluation);
        QTest::qWait(100);
        // With the record cleared just before the sign-out, a PUT here would mean that the closing
        // evaluation had still sent a vote.
        for (const DevRequest& r : env->server().requests()) QVERIFY2(r.method != "PUT", qPrintable(r.path));
    }

    // IT evaluates a new assistant and sends it on; the area's manager approves it.
    void evaluatedThenApproved() {
        (*env->server().seed().suggestions.find(u"ef-2"_qs))["target_company"] = "Pesquisa & Desenvolvimento";
        QVERIFY(env->signIn(SignedInFixture::kAdmin));
        QVERIFY(onHub());
        // Cleared before the route changes, so that the wait below sees the opening's own reload
        // and not the load from the sign-in.
        env->server().clearRequests();
        root->router().go(u"/suggestions"_qs);
        // Past the silent reload of the opening, which builds the cards anew.
        QTRY_VERIFY(!env->server().requestsTo(kList).isEmpty() && !view()->isAnimating());
        QTest::qWait(100);
        auto inbox = [this] {
            auto* page = qobject_cast<RecarregarEfsAoAbrir*>(view()->currentPage());
            return page ? qobject_cast<SuggestionsScreen*>(page->child()) : nullptr;
        };
        // Cards past the first ones are made in the next idle turns.
        const auto cardOf = [&inbox](const QString& id) -> SuggestionCard* {
            if (!inbox()) return nullptr;
            for (SuggestionCard* c : inbox()->cards())
                if (c->id() == id) return c;
            return nullptr;
        };
        SuggestionCard* card = nullptr;
        QTRY_VERIFY((card = cardOf(u"ef-2"_qs)));
        click(card->evaluateButton());
        SuggestionDetailDialog* evaluation = nullptr;
        QTRY_VERIFY((evaluation = window->findChild<SuggestionDetailDialog*>()) && evaluation->isVisible());
        evaluation->prazoField()->setText(u"3 semanas"_qs);
        click(evaluation->approveButton());
        QTRY_VERIFY(!window->findChild<SuggestionDetailDialog*>());
        QTRY_COMPARE(inbox()->snackBar()->text(), SuggestionDetailDialog::kVoteRecorded);
        // Read straight from the server's store, after the message has confirmed the vote: the EF
        // now waits for the manager and the deadline sits inside its estimate.
        const Json& stored = *env->server().seed().suggestions.find(u"ef-2"_qs);
        QCOMPARE(lenient::textForm(stored, "status"), u"aguardando_gestor"_qs);
        QCOMPARE(lenient::textForm(lenient::member(stored, "estimate"), "prazo"), u"3 semanas"_qs);

        QVERIFY(env->signIn(kRafael));
        QVERIFY(onHub());
        env->server().clearRequests();
        root->router().go(u"/approvals"_qs);
        QTRY_VERIFY(!env->server().requestsTo(kList).isEmpty() && !view()->isAnimating());
        QTest::qWait(100);
        auto approvals = [this] {
            auto* page = qobject_cast<RecarregarEfsAoAbrir*>(view()->currentPage());
            return page ? qobject_cast<ApprovalsScreen*>(page->child()) : nullptr;
        };
        ApprovalCard* waiting = nullptr;
        // The search runs only once the approvals screen is current, and goes on until the card of
        // this EF is among the ones made so far.
        QTRY_VERIFY(approvals() && [&] {
            for (ApprovalCard* c : approvals()->cards())
                if (c->id() == u"ef-2"_qs) waiting = c;
            return waiting != nullptr;
        }());
        // The deadline typed by the first person reaches the second through the server, as a line
        // of the card.
        QCOMPARE(waiting->infoTexts().first(), u"Prazo: 3 semanas"_qs);
        click(waiting->approveButton());
        ConfirmDialog* confirm = nullptr;
        QTRY_VERIFY((confirm = window->findChild<ConfirmDialog*>()) && confirm->isVisible());
        click(confirm->confirmButton());
        // The store is checked before the message, so the approval is known to have arrived and
        // not merely been announced.
        QTRY_COMPARE(lenient::textForm(*env->server().seed().suggestions.find(u"ef-2"_qs), "status"), u"aprovada"_qs);
        QTRY_COMPARE(approvals()->snackBar()->text(), ApprovalCard::kApproved);
        painttest::shoot(window.get(), u"journey-ef-approved"_qs);
    }

    // Without the right, both pages send to the hub before asking anything.
    void pagesNeedTheirRight() {
        QVERIFY(env->signIn(kBeatriz));
        QVERIFY(onHub());
        env->server().clearRequests();
        // The hub is waited for after each route, so the second attempt starts from there too and
        // not from a page left open by the first.
        for (const QString& route : {u"/suggestions"_qs, u"/approvals"_qs}) {
            root->router().go(route);
            QVERIFY(onHub());
        }
        // A late request would show up within this pause; only then does an empty record mean that
        // nothing was asked.
        QTest::qWait(50);
        QVERIFY(env->server().requestsTo(kList).isEmpty());
    }
};

QTEST_MAIN(TestJourneySuggestions)
#include "tst_journey_suggestions.moc"
