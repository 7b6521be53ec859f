#include "design_system/atoms/text_block.h"
#include "design_system/tokens/typography.h"

#include <QPainter>
#include <QTextLayout>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(TextBlock::Span)

namespace {
const QString kShort = QStringLiteral("Acesso corporativo");
const QString kLong = QStringLiteral(
    "Um único acesso para todos os assistentes de inteligência artificial do Grupo Dornell. "
    "Atendimento, regulatório, gestão de pessoas — tudo em um só lugar.");

struct Measures {
    QSize hint;
    QSize minimum;
    QList<int> heights;
    bool operator==(const Measures&) const = default;
};

// What the block says at a few widths, narrowest first, then the same widths
// again: a remembered answer must be the one it gives when asked afresh.
Measures measure(const TextBlock& block) {
    Measures m{block.sizeHint(), block.minimumSizeHint(), {}};
    for (int pass = 0; pass < 2; ++pass)
        for (int width : {60, 180, 333, 2000}) m.heights << block.heightForWidth(width);
    return m;
}

QFont bodyFont() { return Fonts::font(Fonts::inter, 16, 400); }

QImage shotOf(TextBlock& block) {
    QImage image(block.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    block.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

bool hasInk(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(0, 0, 0)) return true;
    return false;
}

// The block's text as a layout made for `width` alone lays it out: lines of
// `lineHeight`, glyphs centred in them.
std::unique_ptr<QTextLayout> laidOutAlone(const TextBlock& block, Qt::Alignment alignment, qreal width,
                                          qreal lineHeight) {
    QString shown = block.text();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_unique<QTextLayout>(shown, bodyFont());
    QList<QTextLayout::FormatRange> formats;
    int at = 0;
    for (const TextBlock::Span& span : block.spans()) {
        QTextLayout::FormatRange range{at, int(span.text.size()), {}};
        range.format.setForeground(span.color);
        if (span.font) range.format.setFont(*span.font);
        formats << range;
        at += range.length;
    }
    layout->setFormats(formats);
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WordWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    int n = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine(), ++n) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, n * lineHeight + (lineHeight - line.ascent() - line.descent()) / 2));
    }
    layout->endLayout();
    return layout;
}

QImage drawnAlone(const TextBlock& block, Qt::Alignment alignment, int width, qreal lineHeight) {
    QImage image(block.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    laidOutAlone(block, alignment, width, lineHeight)->draw(&p, QPointF(0, 0));
    return image;
}

// The widest line of the block's text laid out one word wide, as Qt breaks it.
qreal widestAtOneWord(const TextBlock& block) {
    const auto layout = laidOutAlone(block, Qt::AlignLeft, 1, 20);
    qreal widest = 0;
    for (int i = 0; i < layout->lineCount(); ++i) widest = qMax(widest, layout->lineAt(i).naturalTextWidth());
    return widest;
}

// What a box layout asks of a block, twice over, and a paint at `width`.
void measureAndPaint(TextBlock& block, int width) {
    for (int pass = 0; pass < 2; ++pass) {
        block.sizeHint();
        block.minimumSizeHint();
        // The width on offer past the text's, then its own.
        for (int w : {2000, width}) block.heightForWidth(w);
    }
    block.resize(width, qMax(1, block.heightForWidth(width)));
    shotOf(block);
}

}  // namespace

class TestTextBlock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The block measures its text once and keeps the answers; whatever it was
    // asked before, a change of text or alignment must give the answers of a
    // block made with the new one.
    void measuresFollowChanges_data() {
        QTest::addColumn<qreal>("lineHeight");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("centred");
        QTest::newRow("short to long") << 24.0 << kShort << kLong << false;
        QTest::newRow("long to short") << 24.0 << kLong << kShort << false;
        QTest::newRow("to empty") << 24.0 << kLong << QString() << false;
        QTest::newRow("from empty") << 24.0 << QString() << kLong << false;
        QTest::newRow("font's own line height") << 0.0 << kShort << kLong << false;
        QTest::newRow("centred after measuring") << 24.0 << kLong << kLong << true;
    }
    void measuresFollowChanges() {
        QFETCH(qreal, lineHeight);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, centred);

        TextBlock fresh(bodyFont(), lineHeight);
        fresh.setText(after, Qt::white);
        if (centred) fresh.setAlignment(Qt::AlignHCenter);

        TextBlock changed(bodyFont(), lineHeight);
        changed.setText(before, Qt::white);
        const Measures old = measure(changed);
        changed.setText(after, Qt::white);
        if (centred) changed.setAlignment(Qt::AlignHCenter);

        const Measures want = measure(fresh);
        QCOMPARE(measure(changed), want);
        if (before != after) QVERIFY(old != want);
        // A long paragraph wraps to more lines as the width shrinks.
        if (after == kLong) QVERIFY(want.heights[0] > want.heights[2] && want.heights[2] > want.heights[3]);
    }

    // Painted at its width after being measured at others, a block draws what
    // a block only ever laid out at that width draws.
    void paintsAtItsWidthAfterMeasuring() {
        auto shot = [](bool measuredFirst) {
            TextBlock block(bodyFont(), 24);
            block.setText(kLong, Qt::black);
            if (measuredFirst) measure(block);
            block.resize(333, block.heightForWidth(333));
            QImage image(block.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            block.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
            return image;
        };
        const QImage plain = shot(false);
        QVERIFY(plain.height() >= 3 * 24);
        QCOMPARE(shot(true), plain);
    }

    // Measured and painted over and over, a block lays its text out once per
    // text, faces, colours, alignment and width, and again when any of them
    // changes: what it then draws is what a block made afresh draws.
    void laysOutOncePerTextFontAndWidth_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("layouts");  // for the first measures and paint
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("more");  // the layouts after the change
        // On one line at any width past its own, the one layout draws it;
        // centred, it is laid out at the width it is drawn at too.
        QTest::newRow("one line, text") << kShort << 300 << 1 << "text" << 1;
        QTest::newRow("one line, colour (a theme change)") << kShort << 300 << 1 << "colour" << 1;
        QTest::newRow("one line, face") << kShort << 300 << 1 << "face" << 1;
        QTest::newRow("one line, alignment") << kShort << 300 << 1 << "alignment" << 2;
        QTest::newRow("one line, narrower than the text") << kShort << 300 << 1 << "width" << 1;
        QTest::newRow("one line, a width it had") << kShort << 300 << 1 << "width kept" << 0;
        // Wrapped, at its natural width and at the one it is given.
        QTest::newRow("wrapped, text") << kLong << 333 << 2 << "text" << 2;
        QTest::newRow("wrapped, colour (a theme change)") << kLong << 333 << 2 << "colour" << 2;
        QTest::newRow("wrapped, face") << kLong << 333 << 2 << "face" << 2;
        QTest::newRow("wrapped, alignment") << kLong << 333 << 2 << "alignment" << 2;
        QTest::newRow("wrapped, another width") << kLong << 333 << 2 << "width" << 1;
        QTest::newRow("wrapped, a width it had") << kLong << 333 << 2 << "width kept" << 0;
    }
    void laysOutOncePerTextFontAndWidth() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, layouts);
        QFETCH(QString, change);
        QFETCH(int, more);

        TextBlock block(bodyFont(), 24);
        block.setText(text, Qt::white);
        measureAndPaint(block, width);
        QCOMPARE(block.layoutsMade(), layouts);
        measureAndPaint(block, width);
        QCOMPARE(block.layoutsMade(), layouts);
        if (change == QLatin1String("width kept")) measureAndPaint(block, 100);
        const int before = block.layoutsMade();

        QString newText = text;
        QColor colour = Qt::white;
        std::optional<QFont> face;
        Qt::Alignment alignment = Qt::AlignLeft;
        int newWidth = width;
        if (change == QLatin1String("text")) newText = text + QStringLiteral(" Agora.");
        if (change == QLatin1String("colour")) colour = QColor(0xB8A574);  // as a theme change gives it
        if (change == QLatin1String("face")) face = Fonts::font(Fonts::fraunces, 16, 500);
        if (change == QLatin1String("alignment")) alignment = Qt::AlignHCenter;
        if (change == QLatin1String("width")) newWidth = 100;
        const auto apply = [&](TextBlock& b) {
            b.setSpans({TextBlock::Span{newText, colour, face}});
            b.setAlignment(alignment);
        };
        if (change == QLatin1String("text") || change == QLatin1String("colour") || change == QLatin1String("face") ||
            change == QLatin1String("alignment"))
            apply(block);
        measureAndPaint(block, newWidth);
        QCOMPARE(block.layoutsMade() - before, more);

        const QImage shot = shotOf(block);
        QCOMPARE(shot, drawnAlone(block, alignment, newWidth, 24));
        QVERIFY(hasInk(shot));
        TextBlock fresh(bodyFont(), 24);
        apply(fresh);
        QCOMPARE(block.heightForWidth(newWidth), fresh.heightForWidth(newWidth));
        QCOMPARE(block.sizeHint(), fresh.sizeHint());
        QCOMPARE(block.minimumSizeHint(), fresh.minimumSizeHint());
    }

    // The narrowest a block goes is its widest word, as a layout one word
    // wide gives it, for every kind of text; where the natural layout can
    // tell it, asking costs no layout of its own.
    void minimumIsTheWidestWord_data() {
        QTest::addColumn<QList<TextBlock::Span>>("spans");
        QTest::addColumn<bool>("fromNaturalLayout");
        const QColor ink = Qt::white;
        const QFont serif = Fonts::font(Fonts::fraunces, 40, 300);
        QFont italic = serif;
        italic.setItalic(true);
        QFont spaced = Fonts::font(Fonts::inter, 11, 600);
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2.4);
        QTest::newRow("paragraph") << QList<TextBlock::Span>{{kLong, ink, {}}} << true;
        QTest::newRow("one word") << QList<TextBlock::Span>{{QStringLiteral("Tessuro"), ink, {}}} << true;
        // A line may end after the hyphen, where the glyph's overhang counts.
        QTest::newRow("hyphen and italic line")
            << QList<TextBlock::Span>{{QStringLiteral("Bem-vindo\n"), ink, serif}, {QStringLiteral("ao Tessuro"), ink, italic}}
            << false;
        QTest::newRow("ends in an overhang")
            << QList<TextBlock::Span>{{QStringLiteral("ao Tessuro\nde novo"), ink, italic}} << true;
        QTest::newRow("letter spacing") << QList<TextBlock::Span>{{QStringLiteral("PLATAFORMA DE INTELIGÊNCIA"), ink, spaced}}
                                        << true;
        QTest::newRow("spaces and breaks")
            << QList<TextBlock::Span>{{QStringLiteral("  um   dois\n\n três —  quatro  "), ink, {}}} << true;
        QTest::newRow("spans mid-word")
            << QList<TextBlock::Span>{{QStringLiteral("Polí"), ink, {}}, {QStringLiteral("tica de Privacidade"), ink, spaced}}
            << true;
        QTest::newRow("emoji") << QList<TextBlock::Span>{{QStringLiteral("🔧 Ferramenta 📄 pronta"), ink, {}}} << true;
        QTest::newRow("digits") << QList<TextBlock::Span>{{QStringLiteral("V2.0 · BUILD 2026.05"), ink, spaced}} << true;
        QTest::newRow("a link, broken after its slashes")
            << QList<TextBlock::Span>{{QStringLiteral("Veja https://exemplo.com.br/a/b?c=d"), ink, {}}} << false;
        QTest::newRow("right to left")
            << QList<TextBlock::Span>{{QStringLiteral("שלום עולם and more words"), ink, {}}} << false;
        QTest::newRow("tab") << QList<TextBlock::Span>{{QStringLiteral("um\tdois três"), ink, {}}} << false;
        QTest::newRow("soft hyphen") << QList<TextBlock::Span>{{QStringLiteral("regula\u00ADtório geral"), ink, {}}}
                                     << false;
    }
    void minimumIsTheWidestWord() {
        QFETCH(QList<TextBlock::Span>, spans);
        QFETCH(bool, fromNaturalLayout);
        for (const Qt::Alignment alignment : {Qt::AlignLeft, Qt::AlignHCenter}) {
            TextBlock block(bodyFont(), 20);
            block.setSpans(spans);
            block.setAlignment(alignment);
            block.sizeHint();
            const int afterNatural = block.layoutsMade();
            QCOMPARE(block.minimumSizeHint().width(), qCeil(widestAtOneWord(block)) + 1);
            QCOMPARE(block.layoutsMade() - afterNatural, fromNaturalLayout ? 0 : 1);
        }
    }

    // A line break in the text starts a new line; two leave an empty one between.
    void breaksAtLineBreaks() {
        TextBlock block(bodyFont(), 20);
        block.setText(QStringLiteral("um\ndois\n\ntrês"), Qt::black);
        QCOMPARE(block.heightForWidth(600), 4 * 20);
        QCOMPARE(block.text(), QStringLiteral("um\ndois\n\ntrês"));
    }
};

QTEST_MAIN(TestTextBlock)
#include "tst_text_block.moc"
