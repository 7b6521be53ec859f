/*
 * Checks a drawn mark at three levels: the outlines on a grid of 48 units, the colours painted
 * into a bare image, and the widget inside a shown window. The sampled pixels follow from the
 * grid, so a change to the geometry also moves the points where colours are read. The widget test
 * leaves the dark theme on, and the light one is set again before each test.
 */
#include "widgets/paint_test_helpers.h"
#include "widgets/tessuro_mark.h"
#include "widgets/tessuro_mark_geometry.h"

#include <QPainter>
#include <QtTest>

Q_DECLARE_METATYPE(Brightness)

using namespace painttest;
namespace G = TessuroMarkGeometry;

namespace {
// Handed to the painter as the second colour. The tests expect it inside the inner hexagon
// whatever the first colour is.
const QColor gold = QColor::fromRgba(0xFFB8A574);

// The mark `width` wide on a plain background.
QImage drawn(qreal width, const QColor& color, const QColor& background) {
    // Rounded up so that a fractional width is not cut off: 28.5 gives an image of 29 by 29. The
    // background is filled in first because the translucent outline is blended over it.
    QImage image(qCeil(width), qCeil(width), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter p(&image);
    TessuroMark::paint(p, width, color, gold);
    return image;
}
}  // namespace

class TestTessuroMark : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { useTheme(Brightness::Light); }

    // The first two widths give fractional units, 28 / 48 being about 0.583 and 36 / 48 being
    // 0.75. The third makes a unit exactly one pixel.
    void geometryOnTheGrid_data() {
        QTest::addColumn<qreal>("width");
        QTest::newRow("sidebar") << qreal(28);
        QTest::newRow("login") << qreal(36);
        QTest::newRow("one unit per pixel") << qreal(48);
    }

    void geometryOnTheGrid() {
        QFETCH(qreal, width);
        const qreal u = G::unit(width);
        QCOMPARE(u, width / 48);
        // Both hexagons are centred on (24, 24), with the inner one 8 units further in on each
        // side. At width 36 the outer box is (4.5, 3) with a size of 27 by 30.
        QCOMPARE(G::outerHexagon(u).boundingRect(), QRectF(6 * u, 4 * u, 36 * u, 40 * u));
        QCOMPARE(G::innerHexagon(u).boundingRect(), QRectF(14 * u, 12 * u, 20 * u, 24 * u));
        // Each outline starts at its top corner, on the vertical middle line.
        QCOMPARE(G::outerHexagon(u).first(), QPointF(24, 4) * u);
        QCOMPARE(G::innerHexagon(u).first(), QPointF(24, 12) * u);
        // A circle of radius 3 units around the centre.
        QCOMPARE(G::dotPath(u).boundingRect(), QRectF(21 * u, 21 * u, 6 * u, 6 * u));
        // Closed outlines: the path comes back to where it began.
        const QPainterPath outer = G::outerPath(u);
        QCOMPARE(outer.elementAt(0).x, outer.elementAt(outer.elementCount() - 1).x);
        QCOMPARE(outer.elementAt(0).y, outer.elementAt(outer.elementCount() - 1).y);
    }

    void layersAndColours_data() {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("background");
        // A QColor built from a plain number ignores the alpha byte and is opaque, so these
        // six-digit values need no FF in front.
        QTest::newRow("white on the brand's dark") << QColor(Qt::white) << QColor(0x3B5059);
        QTest::newRow("theme ink on the surface") << QColor(0x1B2226) << QColor(0xF7F5F0);
        QTest::newRow("any colour keeps gold inside") << QColor(Qt::red) << QColor(Qt::black);
    }

    void layersAndColours() {
        QFETCH(QColor, color);
        QFETCH(QColor, background);
        const QImage image = drawn(96, color, background);  // 2 pixels a unit
        // The dot at the centre in the colour itself.
        COMPARE_COLOR(image.pixelColor(48, 48), color);
        // Between the dot and the inner hexagon's edge: gold, whatever the colour.
        COMPARE_COLOR(image.pixelColor(48, 32), gold);
        COMPARE_COLOR(image.pixelColor(34, 48), gold);
        // Outer outline, on its left side (x = 6 units, 1.5 units wide): the colour at 40 %.
        COMPARE_COLOR(image.pixelColor(12, 48), over(background, withAlpha(color, 0.4)));
        // Between the two hexagons, and outside: untouched.
        COMPARE_COLOR(image.pixelColor(20, 48), background);
        COMPARE_COLOR(image.pixelColor(2, 2), background);
        COMPARE_COLOR(image.pixelColor(48, 2), background);
    }

    void widgetFollowsTheThemeWithoutAColour() {
        QWidget window;
        window.resize(120, 60);
        auto* plain = new TessuroMark(28, std::nullopt, &window);
        auto* white = new TessuroMark(36, QColor(Qt::white), &window);
        plain->move(8, 8);
        white->move(60, 8);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(plain->size(), QSize(28, 28));
        QCOMPARE(white->size(), QSize(36, 36));
        QCOMPARE(plain->effectiveColor(), theme().colors.onSurface);

        QImage shot = shoot(&window, "tessuro-mark-light");
        // The middle of the mark, its offset of 8 plus half its width of 28, where the dot shows
        // the colour itself.
        COMPARE_COLOR(shot.pixelColor(8 + 14, 8 + 14), theme().colors.onSurface);
        // Switched while the window is shown: the mark without a colour has to follow, and the
        // white one, read at its own centre (78, 26), has to stay white.
        useTheme(Brightness::Dark);
        QCOMPARE(plain->effectiveColor(), theme().colors.onSurface);
        shot = shoot(&window, "tessuro-mark-dark");
        COMPARE_COLOR(shot.pixelColor(8 + 14, 8 + 14), theme().colors.onSurface);
        COMPARE_COLOR(shot.pixelColor(60 + 18, 8 + 18), Qt::white);
        // A colour given later replaces the theme's.
        plain->setColor(QColor(Qt::red));
        shot = shoot(&window, {});
        COMPARE_COLOR(shot.pixelColor(8 + 14, 8 + 14), Qt::red);
    }

    // Compares no colours. It only needs the window to appear, and takes a picture of three sizes
    // side by side for looking at.
    void gallery() {
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, QColor(0x3B5059));
        window.setPalette(pal);
        // Wide enough for the largest mark, which spans 100 to 196 across and 8 to 104 down.
        window.resize(240, 110);
        (new TessuroMark(28, QColor(Qt::white), &window))->move(10, 10);
        (new TessuroMark(36, QColor(Qt::white), &window))->move(50, 10);
        (new TessuroMark(96, QColor(Qt::white), &window))->move(100, 8);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        shoot(&window, "tessuro-mark-on-brand");
    }
};

// The widget tests need the QApplication that this main() creates.
QTEST_MAIN(TestTessuroMark)
#include "tst_tessuro_mark.moc"
