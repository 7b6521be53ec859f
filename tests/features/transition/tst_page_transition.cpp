// What the page transitions paint, frame by frame, and how the overlay plays
// them. Pictures of a few frames go to the test artifacts.
#include "../../widgets/paint_test_helpers.h"
#include "design_system/tokens/motion.h"
#include "features/placeholder/screen/placeholder_page.h"
#include "features/transition/page_transition.h"
#include "features/transition/page_transition_overlay.h"
#include "features/transition/puddle_morph_transition.h"
#include "support/animation_scale.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QRadialGradient>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <algorithm>

#include <cmath>
#include <numbers>

// The kind travels through the QVariant-based tables of addColumn and QFETCH, so its type has to
// be known to Qt's meta-type system.
Q_DECLARE_METATYPE(PageTransitionKind)

namespace {
// The two pages differ widely in red and green, so a sampled pixel tells which of them shows, and
// a mix of both matches neither.
const QColor kBelow(200, 30, 30);
const QColor kPage(30, 160, 60);
// Wide and low, so the circles can be sampled along the middle row. From the centre (400, 100) the
// corners are 412.3 px away, which makes the full reveal radius 1.06 * 412.3 = 437.0 px.
const QSize kArea(800, 200);

QPixmap solid(const QColor& color, QSize size = kArea) {
    QPixmap p(size);
    p.fill(color);
    return p;
}

// One frame of `paint` over the solid page below.
QImage frame(const PageTransitionPainter& paint, double v, QSize size = kArea) {
    // The page below is filled in before painting, so wherever the painter leaves a pixel alone
    // the result is kBelow.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(kBelow);
    QPainter painter(&image);
    paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), solid(kPage, size), v);
    // The painter has to let go of the image before it is returned and read.
    painter.end();
    return image;
}

// Mixes each channel linearly: t = 0 gives a, t = 1 gives b. Halfway from kBelow to kPage is red
// 200 - 85 = 115, green 30 + 65 = 95, blue 30 + 15 = 45.
QColor blend(const QColor& a, const QColor& b, double t) {
    auto ch = [t](int x, int y) { return qRound(x + (y - x) * t); };
    return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()));
}

double easeOutCubic(double v) { return Motion::easeOutCubic().valueForProgress(v); }

// No spark of the burst covers `point` at v.
bool clearOfParticles(const QPointF& point, const QPointF& center, double v) {
    // Guards a sample point: when this is false the pixel may carry a spark's colour and says
    // nothing about the layer under it. The test uses the spark's bounding square grown by 2 px a
    // side, so it also refuses points just outside the circle, where smoothed edges could reach.
    for (const RevealParticle& p : PuddleMorphTransition::particles()) {
        const auto f = PuddleMorphTransition::particleAt(p, center, v);
        if (f.visible && f.circle.adjusted(-2, -2, 2, 2).contains(point)) return false;
    }
    return true;
}

}  // namespace

// A slot ending in _data supplies the rows for the slot of the same name. The first tests check
// the timing and geometry functions on their own, the next ones compare painted pixels with values
// worked out from those functions, and the last ones run the overlay widget itself.
class TestPageTransition : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each kind has its own pair of durations, and in these rows the way back is shorter than the
    // way in.
    void durations_data() {
        QTest::addColumn<PageTransitionKind>("kind");
        QTest::addColumn<int>("forward");
        QTest::addColumn<int>("reverse");
        QTest::newRow("fade-through") << PageTransitionKind::FadeThrough << 300 << 220;
        QTest::newRow("login fade") << PageTransitionKind::Fade << 350 << 200;
        QTest::newRow("assistant fade") << PageTransitionKind::AgentFade << 420 << 300;
        QTest::newRow("welcome reveal") << PageTransitionKind::WelcomeReveal << 760 << 250;
    }
    void durations() {
        QFETCH(PageTransitionKind, kind);
        QFETCH(int, forward);
        QFETCH(int, reverse);
        QCOMPARE(durationsOf(kind).forward.count(), forward);
        QCOMPARE(durationsOf(kind).reverse.count(), reverse);
    }

    void particlesAreTheSameBurstEveryTime() {
        const QList<RevealParticle>& list = PuddleMorphTransition::particles();
        QCOMPARE(list.size(), 22);
        // Compares addresses, not contents: the same list object must come back on each call, so
        // successive frames move the same sparks.
        QCOMPARE(&list, &PuddleMorphTransition::particles());
        QSet<double> distances;
        for (int i = 0; i < list.size(); ++i) {
            const RevealParticle& p = list[i];
            // Spark i sits near i/22 of a full turn, off by at most 0.3 rad. One step is 2 * pi /
            // 22 = 0.286 rad, so neighbours may overlap or even swap places, but the burst still
            // goes round the whole circle.
            QVERIFY(std::abs(p.angle - i / 22.0 * 2 * std::numbers::pi) <= 0.3);
            QVERIFY(p.distance >= 140 && p.distance < 460);
            QVERIFY(p.size >= 4 && p.size < 13);
            // A delay below 0.25 leaves each spark at least three quarters of the run for its
            // flight.
            QVERIFY(p.delay >= 0 && p.delay < 0.25);
            distances.insert(p.distance);
        }
        QVERIFY(distances.size() > 15);  // not one seed for all
    }

    void maxRadiusReachesTheFarthestCorner_data() {
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<QPointF>("center");
        QTest::addColumn<double>("radius");
        // The reach is the distance to the farthest corner plus 6 %, so the finished circle covers
        // the area with its edge outside. Centred, that corner is 400 and 100 px away: 1.06 *
        // 412.3 = 437.0.
        QTest::newRow("centred") << QSizeF(800, 200) << QPointF(400, 100) << 1.06 * std::sqrt(400.0 * 400 + 100 * 100);
        // From (100, 50) the farthest corner is (800, 200), 700 and 150 px away: 1.06 * 715.9 =
        // 758.8. Using the nearest corner, or half the size, would fail this row.
        QTest::newRow("off centre") << QSizeF(800, 200) << QPointF(100, 50) << 1.06 * std::sqrt(700.0 * 700 + 150 * 150);
    }
    void maxRadiusReachesTheFarthestCorner() {
        QFETCH(QSizeF, area);
        QFETCH(QPointF, center);
        QFETCH(double, radius);
        QCOMPARE(PuddleMorphTransition::maxRadius(area, center), radius);
    }

    void ringFadesAndStops_data() {
        QTest::addColumn<double>("v");
        QTest::addColumn<double>("opacity");
        // Up to 0.92 the opacity follows 0.35 * (1 - v), for example 0.35 * 0.5 = 0.175. At 0.92
        // it drops from about 0.028 straight to 0 instead of fading out to the end.
        QTest::newRow("start") << 0.0 << 0.35;
        QTest::newRow("half") << 0.5 << 0.175;
        QTest::newRow("just before the end") << 0.919 << 0.081 * 0.35;
        QTest::newRow("gone at 0.92") << 0.92 << 0.0;
        QTest::newRow("end") << 1.0 << 0.0;
    }
    void ringFadesAndStops() {
        QFETCH(double, v);
        QFETCH(double, opacity);
        // An absolute tolerance, because the relative comparison QCOMPARE makes for doubles is of
        // little use around an expected 0.
        QVERIFY(qAbs(PuddleMorphTransition::ringOpacity(v) - opacity) < 1e-9);
    }

    void particleAtAnInstant_data() {
        QTest::addColumn<double>("v");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("opacity");
        // A particle going right, 200 px, 10 px wide, starting at v = 0.2.
        QTest::newRow("not started") << 0.1 << false << 0.0 << 0.0;
        // The delay itself still counts as hidden; a spark shows only once v is past it.
        QTest::newRow("at its delay") << 0.2 << false << 0.0 << 0.0;
        // The spark's own time is t = (v - delay) / (1 - delay), here 0.1 / 0.8 = 0.125. Opacity
        // rises to full over the first quarter of t, so 0.125 / 0.25 = 0.5.
        QTest::newRow("fading in") << 0.3 << true << 0.125 << 0.5;
        QTest::newRow("full") << 0.4 << true << 0.25 << 1.0;
        // t = 0.5 / 0.8 = 0.625. After the first quarter the opacity falls evenly over the
        // remaining three: 1 - (0.625 - 0.25) / 0.75 = 0.5.
        QTest::newRow("fading out") << 0.7 << true << 0.625 << 0.5;
        // At the end the spark still counts as visible but has opacity 0, so it leaves no mark on
        // the finished page.
        QTest::newRow("end") << 1.0 << true << 1.0 << 0.0;
    }
    void particleAtAnInstant() {
        QFETCH(double, v);
        QFETCH(bool, visible);
        QFETCH(double, t);
        QFETCH(double, opacity);
        const RevealParticle p{0, 200, 10, 0.2};
        const QPointF center(50, 40);
        const auto f = PuddleMorphTransition::particleAt(p, center, v);
        QCOMPARE(f.visible, visible);
        // A hidden spark's other values are not pinned down, so the test stops here.
        if (!visible) return;
        QVERIFY(qAbs(f.opacity - opacity) < 1e-9);
        // Only the way travelled is eased; opacity and size follow the plain t.
        const double travel = 200 * Motion::easeOut().valueForProgress(t);
        // Placed by half the base size; the circle shrinks from that corner.
        QVERIFY(qAbs(f.circle.left() - (center.x() + travel - 5)) < 1e-9);
        // Angle 0 points right, so the vertical position stays at the centre less half the base
        // size for the whole flight.
        QVERIFY(qAbs(f.circle.top() - (center.y() - 5)) < 1e-9);
        // The diameter shrinks to 40 % of its base: 6.25 px at t = 0.625 and 4 px at the end.
        QVERIFY(qAbs(f.circle.width() - 10 * (1 - 0.6 * t)) < 1e-9);
        QCOMPARE(f.circle.width(), f.circle.height());
    }

    void revealLayers_data() {
        QTest::addColumn<double>("v");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light, early") << 0.2 << false;
        QTest::newRow("light, middle") << 0.35 << false;
        QTest::newRow("dark, early") << 0.2 << true;
    }
    // Samples the reveal from the centre outwards along the middle row: the page, the band of
    // puddle colour ahead of it, the page below, and last the ring on the page's edge. Before each
    // sample clearOfParticles makes sure no spark lies on that point.
    void revealLayers() {
        QFETCH(double, v);
        QFETCH(bool, dark);
        const QImage image = frame(painterFor(PageTransitionKind::WelcomeReveal, kArea, dark), v);
        const QPointF c(400, 100);
        const double big = PuddleMorphTransition::maxRadius(kArea, c);
        const double page = big * easeOutCubic(v);
        // The puddle runs 12 % ahead of the page in time, so at v = 0.35 it is where the page will
        // be at 0.392. The cap holds it at full size once 1.12 * v passes 1, from v of about
        // 0.893.
        const double puddle = big * easeOutCubic(std::min(1.12 * v, 1.0));
        // This and the next check concern the samples, not the painting: the band must be wide
        // enough to hit its middle, and the point 6 px beyond the puddle must still lie inside the
        // right half of the image. A changed curve or area may call for other values of v.
        QVERIFY2(puddle - page > 8, "the band of puddle colour is too thin to look at");
        QVERIFY(puddle + 6 < 400);

        const auto at = [&](double distance) {
            const QPointF p(c.x() + distance, c.y());
            return image.pixelColor(p.toPoint());
        };
        const QColor puddleColor = PuddleMorphTransition::puddleColorFor(dark);
        QVERIFY(clearOfParticles(c, c, v));
        COMPARE_COLOR(image.pixelColor(c.toPoint()), kPage);
        QVERIFY(clearOfParticles(QPointF(c.x() + page - 6, c.y()), c, v));
        // Six pixels inside the edge keeps the sample off the ring and the smoothed rim.
        COMPARE_COLOR(at(page - 6), kPage);
        QVERIFY(clearOfParticles(QPointF(c.x() + (page + puddle) / 2, c.y()), c, v));
        COMPARE_COLOR(at((page + puddle) / 2), puddleColor);
        QVERIFY(clearOfParticles(QPointF(c.x() + puddle + 6, c.y()), c, v));
        COMPARE_COLOR(at(puddle + 6), kBelow);
        // The gold ring on the page's edge, over what lies there without it.
        const PuddleMorphTransition noRing(c, puddleColor, Qt::transparent);
        // The same frame with a transparent ring gives the colours the ring is laid over, so the
        // expected edge pixel can be composed without knowing whether page or puddle lies there.
        const QImage without = frame(
            [&](QPainter& p, const QRectF& a, const QPixmap& pg, double t) { noRing.paint(p, a, pg, t); }, v);
        const QPoint edge(int(c.x() + page), int(c.y()));
        QVERIFY(clearOfParticles(edge, c, v));
        // The ring's strength depends on v: 0.35 * 0.8 = 0.28 in the early rows and 0.35 * 0.65 =
        // 0.2275 in the middle one.
        COMPARE_COLOR(image.pixelColor(edge),
                      painttest::over(without.pixelColor(edge),
                                      painttest::withAlpha(PuddleMorphTransition::kRingColor,
                                                           PuddleMorphTransition::ringOpacity(v))));
        // Without this the comparison above could pass with a ring too faint to tell from no ring
        // at all.
        QVERIFY(!painttest::near(image.pixelColor(edge), without.pixelColor(edge), 8));

        // Some sparks are out.
        int sparks = 0;
        for (const RevealParticle& p : PuddleMorphTransition::particles()) {
            const auto f = PuddleMorphTransition::particleAt(p, c, v);
            // Counts only sparks that are more than half opaque and centred inside the image,
            // since many fly past the 200 px height.
            if (f.visible && f.opacity > 0.5 && QRectF(image.rect()).contains(f.circle.center())) ++sparks;
        }
        QVERIFY(sparks > 0);
    }

    void revealKeepsThePageInPlaceOnHighDensityScreens() {
        // A page of two halves, grabbed at twice the density, revealed onto a
        // surface of the same density.
        QPixmap page(kArea * 2);
        page.setDevicePixelRatio(2);
        {
            QPainter p(&page);
            p.fillRect(QRectF(0, 0, 400, 200), kPage);
            p.fillRect(QRectF(400, 0, 400, 200), QColor(20, 40, 200));
        }
        QImage image(kArea * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(kBelow);
        {
            QPainter p(&image);
            painterFor(PageTransitionKind::WelcomeReveal, kArea, false)(p, QRectF(QPointF(0, 0), QSizeF(kArea)),
                                                                       page, 0.6);
        }
        // Two points beside the seam and two near opposite corners. The farthest, (760, 180), is
        // 368.8 px from the centre, so the page's circle must have grown past that at v = 0.6.
        for (const QPointF point : {QPointF(300, 100), QPointF(500, 100), QPointF(60, 20), QPointF(760, 180)})
            QVERIFY(clearOfParticles(point, QPointF(400, 100), 0.6));
        // pixelColor() counts device pixels, hence each logical coordinate times 2.
        COMPARE_COLOR(image.pixelColor(2 * 300, 2 * 100), kPage);
        COMPARE_COLOR(image.pixelColor(2 * 500, 2 * 100), QColor(20, 40, 200));
        COMPARE_COLOR(image.pixelColor(2 * 60, 2 * 20), kPage);
        COMPARE_COLOR(image.pixelColor(2 * 760, 2 * 180), QColor(20, 40, 200));
    }

    void revealEnds_data() {
        QTest::addColumn<double>("v");
        QTest::addColumn<QColor>("everywhere");
        QTest::newRow("nothing at the start") << 0.0 << kBelow;
        QTest::newRow("the page alone at the end") << 1.0 << kPage;
    }
    // At v = 0 not even the ring may show, although its opacity is at its highest there. At v = 1
    // the ring is gone and the sparks have faded to 0, so the page must be untouched.
    void revealEnds() {
        QFETCH(double, v);
        QFETCH(QColor, everywhere);
        const QImage image = frame(painterFor(PageTransitionKind::WelcomeReveal, kArea, false), v);
        // A grid of 7 px steps, 115 by 29 samples, looks over the whole area without reading each
        // pixel.
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7) COMPARE_COLOR(image.pixelColor(x, y), everywhere);
    }

    void fades_data() {
        QTest::addColumn<PageTransitionKind>("kind");
        QTest::addColumn<double>("v");
        QTest::newRow("fade-through, early") << PageTransitionKind::FadeThrough << 0.1;
        QTest::newRow("fade-through, middle") << PageTransitionKind::FadeThrough << 0.5;
        QTest::newRow("login fade") << PageTransitionKind::Fade << 0.3;
        QTest::newRow("assistant fade") << PageTransitionKind::AgentFade << 0.6;
    }
    void fades() {
        QFETCH(PageTransitionKind, kind);
        QFETCH(double, v);
        const QImage image = frame(painterFor(kind, kArea, false), v);
        // All three fades lay the page over the one below at the eased progress, so a single
        // formula serves each row.
        const QColor mixed = blend(kBelow, kPage, Motion::easeOut().valueForProgress(v));
        COMPARE_COLOR(image.pixelColor(400, 100), mixed);
        if (kind == PageTransitionKind::FadeThrough) {
            // Scaled about the centre: the edges still show the page below.
            const double scale = 0.965 + 0.035 * easeOutCubic(v);
            // The scale starts at 0.965, which leaves at most 0.035 / 2 * 800 = 14 px free on each
            // side. An eased value of 0.5 gives a scale of 0.9825 and about 7 px.
            const int margin = int((1 - scale) / 2 * kArea.width());
            // Below 2 px the sample would fall outside the image, so the outer check is skipped
            // then.
            if (margin >= 2) COMPARE_COLOR(image.pixelColor(margin - 2, 100), kBelow);
            COMPARE_COLOR(image.pixelColor(margin + 2, 100), mixed);
        } else {
            // The plain fades do not scale, so even the corner pixel is mixed.
            COMPARE_COLOR(image.pixelColor(0, 0), mixed);
        }
    }

    void overlayPlaysAtDisplayRateWithoutBlocking() {
        const AnimationScaleOverride realTime(1);
        QWidget host;
        host.resize(kArea);
        host.show();
        // Paint events only arrive once the window is on screen, and the count below depends on
        // them.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Owned by host through the parent pointer, so the test never deletes it.
        auto* overlay = new PageTransitionOverlay(PageTransitionKind::FadeThrough, solid(kBelow), solid(kPage),
                                                  paintFadeThrough, std::chrono::milliseconds(300), &host);
        overlay->setGeometry(host.rect());
        overlay->show();
        int paints = 0;
        struct Counter : QObject {
            int* n;
            explicit Counter(int* count) : n(count) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint) ++*n;
                // The event is only counted; returning false lets the overlay go on to paint.
                return false;
            }
        } counter(&paints);
        overlay->installEventFilter(&counter);
        int ticks = 0;
        QTimer other;
        // Shares the event loop with the animation, so it can only tick if the overlay hands
        // control back between frames.
        connect(&other, &QTimer::timeout, [&] { ++ticks; });
        other.start(5);

        // Connected before start(), because with animations off the signal is sent from inside
        // that call.
        QSignalSpy finished(overlay, &PageTransitionOverlay::finished);
        QElapsedTimer clock;
        clock.start();
        overlay->start();
        QVERIFY(overlay->isRunning());
        QVERIFY(finished.wait(2000));
        // Allows 10 ms less than the nominal 300 for timer rounding.
        QVERIFY(clock.elapsed() >= 290);
        // Eight paints in 300 ms are about 27 a second, a low bar that slow test machines should
        // still reach.
        QVERIFY2(paints >= 8, qPrintable(QString::number(paints)));
        // At 5 ms a tick about 60 would fit, so a third of them is enough here.
        QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));  // the event loop kept running
        QCOMPARE(overlay->value(), 1.0);
        // The counter is destroyed before host and the overlay in it, so it is detached first.
        overlay->removeEventFilter(&counter);
    }

    // Animations off: the overlay is at its last frame and done before start() returns.
    void overlayWithoutAnimationEndsAtOnce() {
        const AnimationScaleOverride off(0);
        QWidget host;
        host.resize(kArea);
        auto* overlay = new PageTransitionOverlay(PageTransitionKind::FadeThrough, solid(kBelow), solid(kPage),
                                                  paintFadeThrough, std::chrono::milliseconds(300), &host);
        overlay->setGeometry(host.rect());
        QSignalSpy finished(overlay, &PageTransitionOverlay::finished);
        overlay->start();
        // No event loop has run since start(), so the signal must have been sent within the call.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(overlay->value(), 1.0);
        QVERIFY(!overlay->isRunning());
        // grab() paints the overlay although host was never shown. At v = 1 the page is at full
        // scale and reaches (5, 5).
        COMPARE_COLOR(overlay->grab().toImage().pixelColor(5, 5), kPage);
        overlay->finish();  // a second end changes nothing
        QCOMPARE(finished.count(), 1);
    }

    // Played backwards the leaving page's frames run from where they stood
    // down to v = 0, which leaves the page below alone.
    void overlayPlaysBackwardsFromWhereItStood_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("animations off") << 0.0;
        QTest::newRow("real time") << 1.0;
    }
    void overlayPlaysBackwardsFromWhereItStood() {
        QFETCH(double, scale);
        const AnimationScaleOverride speed(scale);
        QWidget host;
        host.resize(kArea);
        auto* overlay = new PageTransitionOverlay(PageTransitionKind::AgentFade, solid(kBelow), solid(kPage), paintFade,
                                                  std::chrono::milliseconds(300), &host);
        overlay->setGeometry(host.rect());
        QList<double> values;
        QTimer sampler;
        // With animations off the loop never turns and this list stays empty, which is why it is
        // only checked when scale > 0.
        connect(&sampler, &QTimer::timeout, [&] { values << overlay->value(); });
        sampler.start(5);
        QSignalSpy finished(overlay, &PageTransitionOverlay::finished);
        // Set before start(), which then runs from 0.6 down instead of from 0 up.
        overlay->playBackwards(0.6);
        overlay->start();
        QVERIFY(overlay->isReversed());
        if (scale > 0) {
            QCOMPARE(overlay->value(), 0.6);
            QVERIFY(overlay->isRunning());
            QVERIFY(finished.wait(2000));
            QVERIFY(values.size() >= 3);
            // Ascending from last to first means the values never rose during the run; equal
            // neighbours are allowed. The minimum size above keeps this from passing on an almost
            // empty list.
            QVERIFY(std::is_sorted(values.rbegin(), values.rend()));
            QVERIFY(values.first() <= 0.6);
        }
        QCOMPARE(finished.count(), 1);
        QCOMPARE(overlay->value(), 0.0);
        COMPARE_COLOR(overlay->grab().toImage().pixelColor(5, 5), kBelow);
    }

    // Only checks that each picture exists; how it looks is left to whoever opens the artifacts.
    void pictures() {
        // The login look below, the home page coming in, at the window's size.
        const QSize size(1100, 700);
        painttest::useTheme(Brightness::Light);
        QPixmap login(size);
        {
            QPainter p(&login);
            QRadialGradient g(QPointF(size.width() * 0.35, size.height() * 0.3), size.width() * 0.9);
            g.setColorAt(0, QColor(0x4D, 0x69, 0x73));
            g.setColorAt(0.5, QColor(0x3B, 0x50, 0x59));
            g.setColorAt(1, QColor(0x2A, 0x3B, 0x43));
            p.fillRect(login.rect(), g);
            p.setPen(Qt::white);
            QFont f = p.font();
            f.setPixelSize(40);
            p.setFont(f);
            p.drawText(login.rect(), Qt::AlignCenter, QStringLiteral("Bem-vindo ao Tessuro"));
        }
        PlaceholderPage home(QStringLiteral("Início"), QStringLiteral("/hub"), [] {});
        home.setAutoFillBackground(true);
        home.resize(size);
        const QPixmap homeShot = home.grab();

        QWidget host;
        host.resize(size);
        // setValue() puts the overlay on one fixed frame without start(), so the pictures do not
        // depend on timing. The overlay lives only for this call and goes before its parent host.
        const auto shoot = [&](PageTransitionKind kind, double v, const QString& name) {
            PageTransitionOverlay overlay(kind, login, homeShot, painterFor(kind, QSizeF(size), false),
                                          durationsOf(kind).forward, &host);
            overlay.setGeometry(host.rect());
            overlay.setValue(v);
            return painttest::shoot(&overlay, name);
        };
        // The name carries v in tenths, so 0.2 becomes "welcome-reveal-2".
        for (const double v : {0.2, 0.5, 0.8})
            QVERIFY(!shoot(PageTransitionKind::WelcomeReveal, v, QStringLiteral("welcome-reveal-%1").arg(int(v * 10)))
                         .isNull());
        QVERIFY(!shoot(PageTransitionKind::FadeThrough, 0.5, QStringLiteral("fade-through-5")).isNull());

        // Dark theme: the darker puddle.
        PageTransitionOverlay dark(PageTransitionKind::WelcomeReveal, login, homeShot,
                                   painterFor(PageTransitionKind::WelcomeReveal, QSizeF(size), true),
                                   durationsOf(PageTransitionKind::WelcomeReveal).forward, &host);
        dark.setGeometry(host.rect());
        dark.setValue(0.5);
        QVERIFY(!painttest::shoot(&dark, QStringLiteral("welcome-reveal-dark-5")).isNull());
    }
};

// The class is declared in this .cpp, so the moc output has to be included below it for its
// meta-object to be built.
QTEST_MAIN(TestPageTransition)
#include "tst_page_transition.moc"
