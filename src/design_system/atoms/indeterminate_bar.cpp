/*
 * Turns a looping phase into the stretches of a track to fill and paints them over that track. The
 * loop object holds the phase and the running state, while sweepAt depends on nothing but its
 * pattern and phase. The static paint can therefore draw any moment without an instance; the
 * member paint passes it the bar's own pattern and current phase. A known fraction bypasses the
 * sweep.
 */
#include "design_system/atoms/indeterminate_bar.h"

#include "design_system/atoms/animation_loop.h"

#include <QEasingCurve>
#include <QList>
#include <QPainter>
#include <QWidget>

#include <array>

namespace {
constexpr int glideMs = 1500;
constexpr int chaseMs = 1800;

QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

// One end of a chasing segment: still until `begin`, across the track by `end`.
struct Edge {
    // Both ends are fractions of the period: the first head runs from 0 to 750 / 1800, about 0.417
    // of it.
    double begin;
    double end;
    QEasingCurve curve;
    double at(double t) const {
        if (t <= begin) return 0;
        if (t >= end) return 1;
        return curve.valueForProgress((t - begin) / (end - begin));
    }
};

const std::array<Edge, 4>& chaseEdges() {
    static const std::array<Edge, 4> edges{
        Edge{0.0, 750.0 / 1800, cubic(0.2, 0.0, 0.8, 1.0)},              // first head
        Edge{333.0 / 1800, 1083.0 / 1800, cubic(0.4, 0.0, 1.0, 1.0)},   // first tail
        Edge{1000.0 / 1800, 1567.0 / 1800, cubic(0.0, 0.0, 0.65, 1.0)}, // second head
        Edge{1267.0 / 1800, 1.0, cubic(0.10, 0.0, 0.45, 1.0)},          // second tail
    };
    return edges;
}
}  // namespace

int IndeterminateBar::periodMs(Pattern pattern) { return pattern == Pattern::Glide ? glideMs : chaseMs; }

IndeterminateBar::IndeterminateBar(QWidget* host, Pattern pattern, std::function<void()> onFrame)
    : QObject(host), m_pattern(pattern), m_loop(new AnimationLoop(host, periodMs(pattern), std::move(onFrame))) {}

void IndeterminateBar::setRunning(bool running) { m_loop->setWanted(running); }

bool IndeterminateBar::isRunning() const { return m_loop->isRunning(); }

double IndeterminateBar::phase() const { return m_loop->phase(); }

QList<IndeterminateBar::Stretch> IndeterminateBar::sweepAt(Pattern pattern, double phase) {
    if (pattern == Pattern::Glide) {
        static const QEasingCurve curve(QEasingCurve::InOutCubic);
        const double t = curve.valueForProgress(phase);
        // The left end travels from -1/3 to 1, so the segment enters from outside the track and
        // leaves it completely; at t = 0.5 it covers 1/3 to 2/3.
        const double from = -1.0 / 3 + t * (1 + 1.0 / 3);
        return {{from, from + 1.0 / 3}};
    }
    QList<Stretch> stretches;
    const auto& e = chaseEdges();
    for (int segment = 0; segment < 2; ++segment) {
        const double head = e[2 * segment].at(phase);
        const double tail = e[2 * segment + 1].at(phase);
        // Before a segment starts both its ends are 0, and once it has crossed both are 1, so it
        // adds nothing. At phase 0.5 (900 ms) only the first one shows: its tail is still under
        // way and the second head starts at 1000 ms.
        if (head > tail) stretches.append({tail, head});
    }
    return stretches;
}

void IndeterminateBar::paint(QPainter& painter, const QRectF& bar, const QColor& track, const QColor& fill,
                             std::optional<double> fraction) const {
    paint(painter, bar, track, fill, fraction, m_pattern, phase());
}

void IndeterminateBar::paint(QPainter& painter, const QRectF& bar, const QColor& track, const QColor& fill,
                             std::optional<double> fraction, Pattern pattern, double phase) {
    const qreal radius = bar.height() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(bar, radius, radius);
    painter.setBrush(fill);
    // A gliding segment reaches past both ends of the track and is cut here; intersecting keeps a
    // clip the host has already set.
    painter.setClipRect(bar, Qt::IntersectClip);
    if (fraction) {
        const double f = qBound(0.0, *fraction, 1.0);
        painter.drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * f, bar.height()), radius, radius);
    } else {
        for (const Stretch& s : sweepAt(pattern, phase)) {
            const QRectF piece(bar.left() + bar.width() * s.from, bar.top(), bar.width() * (s.to - s.from),
                               bar.height());
            // The gliding segment keeps round ends; the chasing ones are cut square.
            if (pattern == Pattern::Glide)
                painter.drawRoundedRect(piece, radius, radius);
            else
                painter.drawRect(piece);
        }
    }
    painter.restore();
}
