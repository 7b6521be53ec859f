/*
 * Drives the suggestions page and its evaluation dialog through real clicks and keys against a
 * development server living in the same process. Most tests build a fresh fixture, change the
 * server's seed or script its answers, show the page, act on a card found by its id, and then
 * check three places: what the widgets show, which requests the server recorded, and what its seed
 * holds afterwards. Work runs through the event loop, so checks of a result wait for it, while
 * checks that nothing happened first give it time to happen. Seed edits must come before the load
 * that is meant to bring them to the page.
 */
#include "core/auth/auth_controller.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/snack_bar.h"
#include "ef_review_fixture.h"
#include "features/suggestions/views/ef_docx_button.h"
#include "features/suggestions/screen/review_parts.h"
#include "features/suggestions/screen/suggestion_detail_dialog.h"
#include "features/suggestions/screen/suggestions_screen.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/chat_button.h"

#include "platform/open_file.h"
#include "support/card_column_check.h"
#include "widgets/lazy_card_column.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

// The IT inbox and its evaluation dialog, signed in as an IT approver.
class TestSuggestionsScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<EfReviewFixture> f;
    // Guarded, since the page can go before this object does: one test deletes it outright, and
    // the pointer then reads null instead of dangling.
    QPointer<SuggestionsScreen> screen;

    // Starts the server, signs in and loads the list before the page is made, so the page opens on
    // data already there. False means the start or the load failed; a wait for cards that runs out
    // is not reported here and shows up in the caller's own checks.
    bool open() {
        f = std::make_unique<EfReviewFixture>();
        if (!f->start(SignedInFixture::kAdmin) || !f->loaded()) return false;
        screen = f->show(new SuggestionsScreen(f->deps()));
        // The cards come in idle turns after the page's frame; a short list's all.
        (void)QTest::qWaitFor([&] {
            // The column can be null while there are no cards to hold. A message ends the wait
            // too, because a page showing one has no cards to wait for.
            const LazyCardColumn* column = screen->cardColumn();
            return !screen->message().isEmpty() ||
                   (column && column->count() > 0 && screen->cards().size() == column->count());
        });
        return true;
    }
    // Looked up anew on each call, as cards are destroyed and made again while scrolling. Null
    // means no card exists for that id right now, which is not the same as the EF being gone from
    // the list.
    SuggestionCard* card(const QString& id) { return EfReviewFixture::withId(screen->cards(), id); }
    // Waits for the start of a reload and then for its end. Waiting for the end alone would pass
    // at once when the reload has not begun. Call it right after the action: a reload already over
    // leaves the first wait to time out.
    bool reloaded() {
        return QTest::qWaitFor([&] { return screen->isLoading(); }) &&
               QTest::qWaitFor([&] { return !screen->isLoading(); });
    }
    // Searches the window's children, so null means the dialog has been destroyed or was not
    // opened. One that is closed but not yet deleted is still found.
    SuggestionDetailDialog* dialog() { return f->window->findChild<SuggestionDetailDialog*>(); }
    // The EF needs a card on screen with an evaluate button, which improvements lack: the result
    // of the lookup is used without a check. Returns null if the dialog does not become visible in
    // time.
    SuggestionDetailDialog* evaluate(const QString& id) {
        QTest::mouseClick(card(id)->evaluateButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return dialog() && dialog()->isVisible(); })) return nullptr;
        return dialog();
    }

private Q_SLOTS:
    // Qt Test calls this after each test and each data row, so no row sees the seed edits, scripts
    // or recorded requests of the one before.
    void cleanup() { f.reset(); }

    void fmtDate_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("now") << qint64(0) << u"há 0min"_qs;
        // Units are cut, not rounded: 59 min 59 s is 3599 s, and 3599 / 60 gives 59 whole minutes.
        // One second more turns to hours.
        QTest::newRow("59 minutes") << qint64(59 * 60 + 59) << u"há 59min"_qs;
        QTest::newRow("60 minutes") << qint64(60 * 60) << u"há 1h"_qs;
        QTest::newRow("23 hours") << qint64(23 * 3600 + 3599) << u"há 23h"_qs;
        QTest::newRow("24 hours") << qint64(24 * 3600) << u"há 1d"_qs;
        QTest::newRow("29 days") << qint64(29 * 86400 + 86399) << u"há 29d"_qs;
        // From 30 full days on the text is a calendar date: 20/11/2026 less 30 days is 21/10/2026.
        QTest::newRow("30 days") << qint64(30 * 86400) << u"21/10/2026"_qs;
        // A time in the future keeps its sign and is cut toward zero: -210 / 60 is -3.5 and shows
        // as -3, where rounding down would give -4.
        QTest::newRow("3.5 minutes ahead") << qint64(-210) << u"há -3min"_qs;
    }
    void fmtDate() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        // A fixed present is passed in, so the expected texts do not depend on the day the test
        // runs.
        const QDateTime now(QDate(2026, 11, 20), QTime(14, 30, 5));
        QCOMPARE(review::fmtDate(now.addSecs(-secondsAgo), now), expected);
    }

    // Every EF in list order, each kind with what belongs to it.
    void cardsOfBothKinds() {
        QVERIFY(open());
        QTRY_COMPARE(screen->cards().size(), 8);
        QCOMPARE(screen->cards().first()->id(), u"ef-1"_qs);
        // An improvement carries the status menu and no evaluate button; a new assistant, checked
        // below, has it the other way round.
        SuggestionCard* improvement = card(u"ef-8"_qs);  // done, with estimates
        QCOMPARE(improvement->chipTexts(), (QStringList{u"Melhoria"_qs, u"Concluída"_qs}));
        QVERIFY(improvement->statusButton());
        QVERIFY(!improvement->evaluateButton());
        QCOMPARE(improvement->requesterLine(), u"Rafael Tavares  ·  Dornell Labs"_qs);
        QCOMPARE(improvement->dateText(), u"30/09/2026"_qs);
        SuggestionCard* bot = card(u"ef-4"_qs);
        QCOMPARE(bot->chipTexts(), (QStringList{u"Novo assistente"_qs, u"Aguardando gestor"_qs}));
        QVERIFY(!bot->statusButton());
        QVERIFY(bot->evaluateButton());
        QCOMPARE(bot->dateText(), u"há 10d"_qs);
        QCOMPARE(bot->docxButton()->button()->toolTip(), EfDocxButton::kTooltip);
        QStringList statuses;
        // The menu's order matters to other tests, which trigger an entry by its index.
        for (QAction* a : improvement->statusMenu()->actions()) statuses << a->text();
        QCOMPARE(statuses, (QStringList{u"Nova"_qs, u"Em análise"_qs, u"Concluída"_qs}));
    }

    // A long inbox makes its cards as the scroll comes near them, in list
    // order, and gives back those far out of view: one made again looks as
    // it did, shows what changed while it was away, and a card with a
    // download under way stays through the scroll and gets its notice.
    void cardsComeAndGoWithTheScroll() {
        f = std::make_unique<EfReviewFixture>();
        QVERIFY(f->start(SignedInFixture::kAdmin));
        QList<Json>& all = f->server().seed().suggestions.suggestions;
        // Copied before the clear, because `all` refers to the server's own list and would leave
        // nothing to build from.
        const QList<Json> seeded = all;
        all.clear();
        for (int i = 0; i < 40; ++i) {
            // The seeded EFs repeat in turn: with the eight of the plain inbox, entry 8 is a copy
            // of entry 0. Each gets its own id, since cards are found by id and a duplicate would
            // hide the later one.
            Json s = seeded.at(i % seeded.size());
            s["id"] = "ef-" + std::to_string(i);
            all << s;
        }
        QVERIFY(f->loaded());
        QTRY_COMPARE(f->notifier().state().suggestions.size(), qsizetype(40));
        screen = f->show(new SuggestionsScreen(f->deps()));
        QTRY_VERIFY(card(u"ef-1"_qs));
        // Fewer cards than EFs shows that they are not all made up front.
        QVERIFY2(screen->cards().size() < 40, qPrintable(QString::number(screen->cards().size())));
        // Once the column stands at its width, the scroll bar in.
        auto* list = screen->findChild<QScrollArea*>(u"suggestionsList"_qs);
        // The scroll bar takes width from the cards. A picture taken before it appears would be of
        // a wider card and could not match the one taken after scrolling back.
        QTRY_VERIFY(list->verticalScrollBar()->isVisible());
        QTRY_COMPARE(card(u"ef-0"_qs)->width(), list->viewport()->width());
        const QImage face = card(u"ef-0"_qs)->grab().toImage();
        // The answer is held back so the download is still running when its card has been scrolled
        // far out of view.
        f->hold("GET", u"/api/suggestions/ef-1/documento"_qs, 1500);
        // Guarded so that a card wrongly destroyed on the way reads as null, and the comparison
        // below fails rather than touching freed memory.
        QPointer<SuggestionCard> downloading = card(u"ef-1"_qs);
        QTest::mouseClick(downloading->docxButton()->button(), Qt::LeftButton);
        QVERIFY(downloading->docxButton()->isBusy());

        auto* scroll = screen->findChild<QScrollArea*>(u"suggestionsList"_qs);
        QVERIFY(scroll);
        QScrollBar* bar = scroll->verticalScrollBar();
        // A screen at a time down to the end: every card comes, in order.
        QStringList seen;
        // Each pass notes the cards that exist and then moves down one viewport height, so
        // neighbouring views meet without a gap. Events run between passes, which is when new
        // cards are made. Both conditions are needed, as the last cards may exist before the bar
        // reaches its end.
        QVERIFY(QTest::qWaitFor([&] {
            for (SuggestionCard* c : screen->cards())
                if (!seen.contains(c->id())) seen << c->id();
            if (bar->value() < bar->maximum()) bar->setValue(bar->value() + scroll->viewport()->height());
            return seen.size() == 40 && bar->value() == bar->maximum();
        }));
        // Ids are kept in the order they were first seen, so the ends of the list show the
        // direction in which cards were made.
        QCOMPARE(seen.first(), u"ef-0"_qs);
        QCOMPARE(seen.last(), u"ef-39"_qs);
        // The first ones were given back, but for the one downloading.
        QTRY_VERIFY(!card(u"ef-0"_qs));
        QVERIFY(screen->cards().size() < 30);
        // The same object, not a new card for the same EF: a replacement would have lost the
        // running download.
        QCOMPARE(card(u"ef-1"_qs), downloading.data());
        // Its answer and a changed EF land while the top of the list is away.
        QVERIFY(!card(u"ef-2"_qs));
        (*f->server().seed().suggestions.find(u"ef-2"_qs))["status"] = "em_analise";
        // The reload runs to its end here, while ef-2 has no card. The new status can therefore
        // reach the screen only through the card made for it later.
        runTask(f->notifier().load(false));
        QVERIFY(QTest::qWaitFor([&] {
            return EfReviewFixture::snackText(screen->snackBar()).startsWith(EfDocxButton::kSavedIn);
        }));
        QVERIFY(!downloading->docxButton()->isBusy());

        bar->setValue(0);
        QTRY_VERIFY(card(u"ef-0"_qs) && card(u"ef-2"_qs));
        // Pixel for pixel against the picture taken before the scroll, so a remade card that
        // differs in size, text or state fails.
        QTRY_COMPARE(card(u"ef-0"_qs)->grab().toImage(), face);
        // Chip 0 is the kind and chip 1 the status.
        QCOMPARE(card(u"ef-2"_qs)->chipTexts().at(1), u"Em análise"_qs);
        QCOMPARE(card(u"ef-1"_qs), downloading.data());
        // The keyboard walks from the page's refresh into the first card.
        screen->refreshButton()->setFocus(Qt::TabFocusReason);
        // Keys go to whatever holds the focus, as a person's would. Cards made again are created
        // later than the widgets around them, so this checks that they still take their place in
        // the tab order.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget());
        QVERIFY(card(u"ef-0"_qs)->isAncestorOf(QApplication::focusWidget()));
        // A second Tab stays within the first card, which has more than one stop, instead of
        // jumping to another card.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(card(u"ef-0"_qs)->isAncestorOf(QApplication::focusWidget()));
    }

    // Cards made ahead between frames never show before they are placed: at
    // no scroll position does one lie over another, nor after a reload.
    void noStrayCardAtAnyScrollPosition() {
        f = std::make_unique<EfReviewFixture>();
        QVERIFY(f->start(SignedInFixture::kAdmin));
        QList<Json>& all = f->server().seed().suggestions.suggestions;
        const QList<Json> seeded = all;
        all.clear();
        for (int i = 0; i < 40; ++i) {
            Json s = seeded.at(i % seeded.size());
            s["id"] = "ef-" + std::to_string(i);
            all << s;
        }
        QVERIFY(f->loaded());
        QTRY_COMPARE(f->notifier().state().suggestions.size(), qsizetype(40));
        screen = f->show(new SuggestionsScreen(f->deps()));
        auto* column = screen->findChild<LazyCardColumn*>(u"suggestionsList"_qs);
        QVERIFY(column);
        // The result describes each problem found and is empty when there is none, so a failure
        // prints what overlapped.
        QString problems = card_column_check::strayCardsWhileScrolling(column);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        // A reload goes over cards already in place, so the whole scroll is checked a second time
        // after it.
        runTask(f->notifier().load(false));
        problems = card_column_check::strayCardsWhileScrolling(column);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // "Excluir" is filled on the red accent of the EF pages, both themes.
    void deletingIsFilledInTheRedAccent_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void deletingIsFilledInTheRedAccent() {
        QFETCH(bool, dark);
        // Set before the page is built, so its widgets are made under the theme being checked.
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        QVERIFY(open());
        QTest::mouseClick(card(u"ef-3"_qs)->deleteButton(), Qt::LeftButton);
        QVERIFY(f->confirmOpen());
        QuestionDialog* question = f->confirm();
        // The question opens with the focus on its "no" button, so pressing Return straight away
        // does not delete.
        QTRY_COMPARE(QApplication::focusWidget(), question->noButton());
        // The value reads as alpha, red, green, blue: opaque, with 255, 82 and 82.
        COMPARE_COLOR(painttest::fillOf(question->yesButton()), QColor::fromRgb(0xFFFF5252));
        painttest::shoot(f->window.get(), dark ? u"suggestions-delete-dark"_qs : u"suggestions-delete-light"_qs);
        QTest::mouseClick(question->noButton(), Qt::LeftButton);
        // Gives a wrongly sent request time to reach the server. Without the pause the empty list
        // would prove nothing.
        QTest::qWait(50);
        QVERIFY(f->calls("DELETE").isEmpty());
    }

    // A silent reload that lands while a question is open or a download
    // runs: the card stays, the question goes on and its answer counts, and
    // the download still says where the file went.
    void aSilentReloadKeepsWhatACardHasOpen() {
        QVERIFY(open());
        QPointer<SuggestionCard> deleting = card(u"ef-3"_qs);
        // The hold keeps the download open across the reload that follows, which is the overlap
        // under test.
        f->hold("GET", u"/api/suggestions/ef-4/documento"_qs, 500);
        QTest::mouseClick(card(u"ef-4"_qs)->docxButton()->button(), Qt::LeftButton);
        runTask(f->notifier().load(false));
        QVERIFY(QTest::qWaitFor([&] {
            return EfReviewFixture::snackText(screen->snackBar()).startsWith(EfDocxButton::kSavedIn);
        }));

        // Slows the list's answer, so that it lands with the question already open.
        f->hold("GET", u"/api/suggestions"_qs, 300);
        QTest::mouseClick(deleting->deleteButton(), Qt::LeftButton);
        QVERIFY(f->confirmOpen());
        QPointer<QuestionDialog> question = f->confirm();
        // Created before the reload starts, so its signal cannot be missed.
        QSignalSpy landed(&f->notifier(), &SuggestionsNotifier::changed);
        // Not awaited: the test goes on at once and waits for the signal instead, with the
        // question open throughout.
        detached(f->notifier().load(false), u"opening reload"_qs);
        QVERIFY(landed.wait(3000));
        // A few turns of the event loop for the page to take in the new list before its card is
        // checked.
        QTest::qWait(50);
        QVERIFY(question && question->isVisible());
        QCOMPARE(card(u"ef-3"_qs), deleting.data());
        // The question must still act on its card after the reload. Clearing here leaves only
        // requests sent after the answer to be counted.
        f->server().clearRequests();
        QTest::mouseClick(question->yesButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return f->calls("DELETE").size() == 1; }));
        QVERIFY(QTest::qWaitFor([&] { return !card(u"ef-3"_qs); }));
    }

    // An EF changed on the server is shown anew on the card it had.
    void aChangedEfIsShownOnItsCard() {
        QVERIFY(open());
        QPointer<SuggestionCard> kept = card(u"ef-1"_qs);
        (*f->server().seed().suggestions.find(u"ef-1"_qs))["status"] = "em_analise";
        runTask(f->notifier().load(false));
        // Updated in place: the same object now shows the new status, so whatever the card had
        // open would survive.
        QCOMPARE(card(u"ef-1"_qs), kept.data());
        QCOMPARE(kept->chipTexts(), (QStringList{u"Melhoria"_qs, u"Em análise"_qs}));
        QTRY_VERIFY(card_column_check::strayCards(screen->findChild<LazyCardColumn*>()).isEmpty());
        // What shows is the new version: its chips, in place of the old ones.
        const auto shownNames = [&kept] {
            // Only visible parts count, so an old chip that is hidden but not yet destroyed does
            // not read as still shown.
            QStringList names;
            for (QWidget* part : kept->findChildren<QWidget*>())
                if (part->isVisible() && !part->accessibleName().isEmpty()) names << part->accessibleName();
            return names;
        };
        QVERIFY(shownNames().contains(u"Melhoria, Em análise"_qs));
        // Searched in the joined names, so the old status is found even as part of a longer name.
        QVERIFY(!shownNames().join(u", "_qs).contains(u"Nova"_qs));
        painttest::shoot(f->window.get(), u"inbox-card-updated"_qs);
    }

    // Opened over the page, the evaluation goes with it; a sign-out closes
    // it, and nothing it had is sent for the session that ended.
    void theEvaluationGoesWithThePageAndTheSession() {
        QVERIFY(open());
        // Guarded, because both halves of this test may destroy the dialog while the pointer is
        // held.
        QPointer<SuggestionDetailDialog> d = evaluate(u"ef-2"_qs);
        QVERIFY(d);
        QCOMPARE(d->parentWidget(), screen.data());
        runTask(f->fx->auth().signOut());
        QTest::qWait(50);
        f->server().clearRequests();
        // A dialog still up after the sign-out gets its save pressed, which gives a stray PUT its
        // chance to appear. The checks below demand both that it is closed and that nothing was
        // sent.
        if (d && d->isVisible()) QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        QTest::qWait(100);
        QVERIFY(!d || !d->isVisible());
        QVERIFY(f->calls("PUT").isEmpty());

        QVERIFY(f->fx->signIn(SignedInFixture::kAdmin));
        QVERIFY(f->loaded());
        // The same page serves the new session, so its cards and dialog must work again after a
        // sign-out.
        d = evaluate(u"ef-2"_qs);
        QVERIFY(d);
        // Deleting the page destroys its children before the call returns, so the dialog is
        // checked without a wait.
        delete screen.data();
        QVERIFY(!d);
    }

    // The download's notice inside the evaluation stands above its footer:
    // every button stays free to press for the notice's six seconds.
    void theDownloadNoticeLeavesTheFooterFree() {
        QVERIFY(open());
        SuggestionDetailDialog* d = evaluate(u"ef-4"_qs);
        QVERIFY(d);
        QTest::mouseClick(d->docxButton()->button(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return EfReviewFixture::snackText(d->ownSnack()).startsWith(EfDocxButton::kSavedIn); }));
        const QRect notice = d->ownSnack()->geometry();
        for (QWidget* button : QList<QWidget*>{d->rejectButton(), d->docxButton(), d->saveButton(), d->approveButton()}) {
            // The notice's geometry is relative to its parent. Mapping each button to the card
            // puts both in the same coordinates, provided the card is that parent.
            const QRect at(button->mapTo(d->card(), QPoint(0, 0)), button->size());
            QVERIFY2(!notice.intersects(at), qPrintable(button->objectName()));
        }
        painttest::shoot(f->window.get(), u"evaluation-download-saved"_qs);
    }

    // Approving sends two calls: once the person changed between them, the
    // second is never sent under the next person's session.
    void noVoteGoesOutAfterAnotherPersonSignsIn() {
        QVERIFY(open());
        SuggestionDetailDialog* d = evaluate(u"ef-2"_qs);
        QVERIFY(d);
        // Keeps the first of the two calls unanswered for long enough to sign out and sign in
        // again in between.
        f->hold("PUT", u"/api/suggestions/ef-2"_qs, 4000);
        f->server().clearRequests();
        // Remembered before anything is pressed, to show at the end that no vote moved the EF on.
        const QString status = lenient::textForm(*f->server().seed().suggestions.find(u"ef-2"_qs), "status");
        QSignalSpy answered(&f->server(), &DevServer::requestAnswered);
        QTest::mouseClick(d->approveButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return f->calls("PUT").size() == 1; }));
        runTask(f->fx->auth().signOut());
        QVERIFY(f->fx->signIn(u"thiago.albuquerque@grupodornell.com.br"_qs));
        // Looks for a PUT among the answers the server has given so far; the signal's first
        // argument is the method.
        const auto putAnswered = [&] {
            for (const QList<QVariant>& a : answered)
                if (a.value(0).toString() == u"PUT"_qs) return true;
            return false;
        };
        QVERIFY(!putAnswered());  // the person changed while the first call ran
        // Longer than the default wait of five seconds, to leave room for the held answer.
        QVERIFY(QTest::qWaitFor(putAnswered, 8000));
        // The second call would go out once the first is answered, so the test lingers here before
        // looking for it.
        QTest::qWait(200);
        QList<DevRequest> votes;
        // Votes are picked out by their path, so any other POST recorded in the meantime does not
        // count.
        for (const DevRequest& r : f->calls("POST"))
            if (r.path.endsWith(u"/approve"_qs)) votes << r;
        QVERIFY(votes.isEmpty());
        QCOMPARE(lenient::textForm(*f->server().seed().suggestions.find(u"ef-2"_qs), "status"), status);
    }

    void estimateChipsOfANewAssistant() {
        f = std::make_unique<EfReviewFixture>();
        QVERIFY(f->start(SignedInFixture::kAdmin));
        (*f->server().seed().suggestions.find(u"ef-2"_qs))["estimate"] =
            Json{{"prazo", "3 semanas"}, {"valor", 4000}, {"esforco", "alto"}, {"prioridade", "media"}};
        (*f->server().seed().suggestions.find(u"ef-2"_qs))["company"] = "";
        // Started without waiting, then awaited through the state, so the seed edits above are in
        // the list when the page opens.
        detached(f->notifier().load(true), u"test"_qs);
        QVERIFY(QTest::qWaitFor([&] { return f->notifier().state().hasData(); }));
        screen = f->show(new SuggestionsScreen(f->deps()));
        // Time, value and priority become chips, while the effort does not. The number 4000 is
        // shown as plain text, and the priority by its raw key, without the accent the dialog's
        // box gives it.
        QCOMPARE(card(u"ef-2"_qs)->chipTexts(), (QStringList{u"Novo assistente"_qs, u"Nova"_qs, u"3 semanas"_qs,
                                                             u"4000"_qs, u"Prioridade media"_qs}));
        // With an empty company the line is the name alone, with no separator left hanging.
        QCOMPARE(card(u"ef-2"_qs)->requesterLine(), u"Juliana Ribeiro"_qs);
    }

    // Even the status it has: the update goes and the list reloads.
    void theStatusMenuUpdatesAnImprovement() {
        QVERIFY(open());
        f->server().clearRequests();
        // Entry 0 is "Nova", the status this EF already has. No shortcut skips the call when
        // nothing changes.
        card(u"ef-1"_qs)->statusMenu()->actions()[0]->trigger();
        QVERIFY(reloaded());
        const QList<DevRequest> puts = f->calls("PUT");
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts[0].path, u"/api/suggestions/ef-1"_qs);
        // Only the status is sent, so the update does not carry the EF's other fields along.
        QCOMPARE(puts[0].body, QByteArray(R"({"status":"nova"})"));
    }

    void theStatusMenuOpensByKeyboard() {
        QVERIFY(open());
        EfButton* button = card(u"ef-1"_qs)->statusButton();
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return card(u"ef-1"_qs)->statusMenu()->isVisible(); }));
        // Closed by hand, so no open popup outlives the check and holds the input while the
        // fixture is torn down.
        card(u"ef-1"_qs)->statusMenu()->close();
    }

    void deleteAsksFirst_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    void deleteAsksFirst() {
        QFETCH(bool, confirm);
        QVERIFY(open());
        f->server().clearRequests();
        QTest::mouseClick(card(u"ef-3"_qs)->deleteButton(), Qt::LeftButton);
        QVERIFY(f->confirmOpen());
        QCOMPARE(f->confirm()->titleLabel()->text(), u"Excluir sugestão?"_qs);
        // This question asks for no comment, so the field is absent rather than empty.
        QVERIFY(!f->confirm()->commentField());
        // The casts give both branches of the conditional one common type.
        QTest::mouseClick(confirm ? static_cast<QWidget*>(f->confirm()->yesButton())
                                  : static_cast<QWidget*>(f->confirm()->noButton()),
                          Qt::LeftButton);
        if (confirm) {
            // The card's going and the request are awaited apart, because the card does not wait
            // for the server's answer.
            QVERIFY(QTest::qWaitFor([&] { return !card(u"ef-3"_qs); }));
            QVERIFY(QTest::qWaitFor([&] { return f->calls("DELETE").size() == 1; }));
            QVERIFY(!f->server().seed().suggestions.find(u"ef-3"_qs));
        } else {
            QTest::qWait(50);
            QVERIFY(f->calls("DELETE").isEmpty());
            QVERIFY(card(u"ef-3"_qs));
        }
    }

    void aFailedDeleteComesBack() {
        QVERIFY(open());
        f->server().script("DELETE", u"/api/suggestions/ef-3"_qs, DevScript::answer(500, R"({"detail":"x"})"));
        QTest::mouseClick(card(u"ef-3"_qs)->deleteButton(), Qt::LeftButton);
        QVERIFY(f->confirmOpen());
        QTest::mouseClick(f->confirm()->yesButton(), Qt::LeftButton);
        // The card leaves at once and returns when the server refuses. Its absence has to be seen
        // first, or the next wait would pass on the card that had not yet gone.
        QVERIFY(QTest::qWaitFor([&] { return !card(u"ef-3"_qs); }));
        QVERIFY(QTest::qWaitFor([&] { return card(u"ef-3"_qs) != nullptr; }));
        // The returning card is the only sign of the failure; no notice is shown.
        QVERIFY(EfReviewFixture::snackText(screen->snackBar()).isEmpty());
    }

    void theBodyFollowsTheList_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray(R"({"suggestions":[]})") << 200 << SuggestionsScreen::kEmpty;
        // By the error's text: the status digits only when the detail holds them.
        QTest::newRow("404 without a detail") << QByteArray("{}") << 404 << SuggestionsScreen::kServerNotUpdated;
        QTest::newRow("detail naming a 404") << QByteArray(R"({"detail":"Erro 404 na rota"})") << 500
                                             << SuggestionsScreen::kServerNotUpdated;
        // The same status gives the general failure here, because the detail replaces the digits
        // in the text.
        QTest::newRow("404 with another detail") << QByteArray(R"({"detail":"Not Found"})") << 404
                                                 << SuggestionsScreen::kFailed;
        QTest::newRow("failure") << QByteArray("{}") << 502 << SuggestionsScreen::kFailed;
    }
    void theBodyFollowsTheList() {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, message);
        QVERIFY(open());
        // Scripted after the page has opened on a good list, so the refresh has to replace cards
        // with the message.
        f->server().script("GET", u"/api/suggestions"_qs, DevScript::answer(status, answer));
        QTest::mouseClick(screen->refreshButton(), Qt::LeftButton);
        // Waits for the end only, which relies on the press having turned loading on before it
        // returns.
        QVERIFY(QTest::qWaitFor([&] { return !screen->isLoading(); }));
        QCOMPARE(screen->message(), message);
    }

    // The compact download gives way to a spinner, then tells where the file went.
    void downloadShowsWhereItWent() {
        QVERIFY(open());
        // Only a delay is set and no answer, so the server still sends the real document, just
        // later. It applies to one request.
        DevScript slow;
        slow.delay = std::chrono::milliseconds(300);
        slow.times = 1;
        f->server().script("GET", u"/api/suggestions/ef-4/documento"_qs, slow);
        EfDocxButton* docx = card(u"ef-4"_qs)->docxButton();
        QTest::mouseClick(docx->button(), Qt::LeftButton);
        QVERIFY(docx->isBusy());
        // Asked relative to the button's own widget, so the result is about the swap itself and
        // not about whether the window is shown.
        QVERIFY(docx->spinner()->isVisibleTo(docx));
        QVERIFY(!docx->button()->isVisibleTo(docx));
        QVERIFY(QTest::qWaitFor([&] { return !docx->isBusy(); }));
        QVERIFY(docx->button()->isVisibleTo(docx));
        QCOMPARE(EfReviewFixture::snackText(screen->snackBar()),
                 EfDocxButton::kSavedIn + QDir::toNativeSeparators(QDir(f->downloads.path()).absolutePath()));
        QVERIFY(QFile::exists(f->downloads.filePath(u"Especificação Funcional - FinBot.docx"_qs)));
        painttest::shoot(f->window.get(), u"inbox-download-saved"_qs);
        // "Abrir" hands the saved document, and only it, to the system's program.
        QStringList opened;
        // Records the path instead of starting a program, and returns true as an opener that
        // succeeded would.
        setAssociatedProgramOpener([&opened](const QString& path) {
            opened << path;
            return true;
        });
        QAbstractButton* abrir = screen->snackBar()->actionButton();
        QVERIFY(abrir && abrir->isVisible());
        QCOMPARE(abrir->text(), EfDocxButton::kOpen);
        QTest::mouseClick(abrir, Qt::LeftButton);
        // The opener is global and captures a local list by reference, so it must be taken out
        // before this function returns.
        setAssociatedProgramOpener({});
        QCOMPARE(opened, QStringList{QFileInfo(f->downloads.filePath(u"Especificação Funcional - FinBot.docx"_qs))
                                         .absoluteFilePath()});
    }

    void downloadFailuresSayWhy_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        // Status 0 means nothing is scripted: the failure comes from how the server itself answers
        // for that EF.
        QTest::newRow("refused") << "ef-6" << 0 << EfDocxButton::kNoPermission;
        QTest::newRow("empty") << "ef-7" << 0 << EfDocxButton::kFailed;
        QTest::newRow("not there yet") << "ef-4" << 404 << EfDocxButton::kServerOutdated;
        QTest::newRow("other") << "ef-4" << 500 << EfDocxButton::kFailed;
    }
    void downloadFailuresSayWhy() {
        QFETCH(QString, id);
        QFETCH(int, status);
        QFETCH(QString, expected);
        QVERIFY(open());
        if (status) f->server().script("GET", u"/api/suggestions/"_qs + id + u"/documento"_qs,
                                       DevScript::answer(status, R"({"detail":"x"})"));
        QTest::mouseClick(card(id)->docxButton()->button(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !EfReviewFixture::snackText(screen->snackBar()).isEmpty(); }));
        QCOMPARE(EfReviewFixture::snackText(screen->snackBar()), expected);
        QCOMPARE(screen->snackBar()->look(), SnackLook::ErrorAccent);
        // A failed download leaves nothing behind in the folder, not even an empty or partial
        // file.
        QVERIFY(QDir(f->downloads.path()).isEmpty());
        // The row's name goes into the picture's, so the rows do not overwrite each other.
        painttest::shoot(f->window.get(), u"inbox-download-"_qs + QString::fromLatin1(QTest::currentDataTag()));
    }

    // The evaluation: fields from the snapshot, the estimate in its key order.
    void theDialogOpensOnTheSnapshot() {
        QVERIFY(open());
        SuggestionDetailDialog* d = evaluate(u"ef-2"_qs);
        QVERIFY(d);
        QVERIFY(d->card()->width() <= SuggestionDetailDialog::maxWidth);
        QVERIFY(d->card()->height() <= SuggestionDetailDialog::maxHeight);
        QCOMPARE(d->prioridade(), u"media"_qs);
        // The box shows the accented label, while the value kept and sent is the plain key.
        QCOMPARE(d->prioridadeBox()->currentText(), u"Média"_qs);
        // Compared as bytes, so the order of the keys counts as well as their values. Fields with
        // nothing in them are present as empty strings, not left out.
        QCOMPARE(QByteArray::fromStdString(d->estimate().dump()),
                 QByteArray(R"({"prazo":"","valor":"","esforco":"","prioridade":"media","parecer":""})"));
        QVERIFY(d->voteLines().isEmpty());
        QVERIFY(d->isAncestorOf(QApplication::focusWidget()));
    }

    void votesAndAnUnknownPriority() {
        f = std::make_unique<EfReviewFixture>();
        QVERIFY(f->start(SignedInFixture::kAdmin));
        Json* ef = f->server().seed().suggestions.find(u"ef-4"_qs);
        (*ef)["estimate"] = Json{{"prazo", 3}, {"prioridade", ""}};
        (*ef)["approvals_manager"].push_back(Json{{"decision", "talvez"}, {"by", "ana@x"}, {"comment", "Depois"}});
        detached(f->notifier().load(true), u"test"_qs);
        QVERIFY(QTest::qWaitFor([&] { return f->notifier().state().hasData(); }));
        screen = f->show(new SuggestionsScreen(f->deps()));
        SuggestionDetailDialog* d = evaluate(u"ef-4"_qs);
        QVERIFY(d);
        // IT votes come before the manager's. The unknown decision reads as a refusal, and the
        // dash with its quotes appears only where there is a comment.
        QCOMPARE(d->voteLines(), (QStringList{
                                     u"[TI] thiago.albuquerque@grupodornell.com.br aprovou — \"Viável\""_qs,
                                     u"[Gestor] beatriz.fonseca@grupodornell.com.br aprovou"_qs,
                                     u"[Gestor] ana@x recusou — \"Depois\""_qs,
                                 }));
        // An empty priority matches no entry, so none is selected, and the estimate below keeps it
        // empty instead of taking a default.
        QCOMPARE(d->prioridadeBox()->currentIndex(), -1);
        QCOMPARE(d->prazoField()->text(), u"3"_qs);
        QCOMPARE(QString::fromStdString(d->estimate()["prioridade"].get<std::string>()), QString());
    }

    void saveSendsTheEditsAsEmAnalise() {
        QVERIFY(open());
        SuggestionDetailDialog* d = evaluate(u"ef-2"_qs);
        // Space around the text is trimmed before sending, while the line break inside it stays.
        d->efField()->setPlainText(u"  Linha 1\nLinha 2  \n"_qs);
        d->prazoField()->setText(u" 2 semanas "_qs);
        f->server().clearRequests();
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        // Waits for the dialog to be destroyed, not merely hidden, since the search finds hidden
        // ones too.
        QVERIFY(QTest::qWaitFor([&] { return !dialog(); }));
        QCOMPARE(f->calls("PUT").size(), 1);
        QCOMPARE(f->calls("PUT")[0].body,
                 QByteArray(R"({"message":"Linha 1\nLinha 2","estimate":{"prazo":"2 semanas","valor":"","esforco":"",)"
                            R"("prioridade":"media","parecer":""},"status":"em_analise"})"));
        // Shown on the page's own bar, as the dialog and its notice are gone by then.
        QVERIFY(QTest::qWaitFor([&] { return EfReviewFixture::snackText(screen->snackBar()) == SuggestionDetailDialog::kSaved; }));
    }

    // PUT then POST; a vote that fails keeps the dialog, and a second press sends both again.
    void approvingSendsBothCallsInOrder() {
        QVERIFY(open());
        SuggestionDetailDialog* d = evaluate(u"ef-2"_qs);
        f->server().clearRequests();
        DevScript refuse = DevScript::answer(409, R"({"detail":"A EF não está na etapa do TI."})");
        // Refuses once only, so the second press reaches the server's normal handling.
        refuse.times = 1;
        f->server().script("POST", u"/api/suggestions/ef-2/approve"_qs, refuse);
        QTest::mouseClick(d->approveButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !d->isBusy(); }));
        QVERIFY(dialog());
        // The server's detail is shown after a fixed prefix, inside the dialog that stays open.
        QCOMPARE(EfReviewFixture::snackText(d->ownSnack()), u"Erro: A EF não está na etapa do TI."_qs);
        QCOMPARE(f->calls("PUT").size(), 1);
        QCOMPARE(f->calls("POST").size(), 1);
        // The save before a vote leaves the status out: the vote is what moves the EF on, as the
        // last check here shows.
        QVERIFY(!f->calls("PUT")[0].body.contains("status"));
        QTest::mouseClick(d->approveButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !dialog(); }));
        // Running totals for both presses: the edits are sent again with the second vote, not only
        // the vote that failed.
        QCOMPARE(f->calls("PUT").size(), 2);
        QCOMPARE(f->calls("POST").size(), 2);
        QCOMPARE(f->calls("POST")[1].body, QByteArray(R"({"stage":"ti","decision":"aprovado","comment":""})"));
        QVERIFY(QTest::qWaitFor([&] { return EfReviewFixture::snackText(screen->snackBar()) == SuggestionDetailDialog::kVoteRecorded; }));
        QCOMPARE(lenient::textForm(*f->server().seed().suggestions.find(u"ef-2"_qs), "status"), u"aguardando_gestor"_qs);
    }

    void rejectSendsOnlyTheVote() {
        QVERIFY(open());
        SuggestionDetailDialog* d = evaluate(u"ef-2"_qs);
        // This edit is dropped on purpose of the check: a rejection sends no PUT, so only the
        // opinion travels, trimmed, as the vote's comment.
        d->efField()->setPlainText(u"mudado"_qs);
        d->parecerField()->setPlainText(u"  Inviável  "_qs);
        f->server().clearRequests();
        QTest::mouseClick(d->rejectButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !dialog(); }));
        QVERIFY(f->calls("PUT").isEmpty());
        QCOMPARE(f->calls("POST")[0].body, QByteArray(R"({"stage":"ti","decision":"recusado","comment":"Inviável"})"));
    }

    // Escape while it runs: closed, no notice, and the list still reloads.
    void closingWhileRunningShowsNothing() {
        QVERIFY(open());
        SuggestionDetailDialog* d = evaluate(u"ef-2"_qs);
        DevScript slow;
        // Long enough for Escape to arrive while the save is still waiting for its answer.
        slow.delay = std::chrono::milliseconds(300);
        slow.times = 1;
        f->server().script("PUT", u"/api/suggestions/ef-2"_qs, slow);
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        QVERIFY(d->isBusy());
        QVERIFY(!d->saveButton()->isEnabled());
        // The download does not depend on the save, so it stays usable while the other button is
        // locked.
        QVERIFY(d->docxButton()->button()->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !dialog() || !dialog()->isVisible(); }));
        // The reload follows the late answer even though the dialog has closed.
        QVERIFY(reloaded());
        // Closing does not cancel the request: the server has taken the new status.
        QCOMPARE(lenient::textForm(*f->server().seed().suggestions.find(u"ef-2"_qs), "status"), u"em_analise"_qs);
        QTest::qWait(50);
        QVERIFY(EfReviewFixture::snackText(screen->snackBar()).isEmpty());
    }

    // The page's first frame holds its frame and a skeleton of cards; the
    // cards come in the turns after it.
    void theFrameComesBeforeTheCards() {
        for (Brightness b : {Brightness::Light, Brightness::Dark}) {
            painttest::useTheme(b);
            f = std::make_unique<EfReviewFixture>();
            QVERIFY(f->start(SignedInFixture::kAdmin));
            QVERIFY(f->loaded());
            // Built and shown by hand, without letting the event loop run. The cards are made in
            // later turns, so at the next check none can exist yet.
            screen = new SuggestionsScreen(f->deps(), f->window.get());
            screen->setGeometry(f->window->rect());
            f->window->show();
            QVERIFY(screen->cards().isEmpty());
            auto* skeleton = screen->findChild<QWidget*>(u"efSkeleton"_qs);
            QVERIFY(skeleton && skeleton->isVisibleTo(screen));
            painttest::shoot(f->window.get(), u"inbox-skeleton-"_qs + QString::fromLatin1(painttest::themeName(b)));
            QTRY_VERIFY(!screen->cards().isEmpty());
            // The skeleton is removed from the page, not just hidden behind the cards.
            QVERIFY(!screen->findChild<QWidget*>(u"efSkeleton"_qs));
            QVERIFY(screen->cardColumn()->isVisible());
            // cleanup() runs only after the whole function, so each theme ends its own fixture.
            // Without this the next one would be built while the old one still lived.
            f.reset();
        }
    }

    void screenshots() {
        for (Brightness b : {Brightness::Light, Brightness::Dark}) {
            painttest::useTheme(b);
            f = std::make_unique<EfReviewFixture>();
            QVERIFY(f->start(SignedInFixture::kAdmin));
            (*f->server().seed().suggestions.find(u"ef-4"_qs))["estimate"] =
                Json{{"prazo", "3 semanas"}, {"valor", "R$ 4.000"}, {"prioridade", "alta"}};
            QVERIFY(f->loaded());
            // Tall enough to show much more of the list in one picture; the usual height comes
            // back before the dialog is opened.
            f->window->resize(1000, 2400);
            screen = f->show(new SuggestionsScreen(f->deps()));
            QTest::qWait(20);
            painttest::shoot(f->window.get(), u"inbox-"_qs + QString::fromLatin1(painttest::themeName(b)));
            f->window->resize(1000, 820);
            SuggestionDetailDialog* d = evaluate(u"ef-4"_qs);
            QVERIFY(d);
            d->parecerField()->setPlainText(u"Viável com a integração atual."_qs);
            QTest::qWait(20);
            painttest::shoot(f->window.get(), u"evaluation-votes-"_qs + QString::fromLatin1(painttest::themeName(b)));
            f.reset();
        }
    }
};

// Supplies main() with a QApplication and runs the private slots, pairing each with its _data
// function. The include after it brings in the moc output, needed because the Q_OBJECT class is
// defined in a .cpp.
QTEST_MAIN(TestSuggestionsScreen)
#include "tst_suggestions_screen.moc"
