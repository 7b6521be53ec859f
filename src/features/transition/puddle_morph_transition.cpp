/*
 * Paints the welcome reveal as a function of v, keeping nothing between frames. paint() turns v
 * into two eased radii, one for the puddle disc and a lagging one for the page disc and its ring,
 * both scaled by maxRadius() so that they end past the corners. It then lays puddle, page, ring
 * and particles over each other in that order. The helpers are static and depend on their
 * arguments alone, so a frame can be computed without a painter.
 */
#include "features/transition/puddle_morph_transition.h"

#include "design_system/tokens/colors.h"
#include "design_system/tokens/motion.h"

#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
const QEasingCurve& easeOutCubic() {
    static const QEasingCurve curve = Motion::easeOutCubic();
    return curve;
}
const QEasingCurve& easeOut() {
    static const QEasingCurve curve = Motion::easeOut();
    return curve;
}
}  // namespace

PuddleMorphTransition::PuddleMorphTransition(QPointF center, QColor puddleColor, QColor ringColor)
    : m_center(center), m_puddleColor(puddleColor), m_ringColor(ringColor) {}

// Spreads the particles evenly round the circle, then shifts each angle by up to 0.3 radians
// either way. Distances fall between 140 and 460, sizes between 4 and 13, delays below 0.25. The
// order of the four draws fixes the look: swapping two changes the burst.
const QList<RevealParticle>& PuddleMorphTransition::particles() {
    static const QList<RevealParticle> list = [] {
        QList<RevealParticle> out;
        constexpr int count = 22;
        for (int i = 0; i < count; ++i) {
            // Seeded per particle, so the burst looks the same every time.
            QRandomGenerator random(quint32(9 * i + 5));
            const double r1 = random.generateDouble();
            const double r2 = random.generateDouble();
            const double r3 = random.generateDouble();
            const double r4 = random.generateDouble();
            out << RevealParticle{double(i) / count * 2 * std::numbers::pi + (r1 - 0.5) * 0.6,
                                  140 + 320 * r2, 4 + 9 * r3, 0.25 * r4};
        }
        return out;
    }();
    return list;
}

// Takes the farther side on each axis. For an 800 x 600 area with the centre at (400, 300) that is
// 400 and 300, so 500 * 1.06 = 530.
double PuddleMorphTransition::maxRadius(const QSizeF& area, const QPointF& center) {
    const double dx = std::max(center.x(), area.width() - center.x());
    const double dy = std::max(center.y(), area.height() - center.y());
    return 1.06 * std::sqrt(dx * dx + dy * dy);
}

QPainterPath PuddleMorphTransition::disc(const QPointF& center, double radius, double progress) {
    const double r = radius * std::clamp(progress, 0.0, 1.0);
    QPainterPath path;
    if (r > 0) path.addEllipse(center, r, r);
    return path;
}

// Fades linearly, 0.175 at v = 0.5, and is down to about 0.028 when the cut-off comes.
double PuddleMorphTransition::ringOpacity(double v) {
    if (v >= 0.92) return 0;
    return std::clamp((1 - v) * 0.35, 0.0, 1.0);
}

PuddleMorphTransition::ParticleFrame PuddleMorphTransition::particleAt(const RevealParticle& particle,
                                                                      const QPointF& center, double v) {
    // Rescales v to the particle's own time: with delay 0.2, v = 0.6 gives 0.4 / 0.8 = 0.5. The
    // delay must stay below 1 for the division to hold.
    const double t = std::clamp((v - particle.delay) / (1 - particle.delay), 0.0, 1.0);
    ParticleFrame frame;
    if (t <= 0) return frame;
    const double travel = particle.distance * easeOut().valueForProgress(t);
    // The box is placed by half the base size; the shrinking circle keeps its top-left corner.
    const double left = center.x() + std::cos(particle.angle) * travel - particle.size / 2;
    const double top = center.y() + std::sin(particle.angle) * travel - particle.size / 2;
    const double diameter = particle.size * (1 - 0.6 * t);
    frame.visible = true;
    frame.circle = QRectF(left, top, diameter, diameter);
    // Rises to full over the first quarter and falls over the rest: t = 0.125 and t = 0.625 both
    // give 0.5.
    frame.opacity = std::clamp(t < 0.25 ? t / 0.25 : 1 - (t - 0.25) / 0.75, 0.0, 1.0);
    return frame;
}

void PuddleMorphTransition::paint(QPainter& painter, const QRectF& area, const QPixmap& page, double v) const {
    v = std::clamp(v, 0.0, 1.0);
    const double reveal = easeOutCubic().valueForProgress(v);
    // The factor 1.12 makes the puddle lead the page; it is full at about v = 0.893.
    const double puddle = easeOutCubic().valueForProgress(std::min(1.12 * v, 1.0));
    // maxRadius() measures from (0, 0), so the centre is made relative to the area.
    const double radius = maxRadius(area.size(), m_center - area.topLeft());

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);

    painter.fillPath(disc(m_center, radius, puddle), m_puddleColor);

    if (reveal >= 1) {
        painter.drawPixmap(area, page, QRectF(page.rect()));
    } else if (reveal > 0 && !page.isNull()) {
        // The page as a brush filling the disc gives the disc a smooth edge,
        // which a clip would not.
        QBrush texture(page);
        const QSizeF logical = page.deviceIndependentSize();
        // Points are scaled first and moved second: with an 800 wide page and a 1000 wide area
        // starting at x = 50, page x = 400 lands at 550.
        QTransform placement;
        placement.translate(area.left(), area.top());
        if (!logical.isEmpty()) placement.scale(area.width() / logical.width(), area.height() / logical.height());
        texture.setTransform(placement);
        painter.setBrush(texture);
        painter.drawPath(disc(m_center, radius, reveal));
    }

    const double ring = ringOpacity(v);
    if (ring > 0) {
        painter.setPen(QPen(withAlpha(m_ringColor, ring), 3));
        painter.setBrush(Qt::NoBrush);
        const double r = radius * reveal;
        painter.drawEllipse(m_center, r, r);
        painter.setPen(Qt::NoPen);
    }

    // By v = 0.95 no particle has more than about 0.09 opacity left, so stopping here hardly
    // shows.
    if (v < 0.95) {
        for (const RevealParticle& particle : particles()) {
            const ParticleFrame frame = particleAt(particle, m_center, v);
            if (!frame.visible || frame.opacity <= 0) continue;
            painter.setBrush(withAlpha(m_ringColor, frame.opacity));
            painter.drawEllipse(frame.circle);
        }
    }
    painter.restore();
}
