/*
 * Exercises TextoDoQuendra, a widget that turns light Markdown into a read-only document. The
 * cases build it with a base size of 15 pixels, then inspect its QTextDocument through formatAt,
 * blockOf and documentLines for text, character formats and margins. Cases about painting compare
 * grabbed images of widgets that reached one width by different routes. Cases about cost read
 * rebuilds(), layouts() or the counters of the LazyPlainText child that takes over when a text is
 * very long. A slot with a _data twin runs once for each row of that table, with fresh widgets.
 */
#include "features/agents/dornell_agent.h"
#include "features/quendra/views/colors.h"
#include "design_system/keyboard_and_text_checks.h"
#include "features/quendra/views/markdown_text.h"

#include "design_system/atoms/lazy_plain_text.h"
#include "widgets/paint_test_helpers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextLayout>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtTest>

// QTest::addColumn and QFETCH store their values in a QVariant, so Brightness has to be a declared
// meta type before the screenshot table can carry it.
Q_DECLARE_METATYPE(Brightness)

namespace {

// The two colours differ, so a comparison can tell body text from code and links, which are drawn
// in the second one.
const QColor kText(0x10, 0x2A, 0x43);
const QColor kLink(0x48, 0x65, 0x81);

// The format of the first character of `needle` in the widget's document.
QTextCharFormat formatAt(const TextoDoQuendra& w, const QString& needle) {
    // find stops at the first match, so a needle must not occur earlier in the text than the place
    // meant. A missing one ends the run through qFatal, because QVERIFY contains a plain return
    // and cannot stand in a function that gives back a value.
    const QTextCursor found = w.document()->find(needle);
    if (found.isNull()) qFatal("not in the document: %s", qPrintable(needle));
    QTextCursor c(w.document());
    // QTextCursor::charFormat reports the character before the cursor, hence the step past the
    // first character of the match. At the start of "forte" in "a **forte** b" it would report the
    // plain blank instead.
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

// Margins belong to the whole block, so unlike in formatAt it does not matter where in the block
// the needle stands.
QTextBlockFormat blockOf(const TextoDoQuendra& w, const QString& needle) {
    const QTextCursor found = w.document()->find(needle);
    if (found.isNull()) qFatal("not in the document: %s", qPrintable(needle));
    return found.block().blockFormat();
}

// Lines laid out in the widget's own document.
int documentLines(const TextoDoQuendra& w) {
    int lines = 0;
    // A block that was not laid out yet counts no lines, so the sum tells how much text the
    // document itself has shaped. A caller that expects real lines must measure or show the widget
    // first.
    for (QTextBlock b = w.document()->begin(); b.isValid(); b = b.next()) lines += b.layout() ? b.layout()->lineCount() : 0;
    return lines;
}

// Puts headings, emphasis, code, a link, both styles of numbered marker, a nested item and raw
// tags into one text, so the cases on height, selection and pixels meet them together. Its second
// line is long enough to wrap at the widths used.
const QString kSample = QStringLiteral(
    "## Ensaios para liberação de lote\n"
    "A norma exige **três ensaios** e um *registro* assinado; veja `NT-204` e [o anexo](https://x/a).\n"
    "\n"
    "1. Esterilidade\n"
    "2) Endotoxinas, com <b>limite</b> de 0,5 UE/mL\n"
    "- Particulado\n"
    "    - subitem recuado\n"
    "### Observação\n"
    "Texto com <img src=\"http://exemplo/p.png\"> que fica como está.");

}  // namespace

// The class has no members, so the slots share nothing but the application's own state, such as
// theme, focus and clipboard.
class TestMarkdownText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tagsAndMarkersAreNeverRead() {
        TextoDoQuendra w(QStringLiteral("# <b>x</b>\n- [ver](http://e/)\n<img src=\"http://e/p.png\">"), kText, 15, kLink);
        // Heading, list and link markers disappear, while the tags stay as the characters typed.
        // The link keeps its label "ver" and loses its address.
        QCOMPARE(w.document()->toPlainText(),
                 QStringLiteral("<b>x</b>\nver\n<img src=\"http://e/p.png\">"));
        // Nothing but text fragments: no image, no anchor.
        for (QTextBlock b = w.document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                QVERIFY(!it.fragment().charFormat().isImageFormat());
                QVERIFY(!it.fragment().charFormat().isAnchor());
            }
    }

    void styles_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<QColor>("color");
        // Sizes derive from the base of 15 given to the widget: 17 and 16 for headings of level 2
        // and 3, and 14 for code. Weight 600 keeps headings apart from bold at 700.
        QTest::newRow("heading 2") << "## Alto" << "Alto" << 17 << 600 << false << false << kText;
        QTest::newRow("heading 3") << "### Alto" << "Alto" << 16 << 600 << false << false << kText;
        QTest::newRow("paragraph") << "corpo" << "corpo" << 15 << 400 << false << false << kText;
        // The span stands between other words, so a format that leaks out of it or never starts is
        // seen at the needle.
        QTest::newRow("bold") << "a **forte** b" << "forte" << 15 << 700 << false << false << kText;
        QTest::newRow("italic") << "a *leve* b" << "leve" << 15 << 400 << true << false << kText;
        QTest::newRow("code") << "a `mono` b" << "mono" << 14 << 400 << false << false << kLink;
        QTest::newRow("link") << "a [elo](http://e) b" << "elo" << 15 << 400 << false << true << kLink;
        QTest::newRow("list content") << "- item" << "item" << 15 << 400 << false << false << kText;
    }
    void styles() {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        QFETCH(QColor, color);
        TextoDoQuendra w(text, kText, 15, kLink);
        const QTextCharFormat f = formatAt(w, needle);
        // QFont::pixelSize() is -1 for a font sized in points, so this also requires the formats
        // to be set in pixels.
        QCOMPARE(f.font().pixelSize(), pixelSize);
        QCOMPARE(f.fontWeight(), weight);
        QCOMPARE(f.fontItalic(), italic);
        QCOMPARE(f.fontUnderline(), underline);
        QCOMPARE(f.foreground().color(), color);
    }

    void codeHasAFaintBackground() {
        TextoDoQuendra w(QStringLiteral("`x1`"), kText, 15, kLink);
        const QColor bg = formatAt(w, QStringLiteral("x1")).background().color();
        // rgb() leaves the opacity out, so the hue is compared first and the alpha apart. 20 of
        // 255 is about 8 per cent.
        QCOMPARE(bg.rgb(), kLink.rgb());
        QCOMPARE(bg.alpha(), 20);
    }

    void spacing() {
        // Three line feeds follow "par": the first ends its line, and the other two are the empty
        // lines that make up the margin of "fim". The heading straight after a heading shows the
        // margins that headings have without any empty line.
        TextoDoQuendra w(QStringLiteral("\n\n# Primeiro\n## Segundo\npar\n\n\nfim\n- raso\n    - fundo"), kText, 15, kLink);
        QCOMPARE(blockOf(w, "Primeiro").topMargin(), 0.0);  // empty lines at the start add nothing
        QCOMPARE(blockOf(w, "Segundo").topMargin(), 10.0);
        QCOMPARE(blockOf(w, "Segundo").bottomMargin(), 4.0);
        QCOMPARE(blockOf(w, "fim").topMargin(), 16.0);  // two gaps of 8
        // Only the difference is fixed, so the outer level may move as long as one step of four
        // blanks adds 24.
        QCOMPARE(blockOf(w, "fundo").leftMargin() - blockOf(w, "raso").leftMargin(), 24.0);
    }

    // An answer is read-only: keyboard selection works, but no caret blinks.
    void showsNoCaret() {
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* w = new TextoDoQuendra(kSample, kText, 15, kLink);
        layout->addWidget(w);
        host.resize(420, 400);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(!uichecks::caretBlinks(w));
        // QTest delivers the key to the widget named, so no focus has to be set. The sample is not
        // empty, so Ctrl+A must leave a selection.
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(w->textCursor().hasSelection());
    }

    void republishingKeepsSelectionAndFocus() {
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* w = new TextoDoQuendra(kSample, kText, 15, kLink);
        layout->addWidget(w);
        host.resize(420, 400);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        w->setFocus(Qt::TabFocusReason);
        QTextCursor c(w->document());
        // The first setPosition moves anchor and cursor together, and the second keeps the anchor,
        // which gives a selection from 5 to 12.
        c.setPosition(5);
        c.setPosition(12, QTextCursor::KeepAnchor);
        w->setTextCursor(c);
        // Read after the set-up, so that only the calls below count.
        const int builds = w->rebuilds();

        // The same text and the same colours must be recognised as no change and cost no rebuild.
        w->setSourceText(kSample);
        w->setCores(kText, kLink);
        QCOMPARE(w->rebuilds(), builds);

        // Colours sit in the character formats, so new ones do need a rebuild, and exactly one.
        // The text stays the same, so positions 5 and 12 still mark the same characters and can be
        // put back.
        w->setCores(Qt::white, QColor(255, 255, 255, 230));
        QCOMPARE(w->rebuilds(), builds + 1);
        QCOMPARE(w->textCursor().selectionStart(), 5);
        QCOMPARE(w->textCursor().selectionEnd(), 12);
        QVERIFY(w->hasFocus());
    }

    void heightFollowsWidth() {
        TextoDoQuendra w(kSample, kText, 15, kLink);
        // The comparison is strict because the long second line breaks into more lines at 200 than
        // at 600; equal heights would mean that the width is ignored.
        QVERIFY(w.heightForWidth(200) > w.heightForWidth(600));
        QVERIFY(w.naturalWidth() > 300);
    }

    // Measuring keeps the shaped text for the paint; a text measured at other
    // widths first, or at its own, paints as one shown without being measured.
    void measuredAheadPaintsAsShownCold_data() {
        QTest::addColumn<QList<int>>("measuredAt");
        QTest::newRow("at its width") << QList<int>{420};
        // -1 stands for a call of naturalWidth(), which measures without a width; the other
        // numbers go to heightForWidth(). 420 is the width that is painted later, so the last row
        // reaches it without having measured it.
        QTest::newRow("at others, then its own") << QList<int>{-1, 180, 420, 640};
        QTest::newRow("only at others") << QList<int>{180, 640};
    }
    void measuredAheadPaintsAsShownCold() {
        QFETCH(QList<int>, measuredAt);
        // Even the cold widget is measured once here, at the width it is painted at. Cold means
        // that nothing was measured before that.
        auto shot = [](TextoDoQuendra& w) {
            w.resize(420, w.heightForWidth(420));
            w.show();
            return w.grab().toImage();
        };
        TextoDoQuendra cold(kSample, kText, 15, kLink);
        TextoDoQuendra primed(kSample, kText, 15, kLink);
        for (int width : std::as_const(measuredAt)) {
            if (width < 0) primed.naturalWidth();
            else primed.heightForWidth(width);
        }
        QCOMPARE(shot(primed), shot(cold));
        // Narrower again after it was painted: laid out anew, not painted from the old lines.
        primed.resize(250, primed.heightForWidth(250));
        // A new widget is the reference at 250. The primed one still has lines broken at 420
        // behind it, and none of them may show in its picture.
        TextoDoQuendra narrow(kSample, kText, 15, kLink);
        narrow.resize(250, narrow.heightForWidth(250));
        narrow.show();
        QCOMPARE(primed.grab().toImage(), narrow.grab().toImage());
    }

    // A text that fits where it is shown is laid out once, without a width,
    // and its height there and its picture are the ones of lines broken at
    // that width; narrower than it, it is broken anew.
    void fittingTextIsLaidOutOnce_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("one line") << QStringLiteral("Confira o **POP-MAN-012**.");
        QTest::newRow("heading, list and spans")
            << QStringLiteral("## Calibração\nSegue o **POP** e o `FR-031`.\n- item *1*: a etiqueta\n"
                              "    - subitem\n\n1) Etiquete.\n2) Arquive em [SGQ](x).\nConsulte a metrologia.");
        // U+2028 breaks a line inside a block, whereas the returns end the block's line, so both
        // ways of getting a new line have to agree in height.
        QTest::newRow("line breaks inside a line") << QStringLiteral("um\u2028dois\rtrês\r\nquatro");
    }
    void fittingTextIsLaidOutOnce() {
        QFETCH(QString, text);
        // Each in a window of its own, as in a bubble: a text edit made
        // alone lays its viewport out on its first layout.
        QWidget hosts[3];
        // Each host owns its text widget, which goes away with the array at the end of the slot.
        auto* w = new TextoDoQuendra(text, kText, 15, kLink, &hosts[0]);
        const QSize hint = w->sizeHint();
        // 40 pixels more than the natural width, so no line has to break and the first layout can
        // serve.
        const int width = hint.width() + 40;
        QCOMPARE(w->heightForWidth(width), hint.height());
        w->resize(width, w->heightForWidth(width));
        hosts[0].show();
        const QImage shown = w->grab().toImage();
        // Read after measuring, resizing and painting, so a count of 1 proves that all three used
        // the same layout.
        QCOMPARE(w->layouts(), 1);

        auto* broken = new TextoDoQuendra(text, kText, 15, kLink, &hosts[1]);
        // The reference goes round the widget's own measuring: the document is told the width and
        // breaks the lines itself. Its height may be a fraction, so it is rounded up before it is
        // compared with the whole pixels of the hint.
        broken->document()->setTextWidth(width);
        QCOMPARE(int(std::ceil(broken->document()->size().height())), hint.height());
        broken->resize(width, hint.height());
        hosts[1].show();
        QCOMPARE(shown, broken->grab().toImage());

        // Half the natural width leaves no room for the longest line, so the layout made without a
        // width can no longer serve. The result must be taller and match a widget that never had
        // the wide layout.
        const int narrow = hint.width() / 2;
        w->resize(narrow, w->heightForWidth(narrow));
        auto* cold = new TextoDoQuendra(text, kText, 15, kLink, &hosts[2]);
        cold->resize(narrow, cold->heightForWidth(narrow));
        hosts[2].show();
        QVERIFY(w->height() > hint.height());
        QCOMPARE(w->grab().toImage(), cold->grab().toImage());
    }

    // The whole text goes in as one edit: the document announces as few
    // changes for two thousand spans as for one.
    void manySpansAreOneEdit_data() {
        QTest::addColumn<int>("lines");
        QTest::newRow("one span") << 1;
        // A line holds a bold and a code span, so 1000 lines make two thousand spans.
        QTest::newRow("two thousand spans") << 1000;
    }
    void manySpansAreOneEdit() {
        QFETCH(int, lines);
        TextoDoQuendra w(QString(), kText, 15, kLink);
        // The widget starts empty and the spy is attached after that, so changes made while it was
        // built are not counted.
        QSignalSpy changes(w.document(), &QTextDocument::contentsChange);
        w.setSourceText(QStringLiteral("**n** e `c`\n").repeated(lines));
        // The limit is the same for both rows, which keeps the number of announcements from
        // growing with the spans. An insertion span by span would announce thousands.
        QVERIFY2(changes.size() <= 3, qPrintable(QString::number(changes.size())));
    }

    // A carriage return before a line feed, or alone, ends the line: no empty
    // line after each one.
    void carriageReturnsEndLines_data() {
        QTest::addColumn<QString>("text");
        // The last return closes "três" and must not open a fourth line.
        QTest::newRow("CR LF") << QStringLiteral("um\r\ndois\r\ntrês\r\n");
        QTest::newRow("lone CR") << QStringLiteral("um\rdois\rtrês\r");
        QTest::newRow("both") << QStringLiteral("um\r\ndois\rtrês");
    }
    void carriageReturnsEndLines() {
        QFETCH(QString, text);
        TextoDoQuendra withReturns(text, kText, 15, kLink);
        TextoDoQuendra withFeeds(QStringLiteral("um\ndois\ntrês"), kText, 15, kLink);
        // Measured before the lines are counted, because documentLines sees only lines that are
        // laid out.
        const int height = withReturns.heightForWidth(400);
        QCOMPARE(documentLines(withReturns), 3);
        QVERIFY(height <= withFeeds.heightForWidth(400));
        // 2 * 15 * 1.55 is 46.5 pixels; a greater height shows that the lines were not merged into
        // fewer. With the upper limit above, the height is held from both sides.
        QVERIFY(height > 2 * 15 * 1.55);
        QVERIFY(!withReturns.document()->toPlainText().contains(u'\r'));
    }

    // A text too long to lay out whole lays out only what shows: a megabyte
    // without a blank, ten thousand lines, many spans. The document stays empty.
    void longTextsLayOutOnlyWhatShows_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shownStart");
        // 1 << 20 is 1,048,576 characters without one blank at which a line could break.
        QTest::newRow("a megabyte in one run") << QString(1 << 20, u'x') << QStringLiteral("xxxx");
        // In this form the item's marker is written into the text as a bullet, whereas the
        // document of a short text has no marker in its characters.
        QTest::newRow("ten thousand lines")
            << QStringLiteral("## Título\n") + QStringLiteral("- linha com **negrito** e `código`\n").repeated(10000)
            << QStringLiteral("Título\n• linha com negrito e código\n");
        QTest::newRow("32,000 spans") << QStringLiteral("**b** ").repeated(32000) << QStringLiteral("b b b");
    }
    void longTextsLayOutOnlyWhatShows() {
        QFETCH(QString, text);
        QFETCH(QString, shownStart);
        QScrollArea area;
        // The column takes the full height of the text while the viewport shows about 300 pixels
        // of it, so what is laid out can be set against what shows.
        area.setWidgetResizable(true);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        auto* w = new TextoDoQuendra(text, kText, 15, kLink);
        layout->addWidget(w);
        area.setWidget(column);
        area.resize(420, 300);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // repaint() paints before it returns, so the counters read below already include what is
        // in view.
        area.viewport()->repaint();
        auto* lazy = w->findChild<LazyPlainText*>();
        QVERIFY(lazy);
        QVERIFY(lazy->text().startsWith(shownStart));
        QVERIFY(documentLines(*w) <= 1);
        // The full height has to be reserved although little is laid out, or the scroll bar would
        // have no range for the jump to the end.
        QVERIFY(w->height() > 2000);
        QVERIFY(lazy->laidOutPieces() >= 1);
        // The limits are multiples of the piece size and do not depend on the length of the text.
        // The second one, after the jump, is twice as large to leave room for the pieces of both
        // ends.
        QVERIFY(lazy->laidOutCharacters() <= 4 * LazyPlainText::kPieceChars);
        // Scrolled to the end, what shows there is laid out, and little else.
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        area.viewport()->repaint();
        QVERIFY(lazy->laidOutCharacters() <= 8 * LazyPlainText::kPieceChars);

        // Selectable and copied from the keyboard, as the short texts are.
        w->setFocus(Qt::TabFocusReason);
        QVERIFY(w->hasFocus());
        // The keys go to the child that holds the text. The clipboard must then have the whole
        // text, including the parts that were never laid out.
        QTest::keyClick(lazy, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(lazy, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), lazy->text());

        // Short again: back in the document.
        w->setSourceText(QStringLiteral("curto"));
        // findChild also finds hidden children, and no event loop runs in between, so the child
        // must be gone as soon as setSourceText returns.
        QVERIFY(!w->findChild<LazyPlainText*>());
        QCOMPARE(w->document()->toPlainText(), QStringLiteral("curto"));
    }

    // Past what the screen can show, the beginning is drawn and a note says so.
    void tooLongIsCutWithANote() {
        // The repeated line has 8 characters, so 524,288 + 1,000 lines make 4,202,304 characters,
        // 8,000 more than the 4,194,304 that are shown. Both figures appear in the note, which
        // thus counts characters of the source, markers included.
        const QString text = QStringLiteral("**a** b\n").repeated(4 * 1024 * 1024 / 8 + 1000);
        TextoDoQuendra w(text, kText, 15, kLink);
        auto* lazy = w.findChild<LazyPlainText*>();
        QVERIFY(lazy);
        const QString shown = lazy->text();
        QVERIFY(shown.size() < text.size());
        // The note is the proof of the cut, since dropping the markers already makes the shown
        // text shorter than the source.
        QVERIFY(shown.endsWith(QStringLiteral("Esta resposta é longa demais para ser exibida inteira: aqui aparecem só os "
                                              "primeiros 4.194.304 de 4.202.304 caracteres.")));
    }

    void screenshots_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void screenshots() {
        QFETCH(Brightness, brightness);
        painttest::useTheme(brightness);
        // The agent is taken by its position, so a new order of the built-in agents would change
        // the colours in these pictures.
        const CoresDoQuendra cores = CoresDoQuendra::de(agents::builtInAgents()[2], brightness == Brightness::Dark);
        QWidget host;
        host.setAutoFillBackground(true);
        QPalette pal = host.palette();
        // The agent's text colours are meant for its own surface, so the host is filled with that
        // one and not with the window colour of the theme.
        pal.setColor(QPalette::Window, cores.superficie);
        host.setPalette(pal);
        auto* layout = new QVBoxLayout(&host);
        auto* w = new TextoDoQuendra(kSample, cores.texto, 15, cores.acento);
        layout->addWidget(w);
        // The height is asked for 440, a little less than the host's 460, to allow for the margins
        // of the layout; the extra 40 leaves room above and below.
        host.resize(460, w->heightForWidth(440) + 40);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QImage shot = painttest::shoot(&host, QStringLiteral("texto_do_quendra_%1").arg(painttest::themeName(brightness)));
        QVERIFY(!shot.isNull());
    }
};

// Makes a main() with a QApplication. The moc output is included below because a class with
// Q_OBJECT that is declared in a source file needs it there.
QTEST_MAIN(TestMarkdownText)
#include "tst_markdown_text.moc"
