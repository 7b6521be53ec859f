/*
 * Checks the drifting hexagon background in three ways: the animation that drives it, the region
 * it reports as changed between two moments, and the pixels it paints. Positions are fractions of
 * the 30 s loop. The image comparisons need no window, since frame() sets the position and paints
 * straight into an image, while the timing test needs a real one because the animation runs only
 * while the field is shown.
 */
#include "widgets/hex_field.h"
#include "widgets/paint_test_helpers.h"

#include <QPainter>
#include <QPointer>
#include <QRadialGradient>
#include <QVariantAnimation>
#include <QtTest>

using namespace painttest;

namespace {
const QColor gold = QColor::fromRgba(0xFFB8A574);

// The field's frame at t on black.
QImage frame(const HexField& field, double t) {
    // The field stays at t after the call. The const_cast is valid because the callers' HexField
    // objects are not const themselves.
    const_cast<HexField&>(field).setValue(t);
    QImage image(field.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    field.paintField(p, QRegion(field.rect()));
    return image;
}

// The login screen's background, for looking at the field where it lives.
class Backdrop : public QWidget {
public:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // At 1280 by 800 the centre is (448, 280) and the radius 1152, so even the far corner, 981
        // away, stops short of the last colour.
        QRadialGradient g(QPointF(width() * 0.35, height() * 0.35), qMax(width(), height()) * 0.9);
        g.setColorAt(0, QColor(0x4D6973));
        g.setColorAt(0.5, QColor(0x3B5059));
        g.setColorAt(1, QColor(0x2A3B43));
        p.fillRect(rect(), g);
    }
};
}  // namespace

class TestHexField : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loopsEvery30sWhileShown() {
        auto* window = new QWidget;
        window->resize(400, 300);
        auto* field = new HexField(36, gold, window);
        field->resize(window->size());
        QCOMPARE(field->hexes(), HexGeometry::generate(36));
        auto* animation = field->findChild<QVariantAnimation*>();
        QVERIFY(animation);
        QCOMPARE(animation->duration(), 30000);
        QCOMPARE(animation->loopCount(), -1);
        QCOMPARE(animation->easingCurve().type(), QEasingCurve::Linear);
        QVERIFY(!field->isRunning());

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(field->isRunning());
        QTRY_VERIFY(field->value() > 0);

        // Hidden, it stands still; shown again it goes on from where it was.
        window->hide();
        QVERIFY(!field->isRunning());
        const double paused = field->value();
        QTest::qWait(60);
        QCOMPARE(field->value(), paused);
        window->show();
        QVERIFY(field->isRunning());
        QTRY_VERIFY(field->value() > paused);
        // A tenth of the loop is 3 s: slack for a slow machine, while a larger jump ahead fails.
        QVERIFY(field->value() < paused + 0.1);

        // The animation goes with the view.
        QPointer<QVariantAnimation> gone = animation;
        delete window;
        QVERIFY(gone.isNull());
    }

    void letsTheMouseThrough() {
        HexField field(36, gold);
        QVERIFY(field.testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void changedRegionHoldsEveryChangedPixel_data() {
        QTest::addColumn<double>("t0");
        QTest::addColumn<double>("t1");
        // 1/1800 of 30 s is 16.7 ms, one frame at 60 Hz.
        QTest::newRow("one frame") << 0.2 << 0.2 + 1.0 / 1800;
        QTest::newRow("a stutter") << 0.5 << 0.51;
        // Speeds lie below 1, so at the loop's end the hexagons have not come full circle and jump
        // back; the region must hold both places.
        QTest::newRow("the loop restarts") << 0.9999 << 0.0;
    }

    void changedRegionHoldsEveryChangedPixel() {
        QFETCH(double, t0);
        QFETCH(double, t1);
        HexField field(36, QColor(Qt::white));
        field.resize(1000, 700);
        const QImage before = frame(field, t0);
        const QImage after = frame(field, t1);
        const QRegion changed = field.changedRegion(t0, t1);
        int differing = 0;
        // Pixels of this format are 32 bits wide, so a scan line reads as QRgb. The region may
        // hold unchanged pixels, but a changed one outside it would stay stale on screen.
        for (int y = 0; y < before.height(); ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            const QRgb* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
            for (int x = 0; x < before.width(); ++x) {
                if (a[x] == b[x]) continue;
                ++differing;
                QVERIFY2(changed.contains(QPoint(x, y)), qPrintable(QString("(%1, %2)").arg(x).arg(y)));
            }
        }
        // Two equal frames would pass the loop above without checking anything.
        QVERIFY(differing > 0);
        // A small part of the field, not all of it.
        qint64 area = 0;
        // The rectangles of a QRegion do not overlap, so their areas simply add up.
        for (const QRect& r : changed) area += qint64(r.width()) * r.height();
        QVERIFY(area < 1000 * 700 / 2);
    }

    void strokesInTheColourAtEachAlpha() {
        HexField field(36, QColor(Qt::white));
        field.resize(1000, 700);
        const QImage image = frame(field, 0.0);
        // A one-pixel stroke's brightest pixel gets close to its alpha, and no
        // hexagon is brighter than the strongest alpha (0.23) allows.
        int brightest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) brightest = qMax(brightest, qRed(image.pixel(x, y)));
        // 0.23 * 255 rounds to 59. Twice that leaves room for two crossing strokes, which blend to
        // 59 + 59 * (1 - 59 / 255), about 104.
        QVERIFY2(brightest <= 2 * 59 && brightest > 30, qPrintable(QString::number(brightest)));

        // The top corner of the first hexagon is where the geometry says.
        const HexGeometry::Hex& h = field.hexes().first();
        const QPointF c = HexGeometry::centre(h, field.size(), 0.0);
        const QPoint top = (c - QPointF(0, h.size / 2)).toPoint();
        bool lit = false;
        // Rounding and antialiasing can move the tip by a pixel or so. The search reaches further
        // down because the two sides run downwards from it.
        for (int dy = -1; dy <= 2 && !lit; ++dy)
            for (int dx = -2; dx <= 2 && !lit; ++dx)
                if (QPoint p = top + QPoint(dx, dy); image.rect().contains(p)) lit = qRed(image.pixel(p)) > 5;
        QVERIFY(lit);
    }

    void picture() {
        Backdrop window;
        window.resize(1280, 800);
        auto* field = new HexField(36, gold, &window);
        field->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The animation has been running since show(), so the position is set only after the wait.
        field->setValue(0.0);
        shoot(&window, "hex-field-t0");
        field->setValue(0.5);
        shoot(&window, "hex-field-t50");
    }
};

QTEST_MAIN(TestHexField)
#include "tst_hex_field.moc"
