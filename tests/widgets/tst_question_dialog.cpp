/*
 * Opens a question dialog over a real window, works it with synthetic keys and clicks, and checks
 * both the answer that comes back and the pixels it paints. Each test gets a fresh window, and
 * usually opens the dialog through a helper that starts a coroutine and hands back the live
 * dialog. The coroutine later writes into a shared optional, so a test acts first and then runs
 * the event loop until that optional is filled. Tests that depend on colours set the theme before
 * the dialog is built, and cleanup puts the light theme back.
 */
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/tokens/colors.h"
#include "support/async_test.h"
#include "widgets/paint_test_helpers.h"
#include "widgets/question_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <optional>

using Yes = QuestionDialog::Yes;
using Sign = QuestionDialog::Sign;
// QTest keeps data columns as meta-types, so the enums and the optional tone have to be known
// there before addColumn and QFETCH can carry them.
Q_DECLARE_METATYPE(QuestionDialog::Yes)
Q_DECLARE_METATYPE(QuestionDialog::Sign)
Q_DECLARE_METATYPE(Brightness)
Q_DECLARE_METATYPE(std::optional<ActionTone>)

class TestQuestionDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    // Empty while a question is still open. The coroutine writes here through a pointer, so this
    // is a member: it outlives the helper that started the coroutine and also the window.
    std::optional<QuestionDialog::Answer> answer;

    // The base question the tests vary. Tone, sign, own colour and the no's label keep their
    // defaults here, and a test sets the one it is about; a hint is passed when a comment field is
    // wanted.
    static QuestionDialog::Question question(Yes yes, const QString& hint = {}) {
        QuestionDialog::Question q;
        q.title = u"Excluir conversa?"_qs;
        q.text = u"\"Impressora\" será removida permanentemente."_qs;
        q.yesLabel = u"Excluir"_qs;
        q.yes = yes;
        q.commentHint = hint;
        return q;
    }
    // Asks through the one call the screens use and keeps the answer.
    QuestionDialog* ask(const QuestionDialog::Question& q) {
        // Clears what an earlier question left, or answered() would succeed at once on the old
        // value. The sign test asks twice and depends on this.
        answer.reset();
        // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in
        // the coroutine's frame, while captures would die with the lambda object when this
        // function returns, long before the answer comes.
        auto task = [](QWidget* parent, QuestionDialog::Question q,
                       std::optional<QuestionDialog::Answer>* out) -> QCoro::Task<void> {
            *out = co_await QuestionDialog::ask(parent, q);
        };
        // The callback is empty because the coroutine has already stored the result through its
        // pointer by the time it finishes.
        QCoro::connect(task(window.get(), q, &answer), window.get(), [] {});
        // A QCoro task runs at once up to its first suspension, so the dialog can already be
        // looked up among the window's children. The result is null if there is none, hence the
        // QVERIFY on it in the callers.
        return window->findChild<QuestionDialog*>();
    }
    // Runs the event loop while waiting and gives false after QTest's default timeout, so a dialog
    // that never answers fails the test instead of hanging it.
    bool answered() { return QTest::qWaitFor([&] { return answer.has_value(); }); }
    // Null when no widget of the application has the focus, so tests wait for a known widget here
    // before sending keys to it.
    static QWidget* focus() { return QApplication::focusWidget(); }

private Q_SLOTS:
    // Runs before each data row too, so no dialog is carried from one row to the next.
    void init() {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
        // Keyboard focus exists only in an active window. Without this and the wait below, focus()
        // could stay null and the key events would have no target.
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // Destroying the window takes its child dialogs along; the deferred deletes are then flushed
    // by hand so none of them runs in the middle of the next test. The theme is shared by the
    // whole process and has to be put back.
    void cleanup() {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        painttest::useTheme(Brightness::Light);
    }

    // The focus starts on "Cancelar" whatever the yes, so Enter at once is
    // no; Tab goes round the two buttons with the ring on the one reached.
    void theKeysAnswer_data() {
        QTest::addColumn<Yes>("yes");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("expected");
        // Seven key sequences for each of the two kinds of yes give 14 rows. The expected answers
        // are the same for both kinds.
        for (const Yes yes : {Yes::Plain, Yes::Harmful}) {
            const char* style = yes == Yes::Plain ? "plain" : "harmful";
            QTest::addRow("%s: Enter at once", style) << yes << u"enter"_qs << false;
            QTest::addRow("%s: Escape", style) << yes << u"escape"_qs << false;
            QTest::addRow("%s: a press beside the card", style) << yes << u"outside"_qs << false;
            QTest::addRow("%s: Tab, Enter", style) << yes << u"tab enter"_qs << true;
            // From "Cancelar" the first Tab reaches the yes and the second comes back, so Space
            // presses the no. One Backtab in the next row wraps straight to the yes.
            QTest::addRow("%s: Tab round, Space", style) << yes << u"tab tab space"_qs << false;
            QTest::addRow("%s: Backtab, Space", style) << yes << u"backtab space"_qs << true;
            // Escape means no even while the yes holds the focus.
            QTest::addRow("%s: Tab, Escape", style) << yes << u"tab escape"_qs << false;
        }
    }
    void theKeysAnswer() {
        QFETCH(Yes, yes);
        QFETCH(QString, keys);
        QFETCH(bool, expected);
        // Held weakly: the dialog is deleted while the answer is awaited.
        const QPointer<QuestionDialog> d = ask(question(yes));
        QVERIFY(d);
        // The focus arrives through the event loop, so it is polled. Keys sent earlier could go to
        // another widget.
        QTRY_COMPARE(focus(), d->noButton());
        QCOMPARE(d->noButton()->text(), u"Cancelar"_qs);
        // Plays the row's words in order, each sent to whatever holds the focus by then: "tab
        // enter" moves to the yes and then presses it.
        for (const QString& key : keys.split(u' ')) {
            if (key == u"enter") QTest::keyClick(focus(), Qt::Key_Return);
            else if (key == u"space") QTest::keyClick(focus(), Qt::Key_Space);
            else if (key == u"escape") QTest::keyClick(focus(), Qt::Key_Escape);
            else if (key == u"outside") QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(4, 4));
            else {
                // Remembered to prove that the key really moved the focus; being on one of the two
                // buttons would also hold if nothing had happened.
                QWidget* before = focus();
                QTest::keyClick(focus(), key == u"tab" ? Qt::Key_Tab : Qt::Key_Backtab);
                QVERIFY(focus() == d->noButton() || focus() == d->yesButton());
                QVERIFY(focus() != before);
                QVERIFY(FocusRing::shows(focus()));
            }
        }
        QVERIFY(answered());
        QCOMPARE(answer->yes, expected);
        // The answer may come before the dialog is deleted, so the weak pointer is polled until it
        // turns null.
        QTRY_VERIFY(!d);
    }

    // A caller awaiting the answer must be resumed even when the window under the dialog is
    // destroyed, and must then read a no.
    void theWindowGoingIsNo() {
        QVERIFY(ask(question(Yes::Harmful)));
        window.reset();
        // Lets objects waiting in deleteLater go now, since their end may be what completes the
        // wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(answered());
        QVERIFY(!answer->yes);
    }

    // With a comment field the focus starts there, and the answer carries it trimmed.
    void aCommentComesTrimmed() {
        QuestionDialog* d = ask(question(Yes::Harmful, u"Motivo da negativa (opcional)"_qs));
        QVERIFY(d && d->commentField());
        QTRY_COMPARE(focus(), d->commentField());
        QCOMPARE(d->commentField()->placeholderText(), u"Motivo da negativa (opcional)"_qs);
        // Two spaces on each side of the word, so the comparison at the end fails if either side
        // is left untrimmed.
        QTest::keyClicks(d->commentField(), u"  motivo  "_qs);
        // Tab has to leave the field rather than be typed into it. Three Tabs make the full ring:
        // field, no, yes and the field again.
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(focus(), d->noButton());
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(focus(), d->yesButton());
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(focus(), d->commentField());
        // The focus is back in the field here, so this shows that a click on the yes works without
        // the focus being there. The dialog pointer is not used after it, because answering may
        // delete the dialog.
        QTest::mouseClick(d->yesButton(), Qt::LeftButton);
        QVERIFY(answered());
        QVERIFY(answer->yes);
        QCOMPARE(answer->comment, u"motivo"_qs);
    }

    // What the caller adds comes first in the Tab ring; a disabled yes answers nothing.
    void theCallersFieldsAndADisabledYes() {
        auto q = question(Yes::Harmful);
        q.noLabel = u"Manter"_qs;
        // Built by hand rather than through ask(), because the extra field has to be in place
        // before the question is put. The window is its parent and owns it.
        auto* d = new QuestionDialog(q, window.get());
        auto* word = new QLineEdit(d->card());
        d->content()->addWidget(word);
        // Being in the layout only shows the field; this call puts it in the dialog's Tab ring,
        // and the first focus below lands on it.
        d->addStop(word);
        d->setYesEnabled(false);
        // This test bypasses ask(), so it has to clear the previous answer itself.
        answer.reset();
        auto task = [](QuestionDialog* d, QWidget* context, std::optional<QuestionDialog::Answer>* out)
            -> QCoro::Task<void> { *out = co_await d->askFrom(context); };
        QCoro::connect(task(d, window.get(), &answer), window.get(), [] {});
        QTRY_COMPARE(focus(), word);
        QCOMPARE(d->noButton()->text(), u"Manter"_qs);
        QTest::mouseClick(d->yesButton(), Qt::LeftButton);
        // Nothing is expected to happen, and that cannot be polled for. A short run of the event
        // loop gives a wrong answer the time to show up.
        QTest::qWait(20);
        QVERIFY(!answer && !d->isClosed());
        d->setYesEnabled(true);
        // Puts the focus at a known start after the click, so the two Tabs below count from the
        // caller's field.
        word->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(focus(), d->noButton());
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(focus(), d->yesButton());
        QTest::keyClick(focus(), Qt::Key_Return);
        QVERIFY(answered());
        QVERIFY(answer->yes);
    }

    // Left to detect the format itself, a QLabel would take these tags for rich text and hide
    // them. Both labels must be fixed to plain text so that a title or text shows exactly as
    // given.
    void showsTextsLiterally() {
        auto q = question(Yes::Plain);
        q.title = u"<b>x</b>"_qs;
        q.text = u"<i>y</i>"_qs;
        QuestionDialog* d = ask(q);
        QVERIFY(d);
        QCOMPARE(d->titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(d->textLabel()->textFormat(), Qt::PlainText);
    }

    // The yes is filled: primary for plain, the danger colour for harmful,
    // a caller's colour with an ink that reads on it; both themes.
    void theYesIsDrawnFilled_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<Yes>("yes");
        QTest::addColumn<QColor>("own");
        // Three rows per theme, six in all. An invalid QColor stands for a caller that gives no
        // colour of its own.
        for (const Brightness b : {Brightness::Light, Brightness::Dark}) {
            const char* theme = painttest::themeName(b);
            QTest::addRow("%s plain", theme) << b << Yes::Plain << QColor();
            QTest::addRow("%s harmful", theme) << b << Yes::Harmful << QColor();
            QTest::addRow("%s green", theme) << b << Yes::Plain << QColor(0x10, 0xB9, 0x81);
        }
    }
    void theYesIsDrawnFilled() {
        QFETCH(Brightness, brightness);
        QFETCH(Yes, yes);
        QFETCH(QColor, own);
        painttest::useTheme(brightness);
        auto q = question(yes);
        if (own.isValid()) q.yesColor = own;
        QuestionDialog* d = ask(q);
        QVERIFY(d);
        QTRY_COMPARE(focus(), d->noButton());
        const auto& colors = painttest::theme().colors;
        // The expected fill: harmful decides first, then the caller's colour, then the theme's
        // primary. No row joins harmful with an own colour, so that pair is not covered.
        const QColor fill = yes == Yes::Harmful ? colors.error : own.isValid() ? own : colors.primary;
        // The row's tag names the picture, with spaces turned into underscores.
        const QImage shot = painttest::shoot(
            window.get(), QStringLiteral("question_dialog_%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_')));
        // Widget boxes are in logical pixels and the picture in device pixels, so each position is
        // scaled. At a ratio of 2, a box starting at x = 100 is sampled at (100 + 6) * 2 = 212.
        const qreal ratio = shot.devicePixelRatio();
        const QRect yesBox = painttest::placeIn(d->yesButton(), window.get());
        const QRect inPixels(yesBox.topLeft() * ratio, yesBox.size() * ratio);
        // Six pixels in from the left edge at mid height: past the border and rounded corners, and
        // before the centred caption.
        const QPoint middleLeft = QPoint(yesBox.left() + 6, yesBox.center().y()) * ratio;
        COMPARE_COLOR(shot.pixelColor(middleLeft), fill);
        // The label's ink reads on the fill.
        bool readable = false;
        // Looks for one pixel with a contrast of at least 4.5 to 1 against the fill, the WCAG
        // minimum for normal text, and stops at the first. Blended glyph edges fall short of it,
        // so a single pixel is not expected to match everywhere.
        for (int y = inPixels.top(); y <= inPixels.bottom() && !readable; ++y)
            for (int x = inPixels.left(); x <= inPixels.right() && !readable; ++x)
                readable = contrastRatio(shot.pixelColor(x, y), fill) >= 4.5;
        QVERIFY(readable);
        // "Cancelar" stands on the card, not filled.
        const QRect noBox = painttest::placeIn(d->noButton(), window.get());
        QVERIFY(!painttest::near(shot.pixelColor(QPoint(noBox.left() + 6, noBox.center().y()) * ratio), fill));
    }

    // The yes takes its caller's tone, read from the theme in force: built
    // in one theme, or built in the other and switched while open; its
    // caption reads on it, and a harmful one never has the focus first.
    void theYesTakesItsTone_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<bool>("switched");
        QTest::addColumn<Yes>("yes");
        QTest::addColumn<std::optional<ActionTone>>("tone");
        QTest::addColumn<QColor>("fill");
        // One case with its expected fill in each theme, so that a single table serves both.
        struct Row {
            const char* name;
            Yes yes;
            std::optional<ActionTone> tone;
            QRgb light;
            QRgb dark;
        };
        // Only the plain yes without a tone changes with the theme; the other five cases expect
        // the same fill in light and dark.
        const Row rows[] = {
            {"plain", Yes::Plain, std::nullopt, 0xFF3B5059, 0xFFA2BCC4},
            {"EF approved", Yes::Plain, ActionTone::approveGreen, 0xFF10B981, 0xFF10B981},
            {"EF refused or deleted", Yes::Harmful, ActionTone::accentRed, 0xFFFF5252, 0xFFFF5252},
            {"folder access approved", Yes::Plain, ActionTone::success, 0xFF2E7D32, 0xFF2E7D32},
            {"folder access denied or revoked", Yes::Harmful, ActionTone::danger, 0xFFC62828, 0xFFC62828},
            {"administrator removed", Yes::Harmful, std::nullopt, 0xFFB3261E, 0xFFB3261E},
        };
        // Two themes, built in place or switched to, and six cases: 24 rows. The theme in the row
        // is the one in force when the picture is taken.
        for (const Brightness b : {Brightness::Light, Brightness::Dark})
            for (const bool switched : {false, true})
                for (const Row& r : rows)
                    QTest::addRow("%s%s, %s", painttest::themeName(b), switched ? " after a switch" : "", r.name)
                        << b << switched << r.yes << r.tone
                        << QColor::fromRgb(b == Brightness::Light ? r.light : r.dark);
    }
    void theYesTakesItsTone() {
        QFETCH(Brightness, brightness);
        QFETCH(bool, switched);
        QFETCH(Yes, yes);
        QFETCH(std::optional<ActionTone>, tone);
        QFETCH(QColor, fill);
        const Brightness other = brightness == Brightness::Light ? Brightness::Dark : Brightness::Light;
        // A switched row builds the dialog in the opposite theme. For the dark plain row it opens
        // in light, changes to dark while open, and must then show 0xFFA2BCC4 instead of
        // 0xFF3B5059.
        painttest::useTheme(switched ? other : brightness);
        auto q = question(yes);
        q.tone = tone;
        QuestionDialog* d = ask(q);
        QVERIFY(d);
        QTRY_COMPARE(focus(), d->noButton());
        // Has to come after the dialog is open and before the picture; a colour read once at
        // construction would then show up as the wrong fill.
        if (switched) painttest::useTheme(brightness);
        const QImage shot = painttest::shoot(
            window.get(), QStringLiteral("question_dialog_tone_%1").arg(QString::fromLatin1(QTest::currentDataTag()))
                              .replace(u' ', u'_').replace(u',', u'_'));
        const qreal ratio = shot.devicePixelRatio();
        const QRect yesBox = painttest::placeIn(d->yesButton(), window.get());
        COMPARE_COLOR(shot.pixelColor(QPoint(yesBox.left() + 6, yesBox.center().y()) * ratio), fill);
        const QRect inPixels(yesBox.topLeft() * ratio, yesBox.size() * ratio);
        bool readable = false;
        for (int y = inPixels.top(); y <= inPixels.bottom() && !readable; ++y)
            for (int x = inPixels.left(); x <= inPixels.right() && !readable; ++x)
                readable = contrastRatio(shot.pixelColor(x, y), fill) >= 4.5;
        QVERIFY(readable);
        // The no's ink and the title follow the theme too.
        const auto& colors = painttest::theme().colors;
        // The ink is searched for in the whole box with some tolerance, because the place of the
        // glyphs depends on the font. The colours were read after the switch, so they belong to
        // the final theme.
        QVERIFY(painttest::contains(shot, QRect(painttest::placeIn(d->noButton(), window.get()).topLeft() * ratio,
                                                d->noButton()->size() * ratio),
                                    colors.primary, 12));
        QVERIFY(painttest::contains(shot, QRect(painttest::placeIn(d->titleLabel(), window.get()).topLeft() * ratio,
                                                d->titleLabel()->size() * ratio),
                                    colors.onSurface, 12));
        // No key has moved the focus, so Enter still presses the no, for a plain yes as well as a
        // harmful one.
        QTest::keyClick(focus(), Qt::Key_Return);
        QVERIFY(answered());
        QVERIFY(!answer->yes);
    }

    // A sign stands before the title on its first line: the warning triangle
    // in the danger colour, the information sign in the info colour.
    void aSignStandsBeforeTheTitle_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<Sign>("sign");
        QTest::addColumn<QColor>("color");
        // The sign colours are fixed: each sign expects the same value in light and dark.
        for (const Brightness b : {Brightness::Light, Brightness::Dark}) {
            const char* theme = painttest::themeName(b);
            QTest::addRow("%s warning", theme) << b << Sign::Warning << QColor::fromRgb(0xFFC62828);
            QTest::addRow("%s information", theme) << b << Sign::Information << QColor::fromRgb(0xFF0EA5C7);
        }
    }
    void aSignStandsBeforeTheTitle() {
        QFETCH(Brightness, brightness);
        QFETCH(Sign, sign);
        QFETCH(QColor, color);
        painttest::useTheme(brightness);
        auto q = question(Yes::Plain);
        q.sign = sign;
        QuestionDialog* d = ask(q);
        QVERIFY(d && d->signMark());
        QTRY_VERIFY(d->signMark()->isVisible());
        const QRect mark = painttest::placeIn(d->signMark(), window.get());
        const QRect title = painttest::placeIn(d->titleLabel(), window.get());
        QVERIFY(mark.right() < title.left());
        // Checks the first line loosely: the mark may start at most 4 pixels below the title's
        // middle and must end below its top. With a title at y = 100 and 40 high, the mark has to
        // start above 124 and end below 100.
        QVERIFY(mark.top() < title.top() + title.height() / 2 + 4 && mark.bottom() > title.top());
        const QImage shot = painttest::shoot(
            window.get(), QStringLiteral("question_dialog_sign_%1").arg(QString::fromLatin1(QTest::currentDataTag()))
                              .replace(u' ', u'_'));
        const qreal ratio = shot.devicePixelRatio();
        const QRect inPixels(mark.topLeft() * ratio, mark.size() * ratio);
        // Counts the pixels close to the sign's colour, so an empty mark or one in another colour
        // fails whatever its exact shape.
        int drawn = 0;
        for (int y = inPixels.top(); y <= inPixels.bottom(); ++y)
            for (int x = inPixels.left(); x <= inPixels.right(); ++x)
                drawn += painttest::near(shot.pixelColor(x, y), color, 8);
        // The threshold is an area, so it grows with the square of the pixel ratio: over 40 pixels
        // at 1, over 160 at 2. The count is printed on failure.
        QVERIFY2(drawn > 40 * ratio * ratio, qPrintable(QString::number(drawn)));
        // Without one, the title starts the card.
        QTest::keyClick(focus(), Qt::Key_Escape);
        QVERIFY(answered());
        QuestionDialog* plain = ask(question(Yes::Plain));
        QVERIFY(plain && !plain->signMark());
    }
};

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is declared in this source file.
QTEST_MAIN(TestQuestionDialog)
#include "tst_question_dialog.moc"
