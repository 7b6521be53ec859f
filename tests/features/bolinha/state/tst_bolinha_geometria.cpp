// Where the ball and its panel stand: tables of rectangle and area to rectangle.
#include "features/bolinha/state/bolinha_geometria.h"

#include <QtTest>

using namespace bolinha;

namespace {
// Expected values count edges as x + width and y + height, here 1920 and 1040. QRect::right() and
// bottom() give one less and do not fit these sums.
const QRect kScreen(0, 0, 1920, 1040);
}

// Each test slot runs once per row of the slot named like it plus _data, so a new case is a new
// row. The slots share their names with the functions they test, and inside the class the member
// hides the namespace function: without the bolinha:: prefix a call would name the slot itself.
class TestBolinhaGeometria : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void comMargem_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("fits") << kScreen << kBallSize << QRect(12, 12, 1896, 1016);
        // With 12 on each side the panel needs 380 + 24 = 404 by 560 + 24 = 584, met here to the
        // pixel.
        QTest::newRow("exactly fits") << QRect(0, 0, 404, 584) << kPanelSize << QRect(12, 12, 380, 560);
        // One pixel short on one axis drops the margin on both: 800 has room for 584, yet the
        // whole area comes back.
        QTest::newRow("one too wide") << QRect(0, 0, 403, 800) << kPanelSize << QRect(0, 0, 403, 800);
        QTest::newRow("one too tall") << QRect(0, 0, 800, 583) << kPanelSize << QRect(0, 0, 800, 583);
    }
    void comMargem() {
        QFETCH(QRect, area);
        QFETCH(QSize, size);
        QFETCH(QRect, expected);
        QCOMPARE(bolinha::comMargem(area, size), expected);
    }

    void clampDentro_data() {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("inside stays") << QRect(100, 100, 56, 56) << kScreen << QRect(100, 100, 56, 56);
        // This clamp keeps no margin: the limits are 1920 - 56 = 1864 and 1040 - 56 = 984.
        QTest::newRow("past the right and bottom") << QRect(1900, 1030, 56, 56) << kScreen
                                                   << QRect(1864, 984, 56, 56);
        QTest::newRow("before the left and top") << QRect(-40, -9, 56, 56) << kScreen << QRect(0, 0, 56, 56);
        // The size is kept, so a rectangle that cannot fit is held by its left and top edges and
        // runs past the other two.
        QTest::newRow("larger than the area sits at left and top")
            << QRect(50, 50, 380, 560) << QRect(10, 20, 300, 400) << QRect(10, 20, 380, 560);
        QTest::newRow("second display") << QRect(1900, 10, 56, 56) << QRect(1920, 0, 1280, 1024)
                                        << QRect(1920, 10, 56, 56);
    }
    void clampDentro() {
        QFETCH(QRect, rect);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QCOMPARE(bolinha::clampDentro(rect, area), expected);
    }

    void acoplarNaBorda_data() {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        // Centre x of the area is 960; a ball at 932 has its centre on it.
        QTest::newRow("centre on the line goes right") << QRect(932, 300, 56, 56) << kScreen
                                                       << QRect(1852, 300, 56, 56);
        // The centre is 931 + 28 = 959, left of 960, so x becomes the margin. The row above lands
        // at 1920 - 12 - 56 = 1852.
        QTest::newRow("one left of the line goes left") << QRect(931, 300, 56, 56) << kScreen
                                                        << QRect(12, 300, 56, 56);
        QTest::newRow("height kept within the margin") << QRect(1500, 1030, 56, 56) << kScreen
                                                       << QRect(1852, 972, 56, 56);
        // The default area acts as 1280 by 720 here: y comes up to 720 - 12 - 56 = 652, and centre
        // 128 is left of 640.
        QTest::newRow("no display information") << QRect(100, 800, 56, 56) << kDefaultArea
                                                << QRect(12, 652, 56, 56);
        // The ball and its margins need 80 and the area has 70, so the margin goes: centre 38 is
        // right of 35, and x becomes 70 - 56 = 14.
        QTest::newRow("area without room for the margin") << QRect(10, 10, 56, 56) << QRect(0, 0, 70, 70)
                                                          << QRect(14, 10, 56, 56);
    }
    void acoplarNaBorda() {
        QFETCH(QRect, rect);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QCOMPARE(bolinha::acoplarNaBorda(rect, area), expected);
    }

    void ancorarPainel_data() {
        QTest::addColumn<QRect>("ball");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        // The panel shares the ball's right and bottom edges and grows towards the middle of the
        // area, hence the sums, which give 1528 and 468.
        QTest::newRow("lower right opens up and left")
            << QRect(1852, 972, 56, 56) << kScreen << QRect(1852 + 56 - 380, 972 + 56 - 560, 380, 560);
        QTest::newRow("upper left opens down and right") << QRect(12, 12, 56, 56) << kScreen
                                                         << QRect(12, 12, 380, 560);
        // The ball's centre (1000, 700) exactly on both lines: right and down.
        QTest::newRow("on both centre lines") << QRect(972, 672, 56, 56) << QRect(0, 0, 2000, 1400)
                                              << QRect(972, 672, 380, 560);
        // Sharing the ball's edges would put the panel at 1576, 496. The margin pulls it back to
        // 1920 - 12 - 380 = 1528 and 1040 - 12 - 560 = 468.
        QTest::newRow("kept within the margin") << QRect(1900, 1000, 56, 56) << kScreen
                                                << QRect(1528, 468, 380, 560);
        // The width of 400 is under the 404 needed. A margin would push the panel to 12, 12, so
        // staying at 10, 10 shows that none is applied.
        QTest::newRow("area smaller than panel and margins: no margin")
            << QRect(10, 10, 56, 56) << QRect(0, 0, 400, 600) << QRect(10, 10, 380, 560);
        // Opening left and up gives 250 + 56 - 380 = -74 and 250 + 56 - 560 = -254, both then held
        // at 0.
        QTest::newRow("panel larger than the area sits at its edges")
            << QRect(250, 250, 56, 56) << QRect(0, 0, 300, 300) << QRect(0, 0, 380, 560);
        QTest::newRow("no display information") << QRect(1212, 652, 56, 56) << kDefaultArea
                                                << QRect(888, 148, 380, 560);
    }
    void ancorarPainel() {
        QFETCH(QRect, ball);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QCOMPARE(bolinha::ancorarPainel(ball, area), expected);
    }

    void posicaoInicial_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("12 from right and bottom") << kScreen << QRect(1852, 972, 56, 56);
        // The area's own offset counts: 1920 + 1280 - 12 - 56 = 3132 and 100 + 900 - 12 - 56 =
        // 932.
        QTest::newRow("offset display") << QRect(1920, 100, 1280, 900) << QRect(3132, 932, 56, 56);
        QTest::newRow("tiny area") << QRect(0, 0, 40, 40) << QRect(0, 0, 56, 56);
        QTest::newRow("no display information") << kDefaultArea << QRect(1212, 652, 56, 56);
    }
    void posicaoInicial() {
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QCOMPARE(bolinha::posicaoInicial(area), expected);
    }

    void areaParaCursor_data() {
        QTest::addColumn<QList<QRect>>("areas");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("expected");  // index, -1 for none
        const QList<QRect> two{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};
        QTest::newRow("empty list") << QList<QRect>{} << QPoint(5, 5) << -1;
        QTest::newRow("inside the first") << two << QPoint(100, 100) << 0;
        // The first area covers x from 0 to 1919, so 1920 is already the second's.
        QTest::newRow("right edge belongs to the next") << two << QPoint(1920, 10) << 1;
        QTest::newRow("below the second, nearest") << two << QPoint(2500, 1500) << 1;
        // Both are 5 away only when the first area's edge is taken as x + width = 10. Measured to
        // QRect::right(), which is 9, it would be 6 against 5 and the second would win.
        QTest::newRow("equal distance: the first") << QList<QRect>{QRect(0, 0, 10, 10), QRect(20, 0, 10, 10)}
                                                   << QPoint(15, 5) << 0;
        // A square of these distances, about 96800 on x, does not fit in 32 bits.
        QTest::newRow("far off") << two << QPoint(100000, 100000) << 1;
    }
    void areaParaCursor() {
        QFETCH(QList<QRect>, areas);
        QFETCH(QPoint, point);
        QFETCH(int, expected);
        const auto got = bolinha::areaParaCursor(areas, point);
        if (expected < 0) {
            QVERIFY(!got);
        } else {
            QVERIFY(got);
            QCOMPARE(*got, areas.at(expected));
        }
    }

    void posicaoNoArraste_data() {
        QTest::addColumn<QList<QRect>>("areas");
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("expected");
        const QList<QRect> two{kScreen, QRect(1920, 0, 1280, 1024)};
        // The slot passes (20, 10) as the grab point, which is taken off the cursor: 500 - 20 =
        // 480 and 500 - 10 = 490.
        QTest::newRow("follows the cursor") << two << QPoint(500, 500) << kBallSize << QRect(480, 490, 56, 56);
        // The grab point would leave the ball at 1905, -5, partly on the first display. The
        // cursor's display decides, so it is held at 1920, 0.
        QTest::newRow("held in the area under the cursor") << two << QPoint(1925, 5) << kBallSize
                                                           << QRect(1920, 0, 56, 56);
        // A drag is clamped without the margin: 1920 - 380 = 1540 and 1040 - 560 = 480.
        QTest::newRow("panel kept on its display") << two << QPoint(1910, 1030) << kPanelSize
                                                   << QRect(1540, 480, 380, 560);
        QTest::newRow("no display information: unclamped") << QList<QRect>{} << QPoint(-500, -500) << kBallSize
                                                           << QRect(-520, -510, 56, 56);
    }
    void posicaoNoArraste() {
        QFETCH(QList<QRect>, areas);
        QFETCH(QPoint, cursor);
        QFETCH(QSize, size);
        QFETCH(QRect, expected);
        QCOMPARE(bolinha::posicaoNoArraste(QPointF(20, 10), areas, cursor, size), expected);
    }
};

// Rectangles and points are QtCore types, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestBolinhaGeometria)
#include "tst_bolinha_geometria.moc"
