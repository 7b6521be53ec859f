// Short selectable texts with a line height of their own: heights, selection
// by mouse and keys, the clipboard, the focus ring.
#include "design_system/atoms/lazy_plain_text.h"
#include "design_system/tokens/typography.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>

namespace {
const QString kParagraph = QStringLiteral(
    "A VPN ficará indisponível no sábado, das 22h às 2h, para a troca dos certificados. "
    "Salve seu trabalho antes e feche as conexões abertas com os servidores da matriz.");

QFont bodyFont() { return Fonts::font(Fonts::inter, 16, 400); }

// Lines each paragraph of `text` takes at `width`, counted apart from the widget.
QList<int> linesAt(const QString& text, const QFont& font, int width) {
    QList<int> counts;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        int lines = 0;
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
        counts << lines;
    }
    return counts;
}

void keys(QWidget* to, Qt::Key key, Qt::KeyboardModifiers modifiers = {}, int times = 1) {
    for (int i = 0; i < times; ++i) QTest::keyClick(to, key, modifiers);
}
}  // namespace

class TestLazyPlainText : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    QLineEdit* before = nullptr;
    LazyPlainText* text = nullptr;

    // A field, then the text, in a window: Tab goes from one to the other.
    void makeWindow(const QString& s, double lineHeight, int width = 320) {
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        before = new QLineEdit(window.get());
        column->addWidget(before);
        text = new LazyPlainText(s, window.get());
        text->setFont(bodyFont());
        text->setLineHeight(lineHeight);
        text->setKeyboardSelectable(4);
        column->addWidget(text);
        column->addStretch(1);
        window->resize(width, 400);
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

private Q_SLOTS:
    void cleanup() {
        window.reset();
        text = nullptr;
        before = nullptr;
    }

    // Every line is the given height, the text's lines counted apart; the
    // margins add to it; the answer before painting is the one after.
    void heightIsLinesTimesLineHeight_data() {
        QTest::addColumn<QString>("s");
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("margin");
        QTest::newRow("three paragraphs, 1.55") << u"Um\nDois\nTrês"_qs << 1.55 << 400 << 0;
        QTest::newRow("three paragraphs, 1.45, padded") << u"Um\nDois\nTrês"_qs << 1.45 << 400 << 8;
        QTest::newRow("one line") << u"Só uma linha"_qs << 1.55 << 400 << 0;
        QTest::newRow("wrapped narrow") << kParagraph << 1.55 << 180 << 0;
        QTest::newRow("wrapped wide, padded") << kParagraph << 1.45 << 330 << 12;
        QTest::newRow("blank line between") << (kParagraph + u"\n\n"_qs + kParagraph) << 1.55 << 260 << 0;
    }
    void heightIsLinesTimesLineHeight() {
        QFETCH(QString, s);
        QFETCH(double, factor);
        QFETCH(int, width);
        QFETCH(int, margin);
        LazyPlainText t(s);
        t.setFont(bodyFont());
        const double line = 16 * factor;
        t.setLineHeight(line);
        t.setContentsMargins(margin, margin, margin, margin);
        // Each paragraph rounds its height up to a whole pixel.
        int lines = 0;
        int expected = 2 * margin;
        for (int n : linesAt(s, bodyFont(), width - 2 * margin)) {
            QVERIFY(n >= 1);
            lines += n;
            expected += int(std::ceil(n * line));
        }
        const int measured = t.heightForWidth(width);
        QVERIFY2(measured == expected, qPrintable(QStringLiteral("%1, not %2, for %3 lines").arg(measured).arg(expected).arg(lines)));
        QVERIFY(qAbs(measured - 2 * margin - lines * line) <= s.count(u'\n') + 1);
        t.resize(width, measured);
        (void)t.grab();
        QCOMPARE(t.heightForWidth(width), measured);
    }

    // Asked at one width, shown at another, asked again: each answer is the
    // one a fresh text gives at that width.
    void heightFollowsTheWidth() {
        makeWindow(kParagraph, 16 * 1.55, 400);
        const int wide = text->heightForWidth(380);
        const int narrow = text->heightForWidth(150);
        QVERIFY(narrow > wide);
        window->resize(170, 400);
        QTRY_COMPARE(text->width(), 170 - 2 * window->layout()->contentsMargins().left());
        QCOMPARE(text->height(), text->heightForWidth(text->width()));
        LazyPlainText fresh(kParagraph);
        fresh.setFont(bodyFont());
        fresh.setLineHeight(16 * 1.55);
        for (int w : {380, 150, text->width(), 380}) QCOMPARE(text->heightForWidth(w), fresh.heightForWidth(w));
        // A new text is measured afresh.
        text->setText(u"Um\nDois"_qs);
        QCOMPARE(text->heightForWidth(380), int(std::ceil(2 * 16 * 1.55)));
    }

    // Markup is text: selected and copied it comes back as written.
    void copiesExactlyThePlainText_data() {
        QTest::addColumn<QString>("s");
        QTest::newRow("markup") << u"<b>x</b> &amp; <a href=\"http://x\">link</a>"_qs;
        QTest::newRow("lines and emoji") << u"Primeira linha 👍\n\nTerceira <i>linha</i>"_qs;
    }
    void copiesExactlyThePlainText() {
        QFETCH(QString, s);
        makeWindow(s, 16 * 1.55);
        QApplication::clipboard()->clear();
        text->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(text->selectedText(), s);
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), s);
        // A drag over the whole text selects it too.
        text->clearSelection();
        QTest::mousePress(text, Qt::LeftButton, {}, QPoint(0, 2));
        QTest::mouseMove(text, QPoint(text->width() - 1, text->height() - 1));
        QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(text->width() - 1, text->height() - 1));
        QCOMPARE(text->selectedText(), s);
    }

    // Tab reaches the text with its ring; the keys move a caret and Shift
    // stretches the selection from it.
    void keysSelect() {
        makeWindow(u"Olá 👍 mundo\nsegunda linha"_qs, 16 * 1.55);
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(text->hasFocus());
        auto* ring = window->findChild<QWidget*>(QStringLiteral("focusRingFrame"));
        QVERIFY(ring);
        QTRY_VERIFY(ring->isVisible());

        keys(text, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(text->cursorPosition(), 0);
        // The emoji is one step of two code units.
        keys(text, Qt::Key_Right, Qt::ShiftModifier, 6);
        QCOMPARE(text->selectedText(), u"Olá 👍 "_qs);
        keys(text, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(text->selectedText(), u"Olá 👍 mundo"_qs);
        // Over the line break and back.
        keys(text, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(text->selectedText(), u"Olá 👍 mundo\n"_qs);
        keys(text, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(text->selectedText(), u"Olá 👍 mundo"_qs);
        // Without Shift the selection goes and the caret stands at its end.
        keys(text, Qt::Key_Right);
        QVERIFY(text->selectedText().isEmpty());
        QCOMPARE(text->cursorPosition(), qsizetype(u"Olá 👍 mundo"_qs.size()));
        keys(text, Qt::Key_Home);
        keys(text, Qt::Key_Down, Qt::ShiftModifier);
        keys(text, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(text->selectedText(), u"Olá 👍 mundo\nsegunda linha"_qs);
        keys(text, Qt::Key_Up, Qt::ShiftModifier);
        keys(text, Qt::Key_Home, Qt::ShiftModifier);
        QCOMPARE(text->selectedText(), QString());
        keys(text, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
        QApplication::clipboard()->clear();
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), text->text());
        // Tab still leaves it.
        QTest::keyClick(text, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(before->hasFocus());
        QTRY_VERIFY(!ring->isVisible());
    }

    // A wrapped line's Home and End stay on it.
    void homeAndEndOfAWrappedLine() {
        makeWindow(kParagraph, 16 * 1.55, 200);
        QVERIFY(text->heightForWidth(text->width()) > 3 * 16 * 1.55);
        text->setFocus(Qt::TabFocusReason);
        keys(text, Qt::Key_Home, Qt::ControlModifier);
        keys(text, Qt::Key_Down);
        keys(text, Qt::Key_Home);
        const qsizetype start = text->cursorPosition();
        QVERIFY(start > 0);
        QVERIFY(kParagraph.at(start - 1).isSpace());
        keys(text, Qt::Key_End, Qt::ShiftModifier);
        const QString line = text->selectedText();
        QVERIFY(!line.isEmpty());
        QVERIFY(!line.endsWith(u' '));
        QVERIFY(kParagraph.mid(start).startsWith(line));
        QVERIFY(line.size() < kParagraph.size() - start);
    }
};

QTEST_MAIN(TestLazyPlainText)
#include "tst_lazy_plain_text.moc"
