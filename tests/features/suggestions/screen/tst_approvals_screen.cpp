/*
 * Drives the managers' approvals page with real clicks and keys and checks both what it shows and
 * what reaches the local test server. Most tests call open(), find a card by its id, press a vote
 * and let answer() reply to the question that follows. Changes to the seed are made before the
 * list is loaded, while scripted replies are set just before the action that should meet them. A
 * vote is followed by its request, a reload and a notice, so the tests wait for each stage in that
 * order.
 */
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/snack_bar.h"
#include "ef_review_fixture.h"
#include "features/suggestions/screen/approvals_screen.h"
#include "features/suggestions/views/ef_docx_button.h"
#include "features/suggestions/views/ef_parts.h"
#include "design_system/molecules/chat_button.h"

#include "widgets/lazy_card_column.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace {
const QString kRafael = u"rafael.tavares@grupodornell.com.br"_qs;  // approvals; manages Financeiro and P&D
const QString kJuliana = u"juliana.ribeiro@grupodornell.com.br"_qs;  // manages Recursos Humanos only

}  // namespace

class TestApprovalsScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<EfReviewFixture> f;
    // The window owns the page. This pointer clears itself when the page is deleted, whether by
    // the fixture's teardown or by a test that leaves mid-vote.
    QPointer<ApprovalsScreen> screen;

    // The list is loaded before the page is built, so the page starts from data and not from its
    // spinner.
    bool open(const QString& email = kRafael) {
        f = std::make_unique<EfReviewFixture>();
        if (!f->start(email) || !f->loaded()) return false;
        screen = f->show(new ApprovalsScreen(f->deps()));
        // The cards come in idle turns after the page's frame; a short list's all.
        (void)QTest::qWaitFor([&] {
            // A page with a message has no cards to wait for. Otherwise the page is ready once the
            // cards made match the column's count, so with two waiting EFs it waits for two cards.
            const LazyCardColumn* column = screen->cardColumn();
            return !screen->message().isEmpty() ||
                   (column && column->count() > 0 && screen->cards().size() == column->count());
        });
        return true;
    }
    // Looks the card up afresh on each call, since a reload or a scroll can remove it. Null means
    // that the page holds no card for that id now.
    ApprovalCard* card(const QString& id) { return EfReviewFixture::withId(screen->cards(), id); }
    // Waits for the question itself, so callers can use it straight after pressing a vote button.
    // An empty comment leaves the field untouched. The casts give both branches of the choice one
    // pointer type.
    void answer(bool yes, const QString& comment = {}) {
        QVERIFY(f->confirmOpen());
        if (!comment.isEmpty()) f->confirm()->commentField()->setPlainText(comment);
        QTest::mouseClick(yes ? static_cast<QWidget*>(f->confirm()->yesButton())
                              : static_cast<QWidget*>(f->confirm()->noButton()),
                          Qt::LeftButton);
    }

private Q_SLOTS:
    // Qt Test runs this after each test function and data row, even after a failed check, so no
    // window or session carries over to the next.
    void cleanup() { f.reset(); }

    // Only EFs waiting for the managers, in list order, with IT's evaluation.
    void showsTheWaitingEfs() {
        QVERIFY(open());
        QCOMPARE(screen->cards().size(), 2);
        QCOMPARE(screen->cards()[0]->id(), u"ef-4"_qs);
        QCOMPARE(screen->cards()[1]->id(), u"ef-5"_qs);
        // This EF carries no estimate, so each of the four values falls back to a dash, and the
        // opinion label is not made at all.
        QCOMPARE(card(u"ef-4"_qs)->infoTexts(),
                 (QStringList{u"Prazo: —"_qs, u"Valor: —"_qs, u"Esforço: —"_qs, u"Prioridade: —"_qs}));
        QVERIFY(!card(u"ef-4"_qs)->parecer());
        const auto* document = card(u"ef-4"_qs)->findChild<QPlainTextEdit*>();
        QVERIFY(document->isReadOnly());
        QVERIFY(document->toPlainText().startsWith(u"ESPECIFICAÇÃO FUNCIONAL"_qs));
    }

    void estimatesShowAsSent() {
        f = std::make_unique<EfReviewFixture>();
        QVERIFY(f->start(kRafael));
        // The seed is changed before the forced load, so the list that the page is built on
        // already carries the estimate. An empty value shows as a dash, the number 40 as plain
        // digits, and the priority exactly as it was sent.
        Json* ef = f->server().seed().suggestions.find(u"ef-4"_qs);
        (*ef)["estimate"] = Json{{"prazo", "3 semanas"}, {"valor", ""}, {"esforco", 40}, {"prioridade", "media"},
                                 {"parecer", "Viável"}};
        detached(f->notifier().load(true), u"test"_qs);
        QVERIFY(QTest::qWaitFor([&] { return f->notifier().state().hasData(); }));
        screen = f->show(new ApprovalsScreen(f->deps()));
        QCOMPARE(card(u"ef-4"_qs)->infoTexts(),
                 (QStringList{u"Prazo: 3 semanas"_qs, u"Valor: —"_qs, u"Esforço: 40"_qs, u"Prioridade: media"_qs}));
        QCOMPARE(card(u"ef-4"_qs)->parecer()->text(), u"Parecer da TI: Viável"_qs);
    }

    void theBodyFollowsTheList_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // The answer holds one EF, but in a status that does not wait for managers. The empty
        // message therefore proves the filter and not merely an empty list.
        QTest::newRow("none waiting") << QByteArray(R"({"suggestions":[{"id":"1","status":"nova"}]})") << 200
                                      << ApprovalsScreen::kEmpty;
        // By the error's text: the status digits only when the detail holds them.
        QTest::newRow("404 without a detail") << QByteArray("{}") << 404 << ApprovalsScreen::kServerNotUpdated;
        QTest::newRow("detail naming a 404") << QByteArray(R"({"detail":"Erro 404 na rota"})") << 500
                                             << ApprovalsScreen::kServerNotUpdated;
        QTest::newRow("404 with another detail") << QByteArray(R"({"detail":"Not Found"})") << 404
                                                 << ApprovalsScreen::kFailed;
        // Neither the detail nor the status has the digits 404, so the general failure text is
        // expected.
        QTest::newRow("other failure") << QByteArray(R"({"detail":"boom"})") << 500 << ApprovalsScreen::kFailed;
    }
    void theBodyFollowsTheList() {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, message);
        QVERIFY(open());
        // Scripted after open(), so the first load brings the two seeded cards and only the
        // refresh meets this answer. The final check then proves that those cards were taken away.
        f->server().script("GET", u"/api/suggestions"_qs, DevScript::answer(status, answer));
        QTest::mouseClick(screen->refreshButton(), Qt::LeftButton);
        // Checked without turning the event loop: the click itself has to put the page into its
        // loading state.
        QVERIFY(screen->isLoading());
        QVERIFY(QTest::qWaitFor([&] { return !screen->isLoading(); }));
        QCOMPARE(screen->message(), message);
        QVERIFY(screen->cards().isEmpty());
    }

    // The vote's body, then the spinner and the reloaded list without the EF.
    void approvingSendsTheVoteAndReloads_data() {
        QTest::addColumn<bool>("approve");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("notice");
        // Three blanks are trimmed to nothing, yet the comment key is still sent, with an empty
        // string.
        QTest::newRow("approve, blank comment")
            << true << u"   "_qs << QByteArray(R"({"stage":"manager","decision":"aprovado","comment":""})")
            << ApprovalCard::kApproved;
        // The blanks on both sides are cut, and the accented text goes out as plain UTF-8.
        QTest::newRow("refuse with a reason")
            << false << u"  Sem orçamento  "_qs
            << QByteArray(R"({"stage":"manager","decision":"recusado","comment":"Sem orçamento"})")
            << ApprovalCard::kRefused;
    }
    void approvingSendsTheVoteAndReloads() {
        QFETCH(bool, approve);
        QFETCH(QString, typed);
        QFETCH(QByteArray, body);
        QFETCH(QString, notice);
        QVERIFY(open());
        // Forgets the requests made while opening, so the count below covers this vote alone.
        f->server().clearRequests();
        ApprovalCard* c = card(u"ef-5"_qs);
        QTest::mouseClick(approve ? c->approveButton() : c->refuseButton(), Qt::LeftButton);
        QVERIFY(f->confirmOpen());
        QCOMPARE(f->confirm()->titleLabel()->text(), approve ? u"Aprovar EF?"_qs : u"Recusar EF?"_qs);
        answer(true, typed);
        // Both waits are needed. Before the reload starts the page is not loading either, so
        // waiting only for the end would pass at once, with the old list still shown.
        QVERIFY(QTest::qWaitFor([&] { return screen->isLoading(); }));
        QVERIFY(QTest::qWaitFor([&] { return !screen->isLoading(); }));
        const QList<DevRequest> posts = f->calls("POST");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].path, u"/api/suggestions/ef-5/approve"_qs);
        QCOMPARE(posts[0].body, body);
        // The vote changed the EF's status on the server, so the reloaded list no longer has it
        // among the waiting ones.
        QVERIFY(!card(u"ef-5"_qs));
        QCOMPARE(EfReviewFixture::snackText(screen->snackBar()), notice);
    }

    // Each vote's yes in its own colour, both themes: "Aprovar" on the
    // approvals' green, "Recusar" on the red of its "EF recusada." notice.
    void eachVoteIsFilledInItsColour_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("approve");
        QTest::addColumn<QColor>("fill");
        // Two themes by two votes give four rows. The expected fill depends on the vote alone and
        // is the same in light and dark.
        for (const bool dark : {false, true}) {
            const char* theme = dark ? "dark" : "light";
            QTest::addRow("%s, Aprovar", theme) << dark << true << QColor::fromRgb(0xFF10B981);
            QTest::addRow("%s, Recusar", theme) << dark << false << QColor::fromRgb(0xFFFF5252);
        }
    }
    void eachVoteIsFilledInItsColour() {
        QFETCH(bool, dark);
        QFETCH(bool, approve);
        QFETCH(QColor, fill);
        // The theme is set before the page is built. The fixture's destructor puts the light one
        // back.
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        QVERIFY(open());
        ApprovalCard* c = card(u"ef-5"_qs);
        QTest::mouseClick(approve ? c->approveButton() : c->refuseButton(), Qt::LeftButton);
        QVERIFY(f->confirmOpen());
        QuestionDialog* question = f->confirm();
        // Waits until the question has settled with the focus in its comment field before its
        // colours are read and its picture taken.
        QTRY_COMPARE(QApplication::focusWidget(), question->commentField());
        COMPARE_COLOR(painttest::fillOf(question->yesButton()), fill);
        painttest::shoot(f->window.get(), QStringLiteral("approvals-vote-%1-%2").arg(approve ? u"approve"_qs : u"refuse"_qs,
                                                                                    dark ? u"dark"_qs : u"light"_qs));
        // Answers no, so the question closes without a vote.
        answer(false);
    }

    // The reload every opening starts lands while "Aprovar EF?" is open with
    // a comment typed: the question stays, and its answer is the vote.
    void anOpenDecisionOutlivesTheOpeningReload() {
        QVERIFY(open());
        // Weak pointers here and for the question turn null if the reload replaces either object,
        // so the checks fail cleanly instead of reading freed memory.
        QPointer<ApprovalCard> kept = card(u"ef-5"_qs);
        // Delays only the next list answer by 300 ms. The question is already open with its
        // comment typed when the reload is started below.
        f->hold("GET", u"/api/suggestions"_qs, 300);
        QTest::mouseClick(kept->approveButton(), Qt::LeftButton);
        QVERIFY(f->confirmOpen());
        QPointer<QuestionDialog> question = f->confirm();
        question->commentField()->setPlainText(u"Pode seguir"_qs);
        // The spy is connected before the load starts, so the change cannot slip by unseen. Its
        // 3000 ms limit leaves ample room for the 300 ms delay.
        QSignalSpy landed(&f->notifier(), &SuggestionsNotifier::changed);
        detached(f->notifier().load(false), u"opening reload"_qs);
        QVERIFY(landed.wait(3000));
        // Gives work queued by the change, such as rebuilding cards or deferred deletion, time to
        // run before the question is checked.
        QTest::qWait(50);
        QVERIFY(question && question->isVisible());
        QCOMPARE(question->commentField()->toPlainText(), u"Pode seguir"_qs);
        // Compares pointers: it must be the very same card object, not a new one with the same id.
        QCOMPARE(card(u"ef-5"_qs), kept.data());
        painttest::shoot(f->window.get(), u"approvals-confirm-after-reload"_qs);
        f->server().clearRequests();
        QTest::mouseClick(question->yesButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return f->calls("POST").size() == 1; }));
        QCOMPARE(f->calls("POST")[0].body,
                 QByteArray(R"({"stage":"manager","decision":"aprovado","comment":"Pode seguir"})"));
        QVERIFY(QTest::qWaitFor([&] { return !screen->isLoading() && !card(u"ef-5"_qs); }));
    }

    // An EF that still waits for other managers after the vote keeps an idle card.
    void aCardThatStaysIsIdleAfterItsVote() {
        QVERIFY(open());
        QPointer<ApprovalCard> kept = card(u"ef-4"_qs);
        // The scripted success replaces the server's own handling for one request, so the EF's
        // status stays as it was and the reload lists it again.
        DevScript stillWaiting = DevScript::answer(200, R"({"ok":true})");
        stillWaiting.times = 1;
        f->server().script("POST", u"/api/suggestions/ef-4/approve"_qs, stillWaiting);
        QTest::mouseClick(kept->approveButton(), Qt::LeftButton);
        answer(true);
        QVERIFY(QTest::qWaitFor([&] { return screen->isLoading(); }));
        QVERIFY(QTest::qWaitFor([&] { return !screen->isLoading(); }));
        // The card is kept across the reload and not remade, so its busy state must have been
        // cleared explicitly.
        QCOMPARE(card(u"ef-4"_qs), kept.data());
        QVERIFY(!kept->isBusy());
        QVERIFY(kept->approveButton()->isEnabled());
    }

    void cancellingSendsNothing_data() {
        QTest::addColumn<int>("how");  // 0 Cancelar, 1 Escape, 2 a press beside the card
        QTest::newRow("Cancelar") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("beside") << 2;
    }
    void cancellingSendsNothing() {
        QFETCH(int, how);
        QVERIFY(open());
        f->server().clearRequests();
        QTest::mouseClick(card(u"ef-4"_qs)->approveButton(), Qt::LeftButton);
        QVERIFY(f->confirmOpen());
        QPointer<QuestionDialog> dialog = f->confirm();
        // Escape goes to whichever widget has the focus inside the question. The point 5, 5 is in
        // the corner of the dialog's widget, outside the card drawn in it.
        if (how == 0) QTest::mouseClick(dialog->noButton(), Qt::LeftButton);
        else if (how == 1) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        // Closing may hide the dialog or delete it, and the weak pointer lets either count.
        QVERIFY(QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }));
        // Leaves time for a vote sent by mistake to reach the server, since an immediate check
        // could miss it.
        QTest::qWait(50);
        QVERIFY(f->calls("POST").isEmpty());
        QVERIFY(!card(u"ef-4"_qs)->isBusy());
    }

    // A refusal of the stand-in: "Erro: " and its text, docked; nothing reloads.
    void aRefusedVoteShowsItsText() {
        // This account does not manage the EF's area. The card and its buttons are shown all the
        // same, and it is the server that turns the vote down.
        QVERIFY(open(kJuliana));
        f->server().clearRequests();
        ApprovalCard* c = card(u"ef-4"_qs);
        QVERIFY(c);
        QTest::mouseClick(c->approveButton(), Qt::LeftButton);
        answer(true);
        QVERIFY(QTest::qWaitFor([&] { return !EfReviewFixture::snackText(screen->snackBar()).isEmpty(); }));
        QCOMPARE(EfReviewFixture::snackText(screen->snackBar()), u"Erro: Apenas os gestores da área votam nesta EF."_qs);
        QVERIFY(!c->isBusy());
        QVERIFY(c->approveButton()->isEnabled());
        // The requests were cleared after opening, so zero list requests means that the refused
        // vote started no reload.
        QCOMPARE(f->calls("GET").size(), 0);
    }

    void busyWhileTheVoteRuns() {
        QVERIFY(open());
        DevScript slow;
        // A delay of 400 ms keeps the vote running long enough to check the buttons and take the
        // picture. Both buttons are disabled, and the pressed one also shows itself as busy.
        slow.delay = std::chrono::milliseconds(400);
        slow.times = 1;
        f->server().script("POST", u"/api/suggestions/ef-5/approve"_qs, slow);
        ApprovalCard* c = card(u"ef-5"_qs);
        QTest::mouseClick(c->approveButton(), Qt::LeftButton);
        answer(true);
        QVERIFY(QTest::qWaitFor([&] { return c->isBusy(); }));
        QVERIFY(!c->approveButton()->isEnabled());
        QVERIFY(!c->refuseButton()->isEnabled());
        QVERIFY(c->approveButton()->isBusy());
        painttest::shoot(screen, u"approvals-busy"_qs);
        // Lets the vote and its reload finish before the fixture is taken down.
        QVERIFY(QTest::qWaitFor([&] { return !screen->isLoading() && !card(u"ef-5"_qs); }));
    }

    // Leaving mid-vote: no notice anywhere, and the vote and the reload complete.
    void leavingMidVoteShowsNothing() {
        QVERIFY(open());
        DevScript slow;
        slow.delay = std::chrono::milliseconds(300);
        slow.times = 1;
        f->server().script("POST", u"/api/suggestions/ef-5/approve"_qs, slow);
        QTest::mouseClick(card(u"ef-5"_qs)->approveButton(), Qt::LeftButton);
        answer(true);
        // The request has to be at the server before the page goes, otherwise this would test
        // leaving before the vote and not during it.
        QVERIFY(QTest::qWaitFor([&] { return !f->calls("POST").isEmpty(); }));
        // Deleting the page takes it out of the window's children and clears the weak pointer. The
        // notifier belongs to the session and lives on, so it can still finish the vote and the
        // reload.
        delete screen.data();
        QVERIFY(QTest::qWaitFor([&] { return f->notifier().state().hasData(); }, 3000));
        // Reads the status from the server's own data, which proves that the vote was carried out
        // although nobody was left to see its answer.
        QCOMPARE(u"aprovada"_qs, lenient::textForm(*f->server().seed().suggestions.find(u"ef-5"_qs), "status"));
        QVERIFY(f->window->findChildren<SnackBar*>().isEmpty());
    }

    // A vote under way keeps its card through a scroll that gives the cards
    // around it back; its answer lands while it is far off, and the cards
    // come back as they were.
    void aVoteUnderWaySurvivesTheScroll() {
        // The setup is done by hand because open() waits for a card for every EF, and a column of
        // 40 does not hold them all at once.
        f = std::make_unique<EfReviewFixture>();
        QVERIFY(f->start(kRafael));
        QList<Json>& all = f->server().seed().suggestions.suggestions;
        const Json waiting = *f->server().seed().suggestions.find(u"ef-5"_qs);
        all.clear();
        // Copies of an EF that this account may approve, with ids from ef-0 to ef-39, so any of
        // them can be voted on.
        for (int i = 0; i < 40; ++i) {
            Json s = waiting;
            s["id"] = "ef-" + std::to_string(i);
            all << s;
        }
        QVERIFY(f->loaded());
        screen = f->show(new ApprovalsScreen(f->deps()));
        QTRY_VERIFY(card(u"ef-0"_qs) && card(u"ef-1"_qs));
        // Once the column stands at its width, the scroll bar in.
        auto* list = screen->findChild<QScrollArea*>(u"approvalsList"_qs);
        QTRY_VERIFY(list->verticalScrollBar()->isVisible());
        QTRY_COMPARE(card(u"ef-0"_qs)->width(), list->viewport()->width());
        // Taken only after the scroll bar is in and the width has settled. A picture at the
        // earlier width could not match the one compared at the end.
        const QImage face = card(u"ef-0"_qs)->grab().toImage();
        // The vote's answer waits 1500 ms, so the scroll runs while the vote is still under way.
        f->hold("POST", u"/api/suggestions/ef-1/approve"_qs, 1500);
        QPointer<ApprovalCard> voting = card(u"ef-1"_qs);
        QTest::mouseClick(voting->approveButton(), Qt::LeftButton);
        answer(true);
        QVERIFY(QTest::qWaitFor([&] { return voting->isBusy(); }));

        auto* scroll = screen->findChild<QScrollArea*>(u"approvalsList"_qs);
        QScrollBar* bar = scroll->verticalScrollBar();
        // Moves one viewport height per check, so the cards along the way come into view in turn.
        // The maximum is read again each time, as the range can change while cards are made. It
        // ends at the true bottom with the last card built.
        QVERIFY(QTest::qWaitFor([&] {
            if (bar->value() < bar->maximum()) bar->setValue(bar->value() + scroll->viewport()->height());
            return card(u"ef-39"_qs) && bar->value() == bar->maximum();
        }));
        // ef-0 is given back while its neighbour ef-1, scrolled just as far away, keeps the same
        // object because its vote is running.
        QTRY_VERIFY(!card(u"ef-0"_qs));
        QCOMPARE(card(u"ef-1"_qs), voting.data());
        QVERIFY(QTest::qWaitFor([&] { return EfReviewFixture::snackText(screen->snackBar()) == ApprovalCard::kApproved; }));
        QCOMPARE(u"aprovada"_qs, lenient::textForm(*f->server().seed().suggestions.find(u"ef-1"_qs), "status"));

        bar->setValue(0);
        QTRY_VERIFY(card(u"ef-0"_qs));
        // The remade card must match the first picture pixel for pixel. It is retried because
        // layout and painting may need a few turns.
        QTRY_COMPARE(card(u"ef-0"_qs)->grab().toImage(), face);
        // Now that the vote has ended, ef-1 is no longer kept alive and no longer waits for the
        // managers.
        QTRY_VERIFY(!card(u"ef-1"_qs));
    }

    void keyboardReachesTheCard() {
        QVERIFY(open());
        ApprovalCard* c = card(u"ef-5"_qs);
        c->approveButton()->setFocus(Qt::TabFocusReason);
        // Space presses a focused button in Qt, so the question opens without the mouse. Escape
        // then has to work from wherever the question placed the focus.
        QTest::keyClick(c->approveButton(), Qt::Key_Space);
        QVERIFY(f->confirmOpen());
        QVERIFY(f->confirm()->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !f->confirm() || !f->confirm()->isVisible(); }));
        // The focus policy is a set of bits, so the test looks for the Tab bit and accepts click
        // focus beside it.
        QVERIFY(c->refuseButton()->focusPolicy() & Qt::TabFocus);
        QVERIFY(c->docxButton()->button()->focusPolicy() & Qt::TabFocus);
    }

    // The list is no stop of its own, where the focus would show no ring:
    // Tab goes round the window through the cards' stops alone, and then
    // Shift+Tab from "Voltar" goes into the last card.
    void theListIsNoStop() {
        QVERIFY(open());
        QWidget* back = screen->backButton();
        back->setFocus(Qt::TabFocusReason);
        // Twenty presses are the limit, so a Tab order that never returns fails in the comparison
        // below and does not loop forever.
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != screen->cardColumn());
            if (QApplication::focusWidget() == back) break;
        }
        QCOMPARE(QApplication::focusWidget(), back);
        QTest::keyClick(back, Qt::Key_Backtab);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // Backwards from the first stop, the focus wraps round to the end of the window. On
        // failure the message names the class of the widget that took it.
        QVERIFY2(screen->cardColumn()->column()->isAncestorOf(focus), focus->metaObject()->className());
    }

    void backGoesToTheHub() {
        QVERIFY(open());
        QTest::mouseClick(screen->backButton(), Qt::LeftButton);
        QCOMPARE(f->backs, 1);
    }

    void screenshots() {
        for (Brightness b : {Brightness::Light, Brightness::Dark}) {
            // Set anew in each round before the page is built, because f.reset() at the end of the
            // round returns the theme to light.
            painttest::useTheme(b);
            QVERIFY(open());
            const QString theme = QString::fromLatin1(painttest::themeName(b));
            painttest::shoot(f->window.get(), u"approvals-cards-"_qs + theme);
            QTest::mouseClick(card(u"ef-4"_qs)->refuseButton(), Qt::LeftButton);
            QVERIFY(f->confirmOpen());
            f->confirm()->commentField()->setPlainText(u"Sem orçamento este ano"_qs);
            painttest::shoot(f->window.get(), u"approvals-confirm-"_qs + theme);
            QTest::mouseClick(f->confirm()->noButton(), Qt::LeftButton);
            // Scripted only after the card pictures, so the refresh turns the same page from cards
            // to its empty message.
            f->server().script("GET", u"/api/suggestions"_qs, DevScript::answer(200, R"({"suggestions":[]})"));
            QTest::mouseClick(screen->refreshButton(), Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return screen->message() == ApprovalsScreen::kEmpty; }));
            painttest::shoot(f->window.get(), u"approvals-empty-"_qs + theme);
            f.reset();
        }
    }
};

QTEST_MAIN(TestApprovalsScreen)
#include "tst_approvals_screen.moc"
