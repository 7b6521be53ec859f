#include "design_system/atoms/text_block.h"
#include "design_system/tokens/typography.h"

#include <QtTest>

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
