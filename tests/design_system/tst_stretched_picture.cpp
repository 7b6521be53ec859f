/*
 * Checks that a shape painted once into a pixmap, from its corner size and pixel ratio alone, can
 * be stretched to other sizes and still look as if painted whole. Each comparison paints the shape
 * directly on one canvas and through StretchedPicture on another, then takes the largest
 * difference in a channel. The same corner size goes to make, draw and fits, since it says where
 * the picture is divided.
 */
#include "design_system/atoms/stretched_picture.h"

#include <QPainter>
#include <QPainterPath>
#include <QtTest>

namespace {

// Must exceed the reach of the widest curve below, a radius of 18 plus the half pixel inset, so
// that what lies between the corners is straight and can be stretched.
constexpr int kCorner = 20;

// A box with unequal rounded corners and a thin translucent border, like the
// shapes that use the picture.
void drawShapeIn(QPainter& p, const QRectF& area, const QColor& fill) {
    // A pen 1 wide straddles its path, so the path is moved in by half a pixel: at 0.5 the stroke
    // covers 0 to 1, one full row of pixels.
    const QRectF r = area.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.moveTo(r.left() + 6, r.top());
    path.lineTo(r.right() - 18, r.top());
    // arcTo takes the box of the full circle, so 36 means a radius of 18; it starts at the top, 90
    // degrees, and -90 turns clockwise. The radii run 18, 12, 18 and 6 from here, so a picture
    // turned or mirrored left to right would not match.
    path.arcTo(QRectF(r.right() - 36, r.top(), 36, 36), 90, -90);
    path.lineTo(r.right(), r.bottom() - 12);
    path.arcTo(QRectF(r.right() - 24, r.bottom() - 24, 24, 24), 0, -90);
    path.lineTo(r.left() + 18, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 36, 36, 36), 270, -90);
    path.lineTo(r.left(), r.top() + 6);
    path.arcTo(QRectF(r.left(), r.top(), 12, 12), 180, -90);
    p.setPen(QPen(QColor(40, 90, 200, 60), 1));
    p.setBrush(fill);
    p.drawPath(path);
}

// Translucent so that overlapping pieces show: alpha 200 laid twice comes to about 243, far beyond
// the difference allowed.
const QColor kTranslucent(250, 240, 230, 200);
const QColor kOpaque(250, 240, 230);

void drawShape(QPainter& p, const QRectF& area) { drawShapeIn(p, area, kTranslucent); }
void drawOpaqueShape(QPainter& p, const QRectF& area) { drawShapeIn(p, area, kOpaque); }

QImage canvas(const QSize& size, qreal ratio) {
    // The image holds device pixels, 82 by 82 for a size of 41 at a ratio of 2, while the ratio
    // set on it lets painters keep to logical units. A new QImage has undefined contents, hence
    // the fill.
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// The largest difference of one channel between the two images.
int largestDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Reads raw 32-bit pixels over the bounds of the first image, so both must have the same
        // size and the format that canvas() gives. The values are premultiplied, which keeps
        // nearly clear pixels from weighing too much.
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            worst = std::max({worst, std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                              std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
        }
    }
    return worst;
}

}  // namespace

class TestStretchedPicture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matchesTheShapeDrawnWhole_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("ratio");
        // 41 by 41 leaves a single pixel between the corners; the other sizes stretch mainly along
        // one axis.
        QTest::newRow("smallest, 1x") << QSize(2 * kCorner + 1, 2 * kCorner + 1) << 1.0;
        QTest::newRow("wide, 1x") << QSize(517, 96) << 1.0;
        QTest::newRow("tall, 1x") << QSize(83, 640) << 1.0;
        QTest::newRow("smallest, 2x") << QSize(2 * kCorner + 1, 2 * kCorner + 1) << 2.0;
        QTest::newRow("wide, 2x") << QSize(517, 96) << 2.0;
        QTest::newRow("tall, 2x") << QSize(83, 640) << 2.0;
    }
    void matchesTheShapeDrawnWhole() {
        QFETCH(QSize, size);
        QFETCH(qreal, ratio);
        QImage whole = canvas(size, ratio);
        {
            // The inner scope ends the painter before the image is read or compared.
            QPainter p(&whole);
            p.setRenderHint(QPainter::Antialiasing);
            drawShape(p, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        QVERIFY(StretchedPicture::fits(size, kCorner));
        const QPixmap picture = StretchedPicture::make(kCorner, ratio, drawShape);
        QCOMPARE(picture.devicePixelRatio(), ratio);
        QImage stretched = canvas(size, ratio);
        {
            QPainter p(&stretched);
            StretchedPicture::draw(p, QRect(QPoint(0, 0), size), picture, kCorner);
        }
        const int difference = largestDifference(whole, stretched);
        QVERIFY2(difference <= 2, qPrintable(QStringLiteral("differs by %1").arg(difference)));
    }

    // Left out, the middle stays as it was; the sides around it are drawn.
    void leavesTheMiddleOutWhenAsked() {
        const QSize size(200, 120);
        const QPixmap picture = StretchedPicture::make(kCorner, 1, drawShape);
        QImage image = canvas(size, 1);
        {
            QPainter p(&image);
            StretchedPicture::draw(p, QRect(QPoint(0, 0), size), picture, kCorner, false);
        }
        // In 200 by 120 the middle spans columns 20 to 179 and rows 20 to 99. The checks fall on
        // both sides of its edges: column 20 is clear, while columns 19 and 180 and rows 19 and
        // 100 are painted.
        QCOMPARE(qAlpha(image.pixel(100, 60)), 0);
        QCOMPARE(qAlpha(image.pixel(kCorner, 60)), 0);
        QVERIFY(qAlpha(image.pixel(100, kCorner - 1)) > 0);
        QVERIFY(qAlpha(image.pixel(kCorner - 1, 60)) > 0);
        QVERIFY(qAlpha(image.pixel(200 - kCorner, 60)) > 0);
        QVERIFY(qAlpha(image.pixel(100, 120 - kCorner)) > 0);
    }

    // Its sides drawn only a few pixels deep and its inside filled plainly, a
    // shape whose inside is one colour shows as drawn whole.
    void shallowSidesAndAPlainInside_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("wide, 1x") << QSize(517, 96) << 1.0;
        QTest::newRow("tall, 2x") << QSize(83, 640) << 2.0;
    }
    void shallowSidesAndAPlainInside() {
        QFETCH(QSize, size);
        QFETCH(qreal, ratio);
        // Deep enough to hold the 1 pixel border; further in, away from the corners, the shape is
        // its plain fill.
        constexpr int kDepth = 3;
        QImage whole = canvas(size, ratio);
        {
            QPainter p(&whole);
            p.setRenderHint(QPainter::Antialiasing);
            drawOpaqueShape(p, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        const QPixmap picture = StretchedPicture::make(kCorner, ratio, drawOpaqueShape);
        QImage shallow = canvas(size, ratio);
        {
            QPainter p(&shallow);
            const QRect r(QPoint(0, 0), size);
            StretchedPicture::draw(p, r, picture, kCorner, false, kDepth);
            // Read before the fills below cover it. pixel() counts device pixels, so for 83 by 640
            // at a ratio of 2 the point (41, 4) becomes (82, 8).
            QCOMPARE(qAlpha(shallow.pixel(QPoint(size.width() / 2, kDepth + 1) * ratio)), 0);
            const int side = kCorner - kDepth;
            // Three fills meet the picture without a gap. For 517 by 96 this one takes columns 20
            // to 496 and rows 3 to 92; the next two take columns 3 to 19 and 497 to 513, rows 20
            // to 75. The corner squares stay as the picture drew them.
            p.fillRect(r.adjusted(kCorner, kDepth, -kCorner, -kDepth), kOpaque);
            p.fillRect(QRect(kDepth, kCorner, side, size.height() - 2 * kCorner), kOpaque);
            p.fillRect(QRect(size.width() - kCorner, kCorner, side, size.height() - 2 * kCorner), kOpaque);
        }
        const int difference = largestDifference(whole, shallow);
        QVERIFY2(difference <= 2, qPrintable(QStringLiteral("differs by %1").arg(difference)));
    }

    void fitsOnlyWithRoomBetweenTheCorners_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("fits");
        // Two corners of 20 need 40, and at least one pixel must remain between them to stretch,
        // so 41 fits and 40 does not, in either direction.
        QTest::newRow("room") << QSize(41, 41) << true;
        QTest::newRow("too narrow") << QSize(40, 300) << false;
        QTest::newRow("too low") << QSize(300, 40) << false;
    }
    void fitsOnlyWithRoomBetweenTheCorners() {
        QFETCH(QSize, size);
        QFETCH(bool, fits);
        QCOMPARE(StretchedPicture::fits(size, kCorner), fits);
    }
};

QTEST_MAIN(TestStretchedPicture)
#include "tst_stretched_picture.moc"
