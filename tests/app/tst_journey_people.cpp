// The HR account actions in the program as it starts: the root view with the
// pages the start plugs in, over the stand-in and its worker.
#include "app/router.h"
#include "app/services.h"
#include "app/startup.h"
#include "app/tessuro_app.h"
#include "core/auth/auth_controller.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/molecules/dornell_sidebar_item.h"
#include "design_system/molecules/snack_bar.h"
#include "features/hub/screen/hub_screen.h"
#include "features/people/state/people_lists.h"
#include "features/people/screen/people_screen.h"
#include "features/people/screen/form_parts.h"
#include "features/people/screen/pieces.h"
#include "features/people/screen/sections.h"
#include "support/async_test.h"
#include "support/root_view_window.h"
#include "support/signed_in_fixture.h"
#include "support/open_dialog.h"
#include "widgets/question_dialog.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QtTest>

using namespace std::chrono_literals;
using namespace people_screen;

namespace {
// The first address signs in and reaches the page, the second signs in and is turned away; the
// other three are the targets pasted into the forms.
const QString kJuliana = QStringLiteral("juliana.ribeiro@grupodornell.com.br");
const QString kBeatriz = QStringLiteral("beatriz.fonseca@grupodornell.com.br");
const QString kFernanda = QStringLiteral("fernanda.lopes@grupodornell.com.br");
const QString kGustavo = QStringLiteral("gustavo.reis@grupodornell.com.br");
const QString kAna = QStringLiteral("ana.souza@grupodornell.com.br");

}  // namespace

// init() builds a fresh server, window and signed-out program for each test, and the tests then
// sign in themselves. The helpers look the page up again at each call, so they follow the router
// and hold no page pointer of their own.
class TestJourneyPeople : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;
    // Declared after env, so it is also destroyed before it: the pages in this window work on
    // services that env owns.
    std::unique_ptr<QMainWindow> window;
    TessuroApp* root = nullptr;

    // Null while another page is current. The tests use that both to wait for the page and to
    // prove that it never came up.
    PeopleScreen* people() const { return qobject_cast<PeopleScreen*>(root->routerView()->currentPage()); }
    // A hidden bar reads as an empty text, so an old message does not count once its bar is gone.
    // Needs the people page to be current.
    QString snack() const { return people()->snackBar()->isVisible() ? people()->snackBar()->text() : QString(); }
    void paste(const QString& text) {
        people()->pasteBox()->setPlainText(text);
        people()->addPastedButton()->click();
    }
    // Answers the open question by keyboard. A termination has to be confirmed with a typed word
    // before yes is enabled; with the default empty word nothing is typed and yes must be enabled
    // already.
    void confirm(const QString& word = {}) {
        auto* dialog = openDialog<QuestionDialog>(window.get());
        QVERIFY(dialog);
        if (!word.isEmpty()) QTest::keyClicks(dialog->findChild<QLineEdit*>(u"confirmWord"_qs), word);
        QVERIFY(dialog->yesButton()->isEnabled());
        QTest::keyClick(dialog->yesButton(), Qt::Key_Return);
    }
    // The address alone is not enough: one person below gets both a termination and a block, so
    // the type picks between the two rows. Null if neither the filter nor the history shows such a
    // row.
    JobRow* rowOf(const QString& email, JobType type) const {
        for (JobRow* r : people()->historySection()->visibleRows())
            if (r->job().targetEmail == email && r->job().type == type) return r;
        return nullptr;
    }

private Q_SLOTS:
    void init() {
        env = std::make_unique<SignedInFixture>();
        QVERIFY(env->ready());
        // Worker steps of 60 ms and a follow-up every 150 ms let whole jobs finish well inside the
        // 20-second waits, while still leaving intermediate states to be seen.
        env->server().seed().offboarding.workerStepTime = 60ms;
        window = openRootView(*env, root, [this](TessuroApp& app) {
            Router& router = app.router();
            Services& services = env->services();
            router.setPageBuilder(u"/gente-gestao"_qs, [&services, &router](const RouteMatch&) -> QWidget* {
                // The callback is what the page's back button runs, and the walk ends on it. The
                // builder keeps references to the services and the router, so both must outlive
                // the page.
                PeopleScreenDeps deps = peopleScreenDeps(services, [&router] { router.go(Router::kHub); });
                deps.followUpPeriod = 150ms;
                return new PeopleScreen(std::move(deps));
            });
        });
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(pastSilentStart(*env));
    }

    void cleanup() {
        // The window goes first, while the services its pages refer to are still alive; env is
        // dropped last.
        window.reset();
        root = nullptr;
        env.reset();
    }

    void hrUserWalksThroughTheActions() {
        QVERIFY(env->signIn(kJuliana));
        QTRY_VERIFY(qobject_cast<HubScreen*>(root->routerView()->currentPage()));
        DornellSidebarItem* item = nullptr;
        // The lambda is called afresh at each try, because the item may be created or shown only
        // after the home screen is up. Visibility is checked besides the label, as the item is
        // about to be clicked.
        QTRY_VERIFY([&] {
            for (DornellSidebarItem* i : window->findChildren<DornellSidebarItem*>())
                if (i->label() == u"Gente & Gestão"_qs && i->isVisible()) item = i;
            return item != nullptr;
        }());
        QTest::mouseClick(item, Qt::LeftButton);
        QTRY_VERIFY(people());
        QTRY_VERIFY(env->services().offboardingJobs().state().hasData());

        // A termination for two people, typing the word.
        people()->card(JobType::desligamento)->click();
        // A comma separates the addresses here and a space does below; the box has to split on
        // both, as the count of 2 in each message shows.
        paste(kFernanda + u", "_qs + kGustavo);
        people()->forwardField()->setText(u"rafael.tavares@grupodornell.com.br"_qs);
        people()->executeButton()->click();
        confirm(u"desligar"_qs);
        QTRY_COMPARE(snack(), u"2 enfileirado(s)"_qs);

        // A block for two people, back in ten days.
        people()->card(JobType::ferias)->click();
        paste(kAna + u" "_qs + kGustavo);
        people()->returnButton()->click();
        auto* picker = openDialog<DatePickerDialog>(window.get());
        QVERIFY(picker);
        // Counted from the services' clock, not the system's, so that the page and the test agree
        // on what today is.
        picker->calendar()->setSelectedDate(env->services().clock().now().date().addDays(10));
        picker->okButton()->click();
        QTRY_VERIFY(people()->returnDate());
        people()->executeButton()->click();
        confirm();
        QTRY_COMPARE(snack(), u"2 enfileirado(s)"_qs);

        // The follow-up moves the rows step by step to their end.
        QTRY_VERIFY(people()->isFollowingUp());
        QTRY_VERIFY(rowOf(kFernanda, JobType::desligamento));
        // Kept through the follow-up, the receipt and the retry, so the test also relies on the
        // row being updated in place when new job data arrives.
        JobRow* fernanda = rowOf(kFernanda, JobType::desligamento);
        // The highest step count met at any check of the wait below. At least 4 steps must have
        // been listed by the end.
        qsizetype most = 0;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            most = std::max(most, fernanda->job().steps.size());
            // A loud reload stops the follow-up for its loading state too.
            const JobListState& state = env->services().offboardingJobs().state();
            return !people()->isFollowingUp() && state.hasData() && !state.anyInProgress();
        }(), 20000);
        // This job ends partial because one step failed, while the other two finish. Running that
        // step again further down must turn the same row to done.
        QCOMPARE(fernanda->job().status, JobStatus::partial);
        QCOMPARE(rowOf(kGustavo, JobType::desligamento)->job().status, JobStatus::done);
        QCOMPARE(rowOf(kAna, JobType::ferias)->job().status, JobStatus::done);
        QVERIFY(most >= 4);

        // A receipt to copy.
        fernanda->copyButton()->click();
        QTRY_VERIFY(!snack().isEmpty());
        // Access to the clipboard can be refused by the platform, so either message will do; what
        // counts is that the click is answered.
        QVERIFY(snack() == u"Comprovante copiado — cole no chamado ou e-mail."_qs ||
                snack() == u"Não foi possível copiar o comprovante."_qs);

        // The failed step again.
        QVERIFY(fernanda->retryButton());
        fernanda->retryButton()->click();
        confirm();
        QTRY_COMPARE(snack(), u"Reexecução enfileirada: Revogar licença"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(fernanda->job().status == JobStatus::done, 20000);

        // Ana's block is now listed: postpone it, then reactivate her.
        OnLeaveSection* leave = people()->onLeaveSection();
        LeaveRow* row = nullptr;
        // Clears row before searching, so a rebuilt list cannot leave an old pointer in it. The
        // same lambda waits for the row to appear, fetches it again after the postponement, and at
        // the end waits for it to vanish.
        const auto anaRow = [&] {
            row = nullptr;
            for (LeaveRow* r : leave->rows())
                if (r->findChild<PlainLabel*>(u"leaveName"_qs)->text() == u"Ana Beatriz Souza"_qs) row = r;
            return row != nullptr;
        };
        QTRY_VERIFY(anaRow());
        row->choose(u"postpone"_qs);
        picker = openDialog<DatePickerDialog>(window.get());
        QVERIFY(picker);
        picker->calendar()->setSelectedDate(env->services().clock().now().date().addDays(20));
        picker->okButton()->click();
        QTRY_VERIFY(snack().startsWith(u"Reativação adiada para "_qs));
        // Today plus 20 days on the services' clock must read as 20 days. Calling anaRow() here
        // also refreshes row for the choice that follows.
        QTRY_COMPARE((anaRow() ? row->statusText() : QString()), u"reativa automaticamente em 20 dias"_qs);
        row->choose(u"reactivate"_qs);
        auto* yes = openDialog<QuestionDialog>(window.get());
        QVERIFY(yes);
        yes->yesButton()->click();
        QTRY_COMPARE(snack(), u"Reativação enfileirada."_qs);
        // The message only says that the reactivation is queued; the row leaves the list when the
        // worker has carried it out.
        QTRY_VERIFY_WITH_TIMEOUT(!anaRow(), 20000);

        people()->findChild<ChatButton*>(u"back"_qs)->click();
        QTRY_VERIFY(qobject_cast<HubScreen*>(root->routerView()->currentPage()));
    }

    void withoutTheRightNeverReached() {
        QVERIFY(env->signIn(kBeatriz));
        QTRY_VERIFY(qobject_cast<HubScreen*>(root->routerView()->currentPage()));
        root->router().go(u"/gente-gestao"_qs);
        // Time for a wrongly built page to show up before its absence is checked. The location
        // must have been sent back to the hub as well.
        QTest::qWait(50);
        QVERIFY(!people());
        QCOMPARE(root->router().location(), u"/hub"_qs);
    }
};

QTEST_MAIN(TestJourneyPeople)
#include "tst_journey_people.moc"
