#include "design_system/tokens/tabular_text.h"
#include "design_system/tokens/typography.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QtTest>

class TestTypography : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Fonts::ensureLoaded(); }

    void bundledFrauncesLoads() {
        QVERIFY(QFile::exists(":/fonts/OFL.txt"));
        // Each bundled weight is its own face: the same word sets to different widths.
        QList<qreal> widths;
        for (int weight : {300, 400, 500}) {
            const QFont font = Fonts::font(Fonts::fraunces, 40, weight);
            QVERIFY2(QFontInfo(font).family().startsWith(Fonts::fraunces),
                     qPrintable(QFontInfo(font).family()));
            widths << QFontMetricsF(font).horizontalAdvance("Tessuro Dornell");
        }
        QVERIFY(widths[0] != widths[1] && widths[1] != widths[2]);
    }

    void missingFamiliesFallBack() {
        QStringList mono = Fonts::familiesFor(Fonts::jetBrainsMono, 400);
        QCOMPARE(mono.first(), Fonts::jetBrainsMono);
        QVERIFY(mono.size() > 1);
        QCOMPARE(Fonts::familiesFor(QString(), 400).first(), Fonts::inter);
    }

    void digitsShareOneAdvance_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::newRow("tabular token") << Fonts::inter << 14 << 500;
        QTest::newRow("count badge") << Fonts::inter << 12 << 700;
        QTest::newRow("fraunces") << Fonts::fraunces << 36 << 400;
    }

    void digitsShareOneAdvance() {
        QFETCH(QString, family);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFont font = Fonts::font(family, size, weight);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
        const QFontMetricsF metrics(font);
        const qreal cell = TabularText::digitCell(metrics);

        const QList<qreal> edges = TabularText::edges(metrics, "0123456789");
        QCOMPARE(edges.size(), 11);
        for (int i = 0; i < 10; ++i) QVERIFY(qFuzzyCompare(edges[i + 1] - edges[i], cell));

        // Any two counts of the same length are the same width, around other text too.
        const qreal ones = TabularText::width(metrics, "1 de 11");
        QVERIFY(qFuzzyCompare(ones, TabularText::width(metrics, "8 de 88")));
        QVERIFY(qFuzzyCompare(TabularText::width(metrics, "1 de 11") - 3 * cell,
                              metrics.horizontalAdvance(" de ")));
    }

    void labelKeepsItsWidthAndCentresDigits() {
        TextStyle style = AppTypography::standard().tabular;
        style.color = Qt::black;
        TabularLabel label("111");
        label.setTextStyle(style);
        TabularLabel wide("888");
        wide.setTextStyle(style);
        QCOMPARE(label.sizeHint(), wide.sizeHint());
        QCOMPARE(label.sizeHint().height(), 20);
        QCOMPARE(label.accessibleName(), QString("111"));

        // A narrow "1" sits in the middle of its cell: the ink of a drawn "1"
        // centres where the cell's centre is.
        const QFont font = style.font();
        const QFontMetricsF metrics(font);
        const qreal cell = TabularText::digitCell(metrics);
        QImage image(qCeil(cell) + 8, 24, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setFont(font);
            p.setPen(Qt::black);
            TabularText::draw(p, QRectF(4, 0, cell, 24), Qt::AlignLeft | Qt::AlignVCenter, "1", 20);
        }
        int left = image.width(), right = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 128) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        QVERIFY(right >= left);
        const qreal inkCentre = (left + right + 1) / 2.0;
        QVERIFY2(qAbs(inkCentre - (4 + cell / 2)) <= 1.5,
                 qPrintable(QString("ink %1..%2, cell %3").arg(left).arg(right).arg(cell)));
    }
};

QTEST_MAIN(TestTypography)
#include "tst_typography.moc"
