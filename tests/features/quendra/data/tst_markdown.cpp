/*
 * Checks the Markdown parser through a compact text form: the two describe() helpers turn spans
 * and blocks into strings, and the tables compare those strings. The block helper calls the span
 * helper for a block's content, so block rows check inline parsing as well. Two further groups
 * feed about a million characters to parseBlocks(), one to bound the running time on hostile input
 * and one to bound peak heap use.
 */
#include "features/quendra/data/markdown.h"

#include "support/heap_peak.h"

#include <QtTest>

using namespace QuendraMarkdown;


namespace {

// Adjacent spans are joined with a plus: "B(um)+ e +I(dois)" is bold, then the plain text " e ",
// then italic. Spaces next to a plus belong to the plain span.
QString describe(const QList<Span>& spans) {
    QStringList parts;
    for (const Span& s : spans) {
        switch (s.kind) {
        case SpanKind::plain: parts << s.text; break;
        case SpanKind::bold: parts << "B(" + s.text + ")"; break;
        case SpanKind::italic: parts << "I(" + s.text + ")"; break;
        case SpanKind::code: parts << "C(" + s.text + ")"; break;
        case SpanKind::link: parts << "L(" + s.text + "->" + s.address + ")"; break;
        }
    }
    return parts.join(u'+');
}

// One line per block: "gap", "h2 spans", "li4 marker spans", "p spans".
QString describe(const QList<Block>& blocks) {
    QStringList lines;
    for (const Block& b : blocks) {
        switch (b.kind) {
        case BlockKind::gap: lines << QStringLiteral("gap"); break;
        case BlockKind::heading: lines << QStringLiteral("h%1 ").arg(b.headingLevel) + describe(b.spans); break;
        case BlockKind::listItem:
            // The content is appended after both arg() calls, so a percent sign in it cannot be
            // taken for a placeholder.
            lines << QStringLiteral("li%1 %2 ").arg(b.leadingWhitespace).arg(b.marker) + describe(b.spans);
            break;
        case BlockKind::paragraph: lines << "p " + describe(b.spans); break;
        }
    }
    return lines.join(u'\n');
}

}  // namespace

class TestMarkdown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void spans_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "just words" << "just words";
        QTest::newRow("bold then italic") << "**um** e *dois*" << "B(um)+ e +I(dois)";
        // Bold opens at the first two asterisks and closes at the next pair that leaves at least
        // one character inside. The inner text is therefore "*x", and the last asterisk is left
        // over.
        QTest::newRow("triple asterisks") << "***x***" << "B(*x)+*";
        QTest::newRow("double underscore") << "__forte__" << "B(forte)";
        QTest::newRow("underscore in a word") << "snake_case_name" << "snake_case_name";
        QTest::newRow("code") << "use `make -j3` now" << "use +C(make -j3)+ now";
        QTest::newRow("lone asterisk") << "2 * 3" << "2 * 3";
        QTest::newRow("lone backtick") << "it`s" << "it`s";
        QTest::newRow("empty code stays") << "``" << "``";
        QTest::newRow("link") << "ver [norma](https://x/y) aqui" << "ver +L(norma->https://x/y)+ aqui";
        QTest::newRow("link without address") << "[a]()" << "[a]()";
        QTest::newRow("link with space before paren") << "[a] (b)" << "[a] (b)";
        QTest::newRow("no nesting") << "**a *b* c**" << "B(a *b* c)";
        QTest::newRow("code hides markers") << "`**x**`" << "C(**x**)";
        QTest::newRow("shortest inner") << "*a* *b*" << "I(a)+ +I(b)";
        // Bold needs 2 + 1 + 2 characters, and four are not enough. Italic then takes three, with
        // the second asterisk as its text, and one is left.
        QTest::newRow("bold needs one char") << "****" << "I(*)+*";
        QTest::newRow("unbalanced bold") << "**open" << "**open";
        // With no closing pair for bold, the first asterisk opens italic and the second becomes
        // part of its text.
        QTest::newRow("italic over bold fallback") << "**a*" << "I(*a)";
        // A carriage return ends the search for a closing asterisk, yet it may stand inside code,
        // as the next row shows.
        QTest::newRow("CR stops a run") << "*a\rb*" << "*a\rb*";
        QTest::newRow("CR inside code is fine") << "`a\rb`" << "C(a\rb)";
        QTest::newRow("tags are text") << "<b>x</b><img src=\"http://e/p.png\">"
                                       << "<b>x</b><img src=\"http://e/p.png\">";
    }
    void spans() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(describe(parseSpans(text)), expected);
    }

    void blocks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("heading 2") << "## Título" << "h2 Título";
        QTest::newRow("heading 3") << "### Menor" << "h3 Menor";
        QTest::newRow("heading 4") << "#### Menor" << "h4 Menor";
        // A heading takes up to four signs; a fifth makes the line a paragraph that keeps its
        // signs.
        QTest::newRow("five signs stay") << "##### Não" << "p ##### Não";
        QTest::newRow("no space after sign") << "#Tag" << "p #Tag";
        QTest::newRow("lone sign") << "#" << "p #";
        QTest::newRow("indented heading") << "   # A" << "h1 A";
        QTest::newRow("heading with spans") << "# **A** b" << "h1 B(A)+ b";
        QTest::newRow("hyphen item") << "- um" << "li0 • um";
        QTest::newRow("asterisk item") << "* um" << "li0 • um";
        QTest::newRow("bullet item") << "• um" << "li0 • um";
        QTest::newRow("numbered point") << "12. doze" << "li0 12. doze";
        QTest::newRow("numbered paren") << "3) três" << "li0 3) três";
        QTest::newRow("hyphen word") << "-palavra" << "p -palavra";
        QTest::newRow("indented item") << "    - fundo" << "li4 • fundo";
        // Leading whitespace is counted in characters, not columns: a tab is 1, the four spaces
        // above are 4.
        QTest::newRow("tab indented item") << "\t- fundo" << "li1 • fundo";
        // Unicode classes U+0663 as a digit, so a general digit test would wrongly make this a
        // numbered item.
        QTest::newRow("arabic-indic digits are not a number") << "\u0663. x" << "p \u0663. x";
        QTest::newRow("paragraph keeps indentation") << "  texto" << "p   texto";
        // Empty lines before the first block are dropped, while those between blocks and at the
        // end give a gap each.
        QTest::newRow("leading empty lines") << "\n\n# A" << "h1 A";
        QTest::newRow("two gaps") << "a\n\n\nb" << "p a\ngap\ngap\np b";
        QTest::newRow("whitespace-only line is a gap") << "a\n \u3000\nb" << "p a\ngap\np b";
        QTest::newRow("trailing gap") << "a\n" << "p a\ngap";
        // Lines are split at \n alone, so the \r stays at the end of the line and keeps it from
        // becoming a heading or an item.
        QTest::newRow("CRLF heading stays paragraph") << "## A\r\n- b\r\nc\r" << "p ## A\r\np - b\r\np c\r";
        QTest::newRow("CR alone is blank") << "a\r\n\r\nb" << "p a\r\ngap\np b";
        QTest::newRow("CR inside the whitespace") << "# \rA" << "h1 A";
        QTest::newRow("U+2028 in a heading") << "# A\u2028B" << "p # A\u2028B";
        QTest::newRow("NEL trims") << "\u0085- x" << "li1 • x";
        QTest::newRow("empty item") << "- " << "li0 • ";
        QTest::newRow("tags in blocks") << "# <b>x</b>\n- <img src=x>" << "h1 <b>x</b>\nli0 • <img src=x>";
    }
    void blocks() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(describe(parseBlocks(text)), expected);
    }

    // A megabyte of markers: a backtracking (quadratic) matcher would take
    // hours here and hit the test's time limit; a linear one takes moments.
    void hostileTextsStayLinear_data() {
        QTest::addColumn<QString>("text");
        const int n = 1 << 20;
        QTest::newRow("asterisks") << QString(n, u'*');
        QTest::newRow("brackets") << QString(n, u'[');
        // Four characters repeated n / 4 times, so this row is as long as the first two.
        QTest::newRow("open link") << QStringLiteral("[a](").repeated(n / 4);
        QTest::newRow("backtick then text") << "`" + QString(n, u'x');
        QTest::newRow("underscores") << QString(n, u'_');
        QTest::newRow("hashes") << QString(n, u'#');
    }
    void hostileTextsStayLinear() {
        QFETCH(QString, text);
        const QList<Block> blocks = parseBlocks(text);
        // No row has a line break, so the whole text must come back as one block.
        QCOMPARE(blocks.size(), 1);
        // Every character is still there, as text or between markers.
        qsizetype shown = 0;
        for (const Span& s : blocks[0].spans) shown += s.text.size() + s.address.size();
        // Markers that formed spans are not counted, hence an upper bound. For 1,048,576
        // asterisks, 209,715 bold runs of five characters and one asterisk left over show 209,716.
        QVERIFY(shown <= text.size());
        QVERIFY(shown > 0);
    }

    // What parsing holds at its peak, the result included, stays a small
    // multiple of the text's own two bytes a character, however long a line is.
    void parsingTakesAFewBytesACharacter_data() {
        QTest::addColumn<QString>("text");
        const int n = 1 << 20;
        QTest::newRow("one long run") << QString(n, u'x');
        // 63 characters repeated n / 64 times; the next row repeats 28 characters n / 28 times.
        // Both stay close to n, so the rows measure texts of similar size.
        QTest::newRow("a long line of spans")
            << QStringLiteral("texto comum com **negrito** e `código` no meio de [um elo](x); ").repeated(n / 64);
        QTest::newRow("many lines") << QStringLiteral("- item com *ênfase* e texto\n").repeated(n / 28);
    }
    void parsingTakesAFewBytesACharacter() {
#ifdef COUNTS_HEAP
        QFETCH(QString, text);
        // Declared outside the lambda so that the result outlives the measurement and can be
        // checked.
        QList<Block> blocks;
        const long long bytes = heappeak::peakOf([&] { blocks = parseBlocks(text); });
        QVERIFY(!blocks.isEmpty());
        const double perCharacter = double(bytes) / double(text.size());
        // The limit is ten times the text's own size; for n characters it allows 20 MiB.
        QVERIFY2(perCharacter < 20, qPrintable(QStringLiteral("%1 bytes a character").arg(perCharacter)));
#else
        QSKIP("the heap is counted only with the C library's own allocator");
#endif
    }

    void asterisksPairIntoBoldAsterisks() {
        // Ten characters split evenly into 5 + 5, so nothing is left over as plain text.
        const QList<Span> spans = parseSpans(QString(10, u'*'));
        // "*****" is bold "*" twice over.
        QCOMPARE(describe(spans), QStringLiteral("B(*)+B(*)"));
    }
};

// The parser's functions work on strings alone, so the tests need neither an event loop nor an
// application object.
QTEST_APPLESS_MAIN(TestMarkdown)
#include "tst_markdown.moc"
