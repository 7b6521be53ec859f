/*
 * Checks the arithmetic behind the hexagon field, from the repeatable draws that make the
 * hexagons, through their drift with loop position t, to their corners, stroke alpha and painted
 * bounds. No test needs a window or leaves state for another. Expected values are mostly plain
 * numbers for a small field, while the painted bounds are held against the outline stroked by Qt
 * itself.
 */
#include "widgets/hex_geometry.h"

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QtMath>
#include <QtTest>

using HexGeometry::Hex;

class TestHexGeometry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The count must not influence the draws: each hexagon has to finish its own before the next
    // begins. Drawing every x first and then every y would break the comparison of 40 with 36.
    void sameFieldAtEveryStart() {
        const QList<Hex> field = HexGeometry::generate(36);
        QCOMPARE(field.size(), 36);
        QCOMPARE(HexGeometry::generate(36), field);
        QVERIFY(HexGeometry::generate(36, 7) != field);
        QVERIFY(HexGeometry::generate(0).isEmpty());
        // A longer field starts with the same hexagons.
        QCOMPARE(HexGeometry::generate(40).mid(0, 36), field);

        // Pinned, so a change of generator or of the order of draws shows: the
        // login screen must look the same from one release to the next.
        const Hex& first = field.first();
        // Scaling before rounding compares six decimals as whole numbers, 374540 for x = 0.374540,
        // so tiny floating-point differences pass.
        QCOMPARE(qRound(first.x * 1e6), 374540);
        QCOMPARE(qRound(first.y * 1e6), 950714);
        QCOMPARE(qRound(first.size * 1e4), 619196);
        QCOMPARE(qRound(first.alpha * 1e6), 157759);
        QCOMPARE(first.strokeWidth, 1.0);
        QCOMPARE(qRound(first.phase * 1e6), 980142);
        QCOMPARE(qRound(first.speed * 1e6), 434850);
    }

    void drawsStayInTheirRanges() {
        const QList<Hex> many = HexGeometry::generate(3000);
        double minX = 1, maxX = 0, minSize = 100, maxSize = 0;
        int thick = 0;
        for (const Hex& h : many) {
            QVERIFY(h.x >= 0 && h.x < 1);
            QVERIFY(h.y >= 0 && h.y < 1);
            QVERIFY(h.size >= 18 && h.size < 78);
            QVERIFY(h.alpha >= 0.05 && h.alpha < 0.23);
            QVERIFY(h.strokeWidth == 1.0 || h.strokeWidth == 0.6);
            QVERIFY(h.phase >= 0 && h.phase < 2 * M_PI);
            QVERIFY(h.speed >= 0.4 && h.speed < 1.0);
            minX = qMin(minX, h.x);
            maxX = qMax(maxX, h.x);
            minSize = qMin(minSize, h.size);
            maxSize = qMax(maxSize, h.size);
            thick += h.strokeWidth == 1.0;
        }
        // Uniform draws fill their ranges; the coin is fair.
        QVERIFY(minX < 0.01 && maxX > 0.99);
        QVERIFY(minSize < 19 && maxSize > 77);
        // A fair coin gives about 1500 of 3000 with a standard deviation near 27, so these limits
        // lie more than five deviations out. The same field comes every time, so the outcome does
        // not vary between runs.
        QVERIFY(thick > 1350 && thick < 1650);
    }

    // The rows fit an offset of (20 sin a, 16 cos a) with a = 2 pi * speed * t + phase, y growing
    // downwards. In the last row a = 2 pi * 0.5 * 0.5 = pi / 2, so the offset is (20, 0) and the
    // centre (220, 50).
    void driftOnAnEllipse_data() {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("phase");
        QTest::addColumn<double>("t");
        QTest::addColumn<QPointF>("centre");
        // Field 400 by 200, hexagon at (0.5, 0.25): rest point (200, 50).
        QTest::newRow("start: straight below") << 1.0 << 0.0 << 0.0 << QPointF(200, 66);
        QTest::newRow("quarter turn: right") << 1.0 << 0.0 << 0.25 << QPointF(220, 50);
        QTest::newRow("half turn: above") << 1.0 << 0.0 << 0.5 << QPointF(200, 34);
        QTest::newRow("three quarters: left") << 1.0 << 0.0 << 0.75 << QPointF(180, 50);
        QTest::newRow("phase shifts the start") << 1.0 << M_PI / 2 << 0.0 << QPointF(220, 50);
        QTest::newRow("half speed: a quarter by mid-loop") << 0.5 << 0.0 << 0.5 << QPointF(220, 50);
    }

    void driftOnAnEllipse() {
        QFETCH(double, speed);
        QFETCH(double, phase);
        QFETCH(double, t);
        QFETCH(QPointF, centre);
        const Hex hex{.x = 0.5, .y = 0.25, .size = 40, .alpha = 0.1, .strokeWidth = 1,
                      .phase = phase, .speed = speed};
        const QPointF got = HexGeometry::centre(hex, QSizeF(400, 200), t);
        // Sines and cosines at multiples of pi / 2 are not exact in floating point, so the
        // distance is checked instead of equality.
        QVERIFY2(QLineF(got, centre).length() < 1e-9,
                 qPrintable(QString("(%1, %2)").arg(got.x()).arg(got.y())));
    }

    void cornersTopAndBottomFlatSidesLeftAndRight() {
        const QPointF c(100, 50);
        const auto corners = HexGeometry::corners(c, 40);
        // The size is the height from corner to corner, so 40 puts each corner 20 from the centre.
        for (const QPointF& p : corners) QVERIFY(qAbs(QLineF(c, p).length() - 20) < 1e-9);
        auto same = [](double a, double b) { return qAbs(a - b) < 1e-9; };
        QVERIFY(same(corners[2].x(), 100) && same(corners[2].y(), 70));  // bottom
        QVERIFY(same(corners[5].x(), 100) && same(corners[5].y(), 30));  // top
        QVERIFY(same(corners[0].x(), corners[1].x()));  // right side upright
        QVERIFY(same(corners[3].x(), corners[4].x()));  // left side upright
        // That is 117.32, making the hexagon 34.64 wide against 40 high.
        QVERIFY(same(corners[0].x(), 100 + 20 * std::cos(M_PI / 6)));
        // The first point is not repeated at the end, so whoever strokes the outline must close
        // the path, as paintedBoundsCoverTheStroke() does.
        QCOMPARE(HexGeometry::outline(c, 40).size(), 6);
    }

    void strokeAlpha_data() {
        QTest::addColumn<double>("alpha");
        QTest::addColumn<int>("outOf255");
        QTest::newRow("faintest") << 0.05 << 13;   // 12.75
        QTest::newRow("strongest") << 0.23 << 59;  // 58.65
        // Cutting off the fraction would give 25 here, and 12 for the faintest.
        QTest::newRow("half up") << 0.1 << 26;     // 25.5
        QTest::newRow("none") << 0.0 << 0;
        QTest::newRow("full") << 1.0 << 255;
    }

    void strokeAlpha() {
        QFETCH(double, alpha);
        QFETCH(int, outOf255);
        QCOMPARE(HexGeometry::strokeAlpha(alpha), outOf255);
    }

    void paintedBoundsCoverTheStroke() {
        for (const Hex& hex : HexGeometry::generate(36)) {
            for (double t : {0.0, 0.3, 0.77}) {
                const QSizeF field(1280, 800);
                QPainterPath path;
                path.addPolygon(HexGeometry::outline(HexGeometry::centre(hex, field, t), hex.size));
                path.closeSubpath();
                QPainterPathStroker stroker;
                stroker.setWidth(hex.strokeWidth);
                // A miter join reaches furthest out: at these 120 degree corners a stroke 1.0 wide
                // ends 0.5 / sin(60 degrees), about 0.58, beyond the corner.
                stroker.setJoinStyle(Qt::MiterJoin);
                const QRectF ink = stroker.createStroke(path).boundingRect();
                const QRectF bounds = HexGeometry::paintedBounds(hex, field, t);
                // The extra 0.9 on each side leaves room for pixels an antialiased edge covers
                // only in part.
                QVERIFY(bounds.contains(ink.adjusted(-0.9, -0.9, 0.9, 0.9)));
                // ...and not much more.
                QVERIFY(bounds.width() < hex.size + 4);
            }
        }
    }
};

QTEST_MAIN(TestHexGeometry)
#include "tst_hex_geometry.moc"
