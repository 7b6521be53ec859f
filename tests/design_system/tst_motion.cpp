/*
 * Checks durations and easing curves as plain values, without a window. Expected curve values come
 * from reference(), which solves the same control points by bisection, so a curve is not judged by
 * its own arithmetic. Data functions pair each input with its expected result, and the test of the
 * same name fetches the row.
 */
#include "design_system/tokens/motion.h"
#include "support/animation_scale.h"

#include <QtTest>

namespace {
// A cubic Bézier chain from (0, 0), solved the slow and obvious way: bisect the
// segment's parameter until its x meets the progress, then read its y.
struct Segment {
    // Absolute coordinates, with no start point: a segment begins where the one before it ended.
    QPointF c1, c2, end;
};

// One axis of a cubic Bézier at parameter s. At s = 0.5 the weights are 0.125, 0.375, 0.375 and
// 0.125, so ease-in-out's x is 0.375 * 0.42 + 0.375 * 0.58 + 0.125 = 0.5.
double coordinate(double p0, double p1, double p2, double p3, double s) {
    const double u = 1 - s;
    return u * u * u * p0 + 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s * p3;
}

// Bisection needs x to grow with the parameter inside each segment; y may go anywhere, even past
// 1.
double reference(const QList<Segment>& chain, double x) {
    QPointF start(0, 0);
    for (const Segment& seg : chain) {
        // The address test works because seg refers into the chain itself. It lets the last
        // segment take an x beyond its end.
        if (x <= seg.end.x() || &seg == &chain.constLast()) {
            double lo = 0, hi = 1;
            for (int i = 0; i < 60; ++i) {
                const double mid = (lo + hi) / 2;
                const double mx = coordinate(start.x(), seg.c1.x(), seg.c2.x(), seg.end.x(), mid);
                (mx < x ? lo : hi) = mid;
            }
            return coordinate(start.y(), seg.c1.y(), seg.c2.y(), seg.end.y(), (lo + hi) / 2);
        }
        start = seg.end;
    }
    // Reached only with an empty chain.
    return 1;
}

QList<Segment> one(double x1, double y1, double x2, double y2) {
    return {{QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1)}};
}
}  // namespace

// QTest columns and QFETCH carry the chain through the meta-type system; the macro belongs at
// global scope.
Q_DECLARE_METATYPE(QList<Segment>)

class TestMotion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void durationsFollowTheScale_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("scaled");
        QTest::newRow("off") << 0.0 << 300 << 0;
        QTest::newRow("real time") << 1.0 << 300 << 300;
        // 301 * 0.5 is 150.5, so cutting off the fraction would give 150 and fail.
        QTest::newRow("half, rounded") << 0.5 << 301 << 151;
        QTest::newRow("slowed") << 4.0 << 250 << 1000;
        // Unlimited, this would be 2500.
        QTest::newRow("past the top") << 25.0 << 100 << 1000;
        QTest::newRow("below zero") << -1.0 << 100 << 0;
        QTest::newRow("negative time") << 1.0 << -50 << 0;
    }
    void durationsFollowTheScale() {
        QFETCH(double, scale);
        QFETCH(int, ms);
        // Named so that it outlives both calls; a temporary would be gone before the first.
        const AnimationScaleOverride override(scale);
        QTEST(Motion::scaled(ms), "scaled");
        QTEST(Motion::scaled(std::chrono::milliseconds(ms)), "scaled");
    }

    void curvesFollowTheirControlPoints_data() {
        QTest::addColumn<QEasingCurve>("curve");
        QTest::addColumn<QList<Segment>>("chain");
        QTest::newRow("standard") << Motion::standard() << one(0.2, 0, 0, 1);
        QTest::newRow("ease-out") << Motion::easeOut() << one(0, 0, 0.58, 1);
        QTest::newRow("ease-in-out") << Motion::easeInOut() << one(0.42, 0, 0.58, 1);
        QTest::newRow("ease-out cubic") << Motion::easeOutCubic() << one(0.215, 0.61, 0.355, 1);
        QTest::newRow("ease-out-back") << Motion::easeOutBack() << one(0.175, 0.885, 0.32, 1.275);
        QTest::newRow("ease-in cubic") << Motion::easeInCubic() << one(0.55, 0.055, 0.675, 0.19);
        QTest::newRow("emphasized")
            << Motion::emphasized()
            << QList<Segment>{{QPointF(0.05, 0), QPointF(0.133333, 0.06), QPointF(0.166666, 0.4)},
                              {QPointF(0.208333, 0.82), QPointF(0.25, 1), QPointF(1, 1)}};
    }

    void curvesFollowTheirControlPoints() {
        QFETCH(QEasingCurve, curve);
        QFETCH(QList<Segment>, chain);
        QCOMPARE(curve.type(), QEasingCurve::BezierSpline);
        QCOMPARE(curve.valueForProgress(0), 0.0);
        QCOMPARE(curve.valueForProgress(1), 1.0);
        // 0.166666 is the joint of the emphasized chain, where reference() still picks the first
        // segment.
        for (double x : {0.05, 0.1, 0.166666, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9, 0.97}) {
            const double expected = reference(chain, x);
            const double actual = curve.valueForProgress(x);
            if (qAbs(actual - expected) > 2e-3)
                QFAIL(qPrintable(
                    QString("at %1: %2, expected %3").arg(x).arg(actual).arg(expected)));
        }
    }

    void knownShapes() {
        // Symmetric about the middle.
        QVERIFY(qAbs(Motion::easeInOut().valueForProgress(0.5) - 0.5) < 1e-3);
        // Overshoots, then settles.
        double peak = 0;
        const QEasingCurve back = Motion::easeOutBack();
        for (int i = 0; i <= 100; ++i) peak = qMax(peak, back.valueForProgress(i / 100.0));
        // The curve ends at 1, so a peak above 1.05 can only come from an overshoot.
        QVERIFY(peak > 1.05);
        // The emphasized curve passes through its joint.
        QVERIFY(qAbs(Motion::emphasized().valueForProgress(0.166666) - 0.4) < 2e-3);
        QCOMPARE(Motion::themeChange.count(), 200);
    }
};

QTEST_GUILESS_MAIN(TestMotion)
#include "tst_motion.moc"
