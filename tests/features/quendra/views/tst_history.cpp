/*
 * Drives the history sheet through real widgets: a small window holds one focused button, the
 * sheet is laid over it, and the tests press keys, click and feed it new chat states. The state
 * comes from chatState(), whose running question reads its time from one shared variable, so
 * elapsed times are exact. Deletes go to coroutines that note the id and can be held open on a
 * timer, which lets a test look at the sheet while a delete is still running. What the tests then
 * check is the rows, the confirmation, the signals, where the focus ends up and, for rings and
 * colours, the painted pixels.
 */
#include "design_system/atoms/plain_label.h"
#include "design_system/keyboard_and_text_checks.h"
#include "features/agents/dornell_agent.h"
#include "features/quendra/views/history.h"
#include "features/quendra/views/view_parts.h"
#include "platform/app_error.h"

#include "widgets/paint_test_helpers.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

// Makes Brightness a metatype, so it can be the type of the test data column in screenshots_data()
// and be fetched in rowTheme().
Q_DECLARE_METATYPE(Brightness)

namespace {

// Picks the agent by position, so the third place in builtInAgents() has to stay this agent's.
const DornellAgent& quendra() { return agents::builtInAgents()[2]; }
CoresDoQuendra cores(bool escuro = false) { return CoresDoQuendra::de(quendra(), escuro); }

// The clock behind the running questions, in milliseconds. The states hold a function that reads
// it, not a copy, so a change here also reaches states already handed to a sheet.
qint64 g_nowMs = 0;

// Three conversations; the second is current, the third has a question running since 0.
QuendraChatState chatState(qint64 nowMs = 65'000) {
    // Sets the shared clock for earlier states too: a plain chatState() after chatState(66'000)
    // puts the time back to 65,000 ms.
    g_nowMs = nowMs;
    QuendraChatState s;
    // The markup in the first title is deliberate input: rowsFollowTheState() expects it back
    // unchanged, as literal text.
    s.conversas = {{"chat_1", "Normas de <b>esterilidade</b>", "quendra"},
                   {"chat_2", "Relatório do lote 42", "quendra"},
                   {"chat_3", "Ensaios de endotoxinas", "quendra"}};
    s.chatId = QStringLiteral("chat_2");
    ConsultaEmCurso running;
    running.chatId = QStringLiteral("chat_3");
    // Read at each call, so the elapsed time follows g_nowMs. No start is set here; with a start
    // of 0, a clock of 65,000 ms gives 65 s, shown as 01:05.
    running.monotonicClock = [] { return g_nowMs; };
    s.consultas.insert(running.chatId, running);
    return s;
}

// A screen with a focused control under the sheet.
struct Stage {
    QWidget window;
    // Owned by the window as its child. Tests use it to see that the focus returns to the screen
    // once the sheet is gone.
    QPushButton* below;
    Stage() : below(new QPushButton(QStringLiteral("abaixo"), &window)) {
        window.resize(720, 640);
        below->move(20, 20);
        // Activation may complete only later, through the event loop, so tests that depend on the
        // focus first wait with qWaitForWindowActive().
        window.show();
        window.activateWindow();
        below->setFocus();
    }
    // The assistant's screen colour behind the sheet.
    void paintScreen(bool dark) {
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, dark ? quendra().bgDark : quendra().bgLight);
        window.setPalette(pal);
        window.setAutoFillBackground(true);
    }
};

// Notes the id before it can suspend, so a filled list means the delete has started, not that it
// has ended. Without a gate it ends at once. With one it waits for the next timeout, so the gate
// must be started only after the id has appeared; a timeout fired earlier would be missed. The id
// is taken by value to stay alive across the suspension.
QCoro::Task<void> recordDelete(QStringList* deleted, QTimer* gate, QString id) {
    *deleted << id;
    if (gate) co_await qCoro(gate, &QTimer::timeout);
}

// A sheet over `stage` recording its deletes, with "chat_1"'s delete
// reached by Tab and pressed with Return.
QuendraHistory* sheetAskingByKeyboard(Stage& stage, QStringList* deleted) {
    // The window is the parent and so owns the sheet; nobody deletes it by hand.
    auto* sheet = new QuendraHistory(
        chatState(), cores(), [deleted](QString id) { return recordDelete(deleted, nullptr, id); }, &stage.window);
    QAbstractButton* remove = sheet->linha("chat_1")->deleteButton();
    // Null tells the caller that Tab never reached the button; the sheet still exists under the
    // window.
    if (!uichecks::tabTo(&stage.window, remove)) return nullptr;
    QTest::keyClick(remove, Qt::Key_Return);
    return sheet;
}

// A delete the server refuses, after `gate` when given.
QCoro::Task<void> refuseDelete(QStringList* deleted, QTimer* gate, QString id) {
    *deleted << id;
    if (gate) co_await qCoro(gate, &QTimer::timeout);
    // Thrown inside a coroutine, the error is kept in the task and comes out where the task is
    // awaited, not where this function is called. That holds without a gate too.
    throw AppError(QStringLiteral("Não foi possível apagar a conversa agora."), 500);
}

// The theme of the test's row, put in force.
Brightness rowTheme() {
    // Reads the current data row, so the calling test needs a "brightness" column. Callers run
    // this before they build the Stage, so its widgets are created with the theme already in
    // force.
    QFETCH(Brightness, brightness);
    painttest::useTheme(brightness);
    return brightness;
}

QuendraConfirmation* confirmationOf(QuendraHistory* sheet) {
    QuendraConfirmation* c = nullptr;
    // QTRY_VERIFY leaves the enclosing function with a bare return when it times out, which a
    // function returning a pointer can't have. The lambda takes that return instead: the failure
    // is recorded, c stays null and null is handed back. The retry is needed because a key press
    // may open the question only after some event loop turns.
    [&] { QTRY_VERIFY((c = sheet->confirmacao()) != nullptr); }();
    return c;
}

}  // namespace

// The tests keep no members: every one builds its own Stage and sheet, and a slot ending in _data
// supplies the rows for the test of the same name.
class TestHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Checks the plain entries first, then the widgets made from an equal state, so a failure
    // shows whether the data or the sheet is at fault.
    void rowsFollowTheState() {
        const QList<HistoryEntry> linhas = historyEntries(chatState());
        QCOMPARE(linhas.size(), 3);
        QCOMPARE(linhas[0], (HistoryEntry{"chat_1", "Normas de <b>esterilidade</b>", false, std::nullopt}));
        QCOMPARE(linhas[1], (HistoryEntry{"chat_2", "Relatório do lote 42", true, std::nullopt}));
        QCOMPARE(linhas[2], (HistoryEntry{"chat_3", "Ensaios de endotoxinas", false, u"consultando · 01:05"_qs}));

        Stage stage;
        // No delete function is given; this test never confirms a delete.
        auto* sheet = new QuendraHistory(chatState(), cores(), {}, &stage.window);
        QCOMPARE(sheet->novaConversa()->linha().titulo, u"Nova conversa"_qs);
        // isHidden() tells whether the button itself was hidden, whatever the state of its
        // parents, so the check doesn't depend on the sheet being on screen.
        QVERIFY(sheet->novaConversa()->deleteButton()->isHidden());
        QCOMPARE(sheet->linhas().size(), 3);
        QCOMPARE(sheet->linha("chat_3")->icone(), QuendraHistoryRow::Icon::proposing);
        QVERIFY(sheet->linha("chat_3")->deleteButton()->isHidden());  // a running question cannot be deleted
        QCOMPARE(sheet->linha("chat_1")->icone(), QuendraHistoryRow::Icon::conversa);
        QVERIFY(!sheet->linha("chat_1")->deleteButton()->isHidden());
        QCOMPARE(sheet->linha("chat_1")->deleteButton()->toolTip(), PlainText::toolTip(u"Apagar conversa"_qs));
    }

    // The sheet follows the chat state in place: times tick on the same row,
    // which keeps the focus; a deleted conversation goes; a finished question
    // gets its delete button back.
    void followsTheStateKeepingFocus() {
        Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        auto* sheet = new QuendraHistory(chatState(), cores(), {}, &stage.window);
        // Kept to compare addresses later: the same pointer after present() shows that the row was
        // updated and not rebuilt, which would have lost its focus.
        QuendraHistoryRow* running = sheet->linha("chat_3");
        QVERIFY(uichecks::tabTo(&stage.window, running->openButton()));
        // One second on: 66,000 ms must read 01:06 in the same row.
        sheet->present(chatState(66'000));
        QCOMPARE(sheet->linha("chat_3"), running);
        QCOMPARE(running->linha().proposing, u"consultando · 01:06"_qs);
        QVERIFY(running->openButton()->hasFocus());

        QuendraChatState later = chatState();
        // With "chat_1" gone, "chat_3" moves from index 2 to index 1, so its row has to be matched
        // by id and not by position.
        later.conversas.removeAt(0);
        later.consultas.clear();
        sheet->present(later);
        QCOMPARE(sheet->linhas().size(), 2);
        QVERIFY(!sheet->linha("chat_1"));
        QCOMPARE(sheet->linha("chat_3"), running);
        QVERIFY(!running->deleteButton()->isHidden());
        QVERIFY(running->openButton()->hasFocus());
    }

    // Only "Apagar" deletes; "Cancelar", Esc and a click beside the question
    // leave everything as it was, with the sheet still open.
    void deleteAsksFirst_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("deletes");
        QTest::newRow("Apagar") << "Apagar" << true;
        QTest::newRow("Cancelar") << "Cancelar" << false;
        QTest::newRow("Esc") << "Esc" << false;
        QTest::newRow("click beside") << "beside" << false;
    }
    void deleteAsksFirst() {
        QFETCH(QString, answer);
        QFETCH(bool, deletes);
        Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        QStringList deleted;
        QuendraHistory* sheet = sheetAskingByKeyboard(stage, &deleted);
        QVERIFY(sheet);
        QAbstractButton* remove = sheet->linha("chat_1")->deleteButton();
        QuendraConfirmation* confirm = confirmationOf(sheet);
        QVERIFY(confirm);
        QCOMPARE(confirm->pergunta()->text(), u"Apagar esta conversa?"_qs);
        QCOMPARE(confirm->cancelButton()->rotulo(), u"Cancelar"_qs);
        QCOMPARE(confirm->deleteButton()->rotulo(), u"Apagar"_qs);
        // The focus starts on the harmless answer, so pressing Return again right away would
        // cancel.
        QVERIFY(confirm->cancelButton()->hasFocus());
        // Turns null when the confirmation is destroyed, which the raw pointer can't show. The
        // wait below relies on it.
        QPointer<QuendraConfirmation> watched(confirm);
        if (answer == "Apagar") {
            QVERIFY(uichecks::tabTo(&stage.window, confirm->deleteButton()));
            QTest::keyClick(confirm->deleteButton(), Qt::Key_Return);
        } else if (answer == "Cancelar") {
            QTest::mouseClick(confirm->cancelButton(), Qt::LeftButton);
        } else if (answer == "Esc") {
            // Esc goes to whatever holds the focus, as a real key press would, and must close only
            // the question and not the sheet beneath.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            // The click is sent to the confirmation itself, near its top left corner and away from
            // the question.
            QTest::mouseClick(confirm, Qt::LeftButton, {}, QPoint(5, 5));
        }
        QTRY_VERIFY(!watched);
        // Gives queued work a chance to run, so that a delete wrongly started by a cancelling
        // answer would be in the list before the comparison.
        QCoreApplication::processEvents();
        QCOMPARE(deleted, deletes ? QStringList{"chat_1"} : QStringList{});
        QVERIFY(!sheet->isDismissed());
        QVERIFY(sheet->isVisible());
        QVERIFY(remove->hasFocus());  // back where the question was asked from
    }

    // The question opened from the keyboard shows the ring on "Cancelar",
    // where its focus starts, even when the pointer had put the focus on the
    // delete button; opened by the mouse it shows none.
    void confirmationShowsWhereTheFocusIs_data() {
        QTest::addColumn<QString>("focusBy");  // how the delete button got the focus
        QTest::addColumn<int>("key");          // what pressed it; 0 is the mouse
        QTest::addColumn<bool>("ring");
        QTest::newRow("Tab, Return") << "tab" << int(Qt::Key_Return) << true;
        QTest::newRow("Tab, Space") << "tab" << int(Qt::Key_Space) << true;
        QTest::newRow("click, Return") << "click" << int(Qt::Key_Return) << true;
        QTest::newRow("click, Space") << "click" << int(Qt::Key_Space) << true;
        QTest::newRow("mouse") << "click" << 0 << false;
    }
    void confirmationShowsWhereTheFocusIs() {
        QFETCH(QString, focusBy);
        QFETCH(int, key);
        QFETCH(bool, ring);
        // Set before the widgets exist, since the ring is later looked for by its colour in the
        // picture.
        painttest::useTheme(Brightness::Light);
        Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        auto* sheet = new QuendraHistory(chatState(), cores(), {}, &stage.window);
        QAbstractButton* remove = sheet->linha("chat_1")->deleteButton();
        // Both branches leave the focus on the delete button and differ in how it got there. A
        // real click would already open the question, so the mouse case sets the focus with the
        // mouse reason instead.
        if (focusBy == "tab") QVERIFY(uichecks::tabTo(&stage.window, remove));
        else remove->setFocus(Qt::MouseFocusReason);
        if (key) QTest::keyClick(remove, Qt::Key(key));
        else QTest::mouseClick(remove, Qt::LeftButton);
        QuendraConfirmation* confirm = confirmationOf(sheet);
        QVERIFY(confirm);
        QWidget* cancel = confirm->cancelButton();
        QVERIFY(cancel->hasFocus());
        const QImage shot = stage.window.grab().toImage();
        // The picture covers the whole window, so the button's rectangle is moved into window
        // coordinates before the ring is searched for around it.
        const QRect shape(cancel->mapTo(&stage.window, QPoint()), cancel->size());
        if (ring) QVERIFY(uichecks::ringShows(shot, shape, FocusRing::color(cancel), true));
        else QVERIFY(uichecks::ringAbsent(shot, shape, FocusRing::color(cancel), true));
    }

    // A question that starts in the conversation while its delete is being
    // confirmed makes it one that may not be deleted: the confirmation goes
    // as "Cancelar" and nothing is deleted.
    void aQuestionStartingWithdrawsTheConfirmation() {
        Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        QStringList deleted;
        QuendraHistory* sheet = sheetAskingByKeyboard(stage, &deleted);
        QVERIFY(sheet);
        QPointer<QuendraConfirmation> confirm = confirmationOf(sheet);
        QVERIFY(confirm);
        // The same three conversations, but "chat_1" now has a running question as well as
        // "chat_3".
        QuendraChatState asking = chatState();
        ConsultaEmCurso question;
        question.chatId = QStringLiteral("chat_1");
        question.monotonicClock = [] { return g_nowMs; };
        asking.consultas.insert(question.chatId, question);
        sheet->present(asking);
        // The confirmation must be withdrawn by the time present() returns. Its destruction may
        // come later, so both a null pointer and a dismissed one are accepted here, and the next
        // line waits for null.
        QVERIFY(!confirm || confirm->isDismissed());
        QTRY_VERIFY(!confirm);
        QCoreApplication::processEvents();
        QVERIFY(deleted.isEmpty());
        QVERIFY(sheet->linha("chat_1")->deleteButton()->isHidden());
        // The button that asked is now hidden and can't take the focus back, so the row's open
        // button gets it.
        QVERIFY(sheet->linha("chat_1")->openButton()->hasFocus());
        // Once the question ended the row may be deleted again.
        sheet->present(chatState());
        sheet->linha("chat_1")->deleteButton()->click();
        confirmationOf(sheet)->deleteButton()->click();
        // Exactly one entry for the whole test: the withdrawn confirmation added nothing and the
        // second one deleted once.
        QTRY_COMPARE(deleted, QStringList{"chat_1"});
    }

    // While a delete runs its row's button does nothing; once it ends it
    // answers again (a failed delete leaves the row to try once more).
    void oneDeleteAtATime() {
        Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        QTimer gate;
        // Left unstarted, so the delete stays suspended until the test calls start().
        gate.setSingleShot(true);
        QStringList deleted;
        auto* sheet = new QuendraHistory(
            chatState(), cores(), [&](QString id) { return recordDelete(&deleted, &gate, id); }, &stage.window);
        QAbstractButton* remove = sheet->linha("chat_1")->deleteButton();
        remove->click();
        QuendraConfirmation* confirm = confirmationOf(sheet);
        confirm->deleteButton()->click();
        // The id is added and the wait on the gate set up in one run of the coroutine, so once the
        // id shows here, a start of the gate can't come too early.
        QTRY_COMPARE(deleted, QStringList{"chat_1"});
        remove->click();
        QCoreApplication::processEvents();
        // The click during the running delete must not even open the question.
        QVERIFY(!sheet->confirmacao());
        gate.start(0);
        // A single-shot timer goes inactive when it fires. The events processed next let the sheet
        // finish its side of the delete before the button is tried again.
        QTRY_VERIFY(!gate.isActive());
        QCoreApplication::processEvents();
        remove->click();
        QVERIFY(confirmationOf(sheet));
    }

    // Opening a row or "Nova conversa" reports once and closes the sheet;
    // Esc closes it too. The focus goes back to the screen.
    void choosingCloses_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("row by mouse") << "row";
        QTest::newRow("row by keyboard") << "row key";
        QTest::newRow("new conversation") << "new";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("click on the dim") << "dim";
    }
    void choosingCloses() {
        QFETCH(QString, how);
        Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        // Watched because the sheet is expected to destroy itself after closing, which the last
        // check waits for.
        QPointer<QuendraHistory> sheet = new QuendraHistory(chatState(), cores(), {}, &stage.window);
        QSignalSpy chosen(sheet.data(), &QuendraHistory::conversationChosen);
        QSignalSpy fresh(sheet.data(), &QuendraHistory::newConversationRequested);
        QSignalSpy closed(sheet.data(), &QuendraOverlay::closed);
        // The sheet opens with the focus on "Nova conversa"; tabStaysInside() counts its Tab
        // presses from there.
        QVERIFY(sheet->novaConversa()->openButton()->hasFocus());
        if (how == "row") {
            QAbstractButton* open = sheet->linha("chat_1")->openButton();
            QTest::mouseClick(open, Qt::LeftButton);
        } else if (how == "row key") {
            // Uses the conversation with a running question on purpose: it can't be deleted but
            // must still open.
            QAbstractButton* open = sheet->linha("chat_3")->openButton();
            QVERIFY(uichecks::tabTo(&stage.window, open));
            QTest::keyClick(open, Qt::Key_Return);
        } else if (how == "new") {
            QTest::keyClick(sheet->novaConversa()->openButton(), Qt::Key_Space);
        } else if (how == "esc") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            // A corner of the sheet outside its panel, where only the dimmed screen shows.
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
        }
        QTRY_COMPARE(closed.size(), 1);  // Return presses as an animated click
        // Matches both "row" and "row key"; the other ways must not report a conversation.
        QCOMPARE(chosen.size(), how.startsWith("row") ? 1 : 0);
        if (how == "row") QCOMPARE(chosen[0][0].toString(), u"chat_1"_qs);
        if (how == "row key") QCOMPARE(chosen[0][0].toString(), u"chat_3"_qs);
        QCOMPARE(fresh.size(), how == "new" ? 1 : 0);
        QVERIFY(stage.below->hasFocus());
        QTRY_VERIFY(!sheet);
    }

    // Tab goes round the sheet's own controls, skipping the screen below and
    // the hidden delete button of a running question, with a visible ring.
    void tabStaysInside() {
        painttest::useTheme(Brightness::Light);
        Stage stage;
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        auto* sheet = new QuendraHistory(chatState(), cores(), {}, &stage.window);
        QList<QWidget*> seen;
        // There are six stops, as "chat_3" offers no delete button. Starting from "Nova conversa",
        // the sixth press returns to it and the seventh lands on "chat_1" again, which proves the
        // round closes without reaching the button below.
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget();
        }
        const QList<QWidget*> order{sheet->linha("chat_1")->openButton(), sheet->linha("chat_1")->deleteButton(),
                                    sheet->linha("chat_2")->openButton(), sheet->linha("chat_2")->deleteButton(),
                                    sheet->linha("chat_3")->openButton(), sheet->novaConversa()->openButton(),
                                    sheet->linha("chat_1")->openButton()};
        QCOMPARE(seen, order);
        for (QWidget* target : {static_cast<QWidget*>(sheet->linha("chat_2")->openButton())}) {
            QVERIFY(uichecks::tabTo(&stage.window, target));
            const QImage shot = stage.window.grab().toImage();
            QRect shape(target->mapTo(&stage.window, QPoint()), target->size());
            QVERIFY(uichecks::ringShows(shot, shape, FocusRing::color(target), true));
        }
    }

    // A delete that fails says so in the sheet, the row stays, and the next
    // delete starts without the old line.
    void aFailedDeleteSaysSo_data() { screenshots_data(); }
    void aFailedDeleteSaysSo() {
        const Brightness brightness = rowTheme();
        const bool dark = brightness == Brightness::Dark;
        Stage stage;
        stage.paintScreen(dark);
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        QTimer gate;
        gate.setSingleShot(true);
        QStringList deleted;
        auto* sheet = new QuendraHistory(
            chatState(), cores(dark), [&](QString id) { return refuseDelete(&deleted, &gate, id); }, &stage.window);
        // Asks whether the line would show if the sheet did, so the answer doesn't depend on the
        // window's own visibility.
        QVERIFY(!sheet->deleteFailure()->isVisibleTo(sheet));
        sheet->linha("chat_1")->deleteButton()->click();
        confirmationOf(sheet)->deleteButton()->click();
        QTRY_COMPARE(deleted, QStringList{"chat_1"});
        // Lets the suspended delete go on to its throw; until now the sheet could not know that it
        // would fail.
        gate.start(0);
        QTRY_VERIFY(sheet->deleteFailure()->isVisibleTo(sheet));
        QCOMPARE(sheet->deleteFailure()->text(), QuendraHistory::kDeleteFailed);
        QVERIFY(sheet->linha("chat_1"));
        QVERIFY(!sheet->isDismissed());
        // Laid out inside the panel, above the rows.
        const QRect line(sheet->deleteFailure()->mapTo(sheet, QPoint()), sheet->deleteFailure()->size());
        QVERIFY(sheet->panel()->geometry().contains(line));
        // bottom() is the last pixel row inside the rectangle: a line at y 100 with height 20 ends
        // at 119, so a row starting at 120 passes.
        QVERIFY(line.bottom() <= sheet->linha("chat_1")->mapTo(sheet, QPoint()).y());
        // Runs the event loop briefly so that pending layout and painting are done before the
        // picture is taken.
        QTest::qWait(10);
        painttest::shoot(&stage.window,
                         QStringLiteral("quendra_history_delete_failed_%1").arg(painttest::themeName(brightness)));

        // Asked again: the old line goes while the new delete runs.
        sheet->linha("chat_1")->deleteButton()->click();
        confirmationOf(sheet)->deleteButton()->click();
        // The list is never cleared, so the second attempt shows as a second entry. It is again
        // held on the gate, which makes the next check fall while the delete is running.
        QTRY_COMPARE(deleted.size(), 2);
        QVERIFY(!sheet->deleteFailure()->isVisibleTo(sheet));
        gate.start(0);
        QTRY_VERIFY(sheet->deleteFailure()->isVisibleTo(sheet));
    }

    void screenshots_data() {
        // These two rows also serve aFailedDeleteSaysSo(), so a change to them affects both tests.
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void screenshots() {
        const Brightness brightness = rowTheme();
        const bool dark = brightness == Brightness::Dark;
        Stage stage;
        stage.paintScreen(dark);
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        auto* sheet = new QuendraHistory(chatState(), cores(dark), {}, &stage.window);
        // Reached by Tab, so the picture is taken with keyboard focus on a row.
        QVERIFY(uichecks::tabTo(&stage.window, sheet->linha("chat_1")->openButton()));
        const QImage shot = painttest::shoot(
            &stage.window, QStringLiteral("quendra_history_%1").arg(painttest::themeName(brightness)));
        // Six pixels in from the bottom left corner, clear of the panel's edge: a corner at (100,
        // 599) samples (106, 593).
        const QPoint inPanel = sheet->panel()->geometry().bottomLeft() + QPoint(6, -6);
        // Compares with the surface colour of the theme under test, so a sheet painted with the
        // other theme's colours fails here and not just in the saved picture.
        COMPARE_COLOR(shot.pixelColor(inPanel), cores(dark).superficie);
        sheet->linha("chat_1")->deleteButton()->click();
        QVERIFY(confirmationOf(sheet));
        QTest::qWait(10);
        painttest::shoot(&stage.window,
                         QStringLiteral("quendra_history_confirm_%1").arg(painttest::themeName(brightness)));
    }
};

// Supplies main() with an application object and runs the private slots. The generated .moc has to
// be included after the class, because a Q_OBJECT class declared in a .cpp file is known only
// there.
QTEST_MAIN(TestHistory)
#include "tst_history.moc"
