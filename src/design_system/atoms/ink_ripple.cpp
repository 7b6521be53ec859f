/*
 * Keeps two numbers in motion, how far the disc has spread and how opaque it is, each driven by
 * its own animation that stores the value and repaints the host. A press restarts both from zero;
 * a release or cancel carries on from the values reached. Painting combines them with the press
 * origin.
 */
#include "design_system/atoms/ink_ripple.h"

#include "design_system/tokens/colors.h"
#include "design_system/tokens/motion.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWidget>
#include <QtMath>

namespace {
// The toolkit's ripple timings.
constexpr int heldSpreadMs = 1000;
constexpr int fadeInMs = 75;
constexpr int confirmSpreadMs = 225;
constexpr int fadeOutMs = 375;
constexpr int cancelMs = 75;
}  // namespace

InkRipple::InkRipple(QWidget* host)
    : QObject(host),
      m_host(host),
      m_radius(new QVariantAnimation(this)),
      m_fade(new QVariantAnimation(this)) {
    m_radius->setEasingCurve(Motion::easeOut());
    connect(m_radius, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_spread = v.toDouble();
        m_host->update();
    });
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toDouble();
        m_host->update();
    });
}

void InkRipple::animate(QVariantAnimation* animation, double to, int ms) {
    animation->stop();
    // Starting from the value now shown avoids a jump: a release halfway through the fade-in fades
    // out from about 0.5, not from 1.
    const double from = animation == m_radius ? m_spread : m_opacity;
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(ms);
    animation->start();
}

void InkRipple::press(const QPointF& origin) {
    m_origin = origin;
    m_held = true;
    m_spread = 0;
    m_opacity = 0;
    animate(m_radius, 1.0, heldSpreadMs);
    animate(m_fade, 1.0, fadeInMs);
}

void InkRipple::release() {
    if (!m_held) return;
    m_held = false;
    animate(m_radius, 1.0, confirmSpreadMs);
    animate(m_fade, 0.0, fadeOutMs);
}

void InkRipple::cancel() {
    // The held flag is tested too, because just after a press the opacity is still 0.
    if (!m_held && !isActive()) return;
    m_held = false;
    // The disc keeps the size it has reached while it fades.
    m_radius->stop();
    animate(m_fade, 0.0, cancelMs);
}

// The distance from the press to the farthest corner: a press in a corner of a 30 by 40 host needs
// 50.
double InkRipple::maxRadius() const {
    const QRectF r = m_host->rect();
    double best = 0;
    for (const QPointF& corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
        best = qMax(best, QLineF(m_origin, corner).length());
    return best;
}

void InkRipple::paint(QPainter& painter, const QPainterPath& clip, const QColor& color) const {
    if (!isActive()) return;
    const QColor c = withAlpha(color, m_opacity);
    // A ripple never starts as a dot: it begins at a fifth of its reach.
    const double radius = maxRadius() * (0.2 + 0.8 * m_spread);
    QPainterPath disc;
    disc.addEllipse(m_origin, radius, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(disc.intersected(clip), c);
    painter.restore();
}
