/*
 * Tests LoginArt::roundedRectShadow against a reference made the long way: the rounded rectangle
 * is painted on a full-size transparent picture, which LoginArt::boxBlur then blurs in place. The
 * data rows give sizes and bodies in logical units and dpr as the scale to pixels. Both pictures
 * are built from the same row, and the first differing pixel ends that row with its position and
 * both values.
 */
#include "features/login/login_art.h"

#include <QPainter>
#include <QPainterPath>
#include <QtTest>

// The rounded rectangle's shadow, blurred by its stretched short form, is
// the whole picture blurred, pixel for pixel.
class TestLoginArt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shadowIsTheWholePictureBlurred_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRectF>("body");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<int>("blur");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("the sign-in button at rest") << QSize(380, 84) << QRectF(14, 10, 352, 56) << 12.0 << 8 << 1.0;
        QTest::newRow("deeper, on a 2x screen") << QSize(380, 84) << QRectF(14, 14, 352, 56) << 12.0 << 28 << 2.0;
        QTest::newRow("at 1.25x, fractional edges") << QSize(301, 77) << QRectF(13.5, 9.25, 270.3, 52.6) << 11.0 << 10
                                                    << 1.25;
        // The body is 24 high with a radius of 12, so the two corners use up the whole height and
        // leave no straight side between them.
        QTest::newRow("too small to stretch") << QSize(60, 40) << QRectF(8, 8, 44, 24) << 12.0 << 6 << 1.0;
        QTest::newRow("no blur") << QSize(200, 60) << QRectF(10, 10, 180, 40) << 8.0 << 0 << 1.0;
        QTest::newRow("blur past the picture's edge") << QSize(300, 50) << QRectF(4, 4, 292, 42) << 10.0 << 12 << 1.0;
    }
    void shadowIsTheWholePictureBlurred() {
        QFETCH(QSize, size);
        QFETCH(QRectF, body);
        QFETCH(qreal, radius);
        QFETCH(int, blur);
        QFETCH(qreal, dpr);
        const QColor color(0, 0, 0, 61);

        // toSize rounds, so 301 x 77 at 1.25 is 376.25 x 96.25 and becomes 376 x 96.
        QImage whole((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        {
            // The inner block ends the painter before boxBlur changes the picture.
            QPainter p(&whole);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            QPainterPath shape;
            shape.addRoundedRect(body, radius, radius);
            p.fillPath(shape, color);
        }
        LoginArt::boxBlur(whole, blur);

        const QImage shadow = LoginArt::roundedRectShadow(size, body, radius, color, blur, dpr);
        // Sizes first: the loops take their bounds from whole and read shadow at the same
        // positions.
        QCOMPARE(shadow.size(), whole.size());
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                if (shadow.pixel(x, y) != whole.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("differs at %1,%2: %3 against %4")
                                         .arg(x).arg(y).arg(shadow.pixel(x, y), 8, 16).arg(whole.pixel(x, y), 8, 16)));
    }
};

QTEST_MAIN(TestLoginArt)
#include "tst_login_art.moc"
