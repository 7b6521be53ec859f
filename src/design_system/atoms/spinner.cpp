/*
 * Draws a turning arc from one number, the phase that an AnimationLoop on the host supplies.
 * arcAt() turns the phase into angles and depends on nothing else, so the static paint() can draw
 * any moment without a running spinner.
 */
#include "design_system/atoms/spinner.h"

#include "design_system/atoms/animation_loop.h"

#include <QEasingCurve>
#include <QPainter>
#include <QWidget>
#include <QPen>
#include <QtMath>

namespace {
// Fast-out-slow-in, the curve of the arc's head and tail.
const QEasingCurve& fastOutSlowIn() {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.4, 0), QPointF(0.2, 1), QPointF(1, 1));
        return c;
    }();
    return curve;
}
}  // namespace

Spinner::Spinner(QWidget* host) : QObject(host), m_loop(new AnimationLoop(host, loopMs)) {}

void Spinner::setRunning(bool running) { m_loop->setWanted(running); }

bool Spinner::isRunning() const { return m_loop->isRunning(); }

double Spinner::phase() const { return m_loop->phase(); }

Spinner::Arc Spinner::arcAt(double phase) {
    // Each cycle starts where the last one ended.
    const double v = phase * 4;
    const int cycle = int(v);
    const double p = v - cycle;
    // The head moves in the first half of a cycle and the tail in the second. At phase 0.125, p is
    // 0.5, head 1 and tail 0: the arc starts at 90 and sweeps its full 270 degrees.
    const double head = fastOutSlowIn().valueForProgress(qMin(1.0, 2 * p));
    const double tail = fastOutSlowIn().valueForProgress(qMax(0.0, 2 * p - 1));
    // At the first cycle's end the start reaches -90 + 270 + 360 = 540, the same angle as the next
    // cycle's 180; the minimum of 2 keeps a dot visible when head and tail meet.
    return {-90 + 270 * tail + 360 * p + 270 * cycle, qMax(270 * (head - tail), 2.0)};
}

void Spinner::paint(QPainter& painter, const QRectF& bounds, const QColor& color, double phase,
                    qreal stroke) {
    const Arc arc = arcAt(phase);
    const QPointF centre = bounds.center();
    const qreal r = (bounds.width() - stroke) / 2;
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Qt counts angles counter-clockwise in 1/16 degree.
    painter.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), qRound(-arc.startDegrees * 16),
                    qRound(-arc.sweepDegrees * 16));
}

void Spinner::paint(QPainter& painter, const QRectF& bounds, const QColor& color, qreal stroke) const {
    paint(painter, bounds, color, phase(), stroke);
}
