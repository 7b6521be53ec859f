/*
 * Builds the easing curves and scales animation durations by one process-wide factor. The factor
 * is set up on first use and then shared by scaled() and the test setter.
 */
#include "design_system/tokens/motion.h"

#include <QPointF>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {
// The start (0, 0) is implied by QEasingCurve; the end is fixed at (1, 1).
QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}
}  // namespace

namespace Motion {

namespace {
double& scaleInForce() {
    static double scale = [] {
        bool ok = false;
        const double value = qEnvironmentVariable("TESSURO_ANIMATION_SCALE").toDouble(&ok);
        // Unset, unparsable or out-of-range text, and NaN, give 1.
        return ok && value >= 0 && value <= 10 ? value : 1.0;
    }();
    return scale;
}
}  // namespace

double animationScale() { return scaleInForce(); }

void setAnimationScaleForTests(double scale) { scaleInForce() = std::clamp(scale, 0.0, 10.0); }

// With a factor of 0.5, 200 ms becomes 100 and 5 ms becomes 3, as halves round away from zero.
int scaled(int ms) { return std::max(0, int(std::lround(ms * animationScale()))); }

QEasingCurve standard() { return cubic(0.2, 0, 0, 1); }
QEasingCurve easeOut() { return cubic(0, 0, 0.58, 1); }
QEasingCurve easeInOut() { return cubic(0.42, 0, 0.58, 1); }
QEasingCurve easeOutCubic() { return cubic(0.215, 0.61, 0.355, 1); }
QEasingCurve easeOutBack() { return cubic(0.175, 0.885, 0.32, 1.275); }
QEasingCurve easeInCubic() { return cubic(0.55, 0.055, 0.675, 0.19); }

QEasingCurve emphasized() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.05, 0), QPointF(0.133333, 0.06),
                                QPointF(0.166666, 0.4));
    // Starts where the previous segment ended, so the order of the two calls matters.
    curve.addCubicBezierSegment(QPointF(0.208333, 0.82), QPointF(0.25, 1), QPointF(1, 1));
    return curve;
}

}  // namespace Motion
