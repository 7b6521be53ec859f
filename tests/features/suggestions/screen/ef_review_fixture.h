/*
 * Gives the tests of the EF review pages a signed-in session against a local test server, a
 * temporary downloads folder and one window to hold the page. A test calls start() and checks its
 * result first, because the window exists only after a successful start. Then it waits with
 * loaded(), builds a page from deps() and hands it to show(). The pages borrow the session's
 * services, so the destructor takes the window down before the session.
 */
#pragma once

#include "app/services.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/snack_bar.h"
#include "design_system/theme/theme.h"
#include "features/suggestions/screen/ef_review_deps.h"
#include "features/suggestions/state/suggestions_notifier.h"
#include "core/async/detached.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"
#include "widgets/question_dialog.h"
#include "widgets/paint_test_helpers.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The stand-in, a signed-in person, a Downloads folder of its own and a
// window to put an EF page in.
struct EfReviewFixture {
    std::unique_ptr<SignedInFixture> fx = std::make_unique<SignedInFixture>();
    QTemporaryDir downloads;
    std::unique_ptr<QWidget> window;
    int backs = 0;

    // The window is made last, so a false return leaves it null. The fixed clock keeps whatever
    // the page derives from the time the same on every run.
    bool start(const QString& email) {
        if (!fx->ready() || !fx->signIn(email) || !downloads.isValid()) return false;
        fx->fakes().knownFolders->downloadsDir = downloads.path();
        fx->fakes().clock->current = QDateTime(QDate(2026, 11, 20), QTime(14, 30, 5));
        window = std::make_unique<QWidget>();
        window->resize(1000, 820);
        return true;
    }
    // Deletions posted with deleteLater run while the services still exist, before the session
    // ends. The theme goes back to light so that a dark test leaves nothing behind for the next.
    ~EfReviewFixture() {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fx.reset();
        painttest::useTheme(Brightness::Light);
    }
    // The pointers are borrowed and back captures this fixture, so the fixture has to outlive the
    // page.
    EfReviewDeps deps() {
        EfReviewDeps d;
        d.suggestions = &fx->services().suggestions();
        d.repository = &fx->services().suggestionRepository();
        d.clock = &fx->services().clock();
        d.auth = &fx->services().authController();
        d.back = [this] { ++backs; };
        return d;
    }
    SuggestionsNotifier& notifier() { return fx->services().suggestions(); }
    // The next answer to `method` `path`, held `ms` before it goes.
    void hold(const char* method, const QString& path, int ms) {
        DevScript held;
        held.delay = std::chrono::milliseconds(ms);
        held.times = 1;
        server().script(method, path, held);
    }
    DevServer& server() { return fx->server(); }
    // Puts `page` in the window, shown, and waits for the list.
    template <typename Page>
    Page* show(Page* page) {
        // The window takes ownership, and the page goes in before the window is shown, so showing
        // the window shows both.
        page->setParent(window.get());
        page->setGeometry(window->rect());
        window->show();
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowActive(window.get());
        return page;
    }
    // It starts no load, and a failed load ends the wait with true as well.
    bool loaded() {
        return QTest::qWaitFor([&] { return notifier().state().hasData() || notifier().state().hasError(); });
    }
    // Requests of `method` under "/api/suggestions".
    QList<DevRequest> calls(const QByteArray& method) {
        QList<DevRequest> out;
        for (const DevRequest& r : server().requests())
            if (r.method == method && r.path.startsWith(u"/api/suggestions"_qs)) out << r;
        return out;
    }
    template <typename Card>
    static Card* withId(const QList<Card*>& cards, const QString& id) {
        // Null when no such card is held, which tests use to prove that a card is gone.
        for (Card* c : cards)
            if (c->id() == id) return c;
        return nullptr;
    }
    // What a notice shows, empty when it is hidden.
    static QString snackText(SnackBar* snack) {
        const auto* label = snack ? snack->findChild<PlainLabel*>() : nullptr;
        return snack && snack->isVisible() && label ? label->text() : QString();
    }
    QuestionDialog* confirm() { return window->findChild<QuestionDialog*>(); }
    // The dialog is looked up again at each check, as it may not exist yet.
    bool confirmOpen() { return QTest::qWaitFor([&] { return confirm() && confirm()->isVisible(); }); }
};
