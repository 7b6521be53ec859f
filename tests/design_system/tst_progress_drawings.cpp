#include "design_system/atoms/indeterminate_bar.h"
#include "design_system/atoms/spinner.h"
#include "design_system/tokens/colors.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>

namespace {
double wrapped(double degrees) { return std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0); }
}  // namespace

class TestProgressDrawings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void colourHelpers() {
        const QColor blue = QColor::fromRgba(0xFF0EA5C7);
        // Alpha is scaled, not replaced.
        QCOMPARE(withAlpha(QColor(10, 20, 30, 128), 0.5).alpha(), 64);
        QCOMPARE(withAlpha(blue, 0.10).rgb(), blue.rgb());
        // A layer over a surface: the base's alpha, channels moved toward the layer.
        const QColor layered = blend(Qt::white, blue, 0.10);
        QCOMPARE(layered, QColor(0x26, 0xAE, 0xCD));
        QCOMPARE(blend(Qt::white, withAlpha(blue, 0.5), 1.0).alpha(), withAlpha(blue, 0.5).alpha());
        // A fade out of a hue never goes through black.
        const QColor mid = fadeColor(withAlpha(blue, 0.10), Qt::transparent, 0.5);
        QCOMPARE(mid.rgb(), blue.rgb());
        QVERIFY(mid.alpha() > 0 && mid.alpha() < 26);
        QCOMPARE(fadeColor(Qt::transparent, blue, 0.0).rgb(), blue.rgb());
        QCOMPARE(fadeColor(Qt::transparent, blue, 1.0), blue);
    }

    // The arc never jumps: not from one cycle to the next, nor from the end of
    // the loop back to its start.
    void spinnerArcIsContinuous() {
        const double step = 1e-6;
        for (double boundary : {0.25, 0.5, 0.75, 1.0}) {
            const Spinner::Arc before = Spinner::arcAt(boundary - step);
            const Spinner::Arc after = Spinner::arcAt(boundary >= 1.0 ? 0.0 : boundary);
            QVERIFY2(qAbs(wrapped(before.startDegrees) - wrapped(after.startDegrees)) < 0.01 ||
                         qAbs(qAbs(wrapped(before.startDegrees) - wrapped(after.startDegrees)) - 360) < 0.01,
                     qPrintable(QString::number(boundary)));
            QVERIFY(qAbs(before.sweepDegrees - after.sweepDegrees) < 0.01);
        }
        // Short at the ends of a cycle, three quarters of a turn in its middle.
        QCOMPARE(Spinner::arcAt(0.0).sweepDegrees, 2.0);
        QVERIFY(Spinner::arcAt(0.125).sweepDegrees > 250);
    }

    void sweepCoversTheTrack_data() {
        QTest::addColumn<IndeterminateBar::Pattern>("pattern");
        QTest::newRow("glide") << IndeterminateBar::Pattern::Glide;
        QTest::newRow("chase") << IndeterminateBar::Pattern::Chase;
    }
    // Over one period the sweep starts and ends off the track and passes over
    // every part of it.
    void sweepCoversTheTrack() {
        QFETCH(IndeterminateBar::Pattern, pattern);
        auto onTrack = [](const QList<IndeterminateBar::Stretch>& stretches) {
            for (const auto& s : stretches)
                if (s.to > 0.0 && s.from < 1.0) return true;
            return false;
        };
        QVERIFY(!onTrack(IndeterminateBar::sweepAt(pattern, 0.0)));
        QVERIFY(!onTrack(IndeterminateBar::sweepAt(pattern, 1.0)));
        QList<bool> covered(20, false);
        for (int i = 0; i <= 1000; ++i) {
            for (const auto& s : IndeterminateBar::sweepAt(pattern, i / 1000.0)) {
                QVERIFY(s.to - s.from > 0);
                for (int cell = 0; cell < 20; ++cell)
                    if (s.from <= (cell + 0.5) / 20 && (cell + 0.5) / 20 <= s.to) covered[cell] = true;
            }
        }
        QVERIFY(!covered.contains(false));
    }

    // A known fraction fills from the left and no further; nothing is drawn
    // outside the bar.
    void fractionFillsFromTheLeft() {
        QImage image(120, 10, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        {
            QPainter p(&image);
            IndeterminateBar::paint(p, QRectF(10, 3, 100, 4), Qt::blue, Qt::red, 0.5,
                                    IndeterminateBar::Pattern::Chase, 0.0);
        }
        QCOMPARE(image.pixelColor(30, 5), QColor(Qt::red));
        QCOMPARE(image.pixelColor(90, 5), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(60, 1), QColor(Qt::black));
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::black));
    }

    // The loops run only while wanted and on screen.
    void loopsRunOnlyOnScreen() {
        QWidget window;
        auto* host = new QWidget(&window);
        auto* spinner = new Spinner(host);
        auto* bar = new IndeterminateBar(host, IndeterminateBar::Pattern::Glide);
        spinner->setRunning(true);
        bar->setRunning(true);
        QVERIFY(!spinner->isRunning());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(spinner->isRunning());
        QVERIFY(bar->isRunning());
        QTRY_VERIFY(spinner->phase() > 0);
        window.hide();  // the host goes with its window
        QVERIFY(!spinner->isRunning());
        QVERIFY(!bar->isRunning());
        window.show();
        QVERIFY(spinner->isRunning());
        bar->setRunning(false);
        QVERIFY(!bar->isRunning());
        host->hide();
        QVERIFY(!spinner->isRunning());
    }
};

QTEST_MAIN(TestProgressDrawings)
#include "tst_progress_drawings.moc"
