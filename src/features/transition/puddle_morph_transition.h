#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPixmap>
#include <QPointF>
#include <QRectF>

class QPainter;

// One spark of the welcome burst.
struct RevealParticle {
    double angle = 0;     // radians
    double distance = 0;  // logical pixels travelled at the end
    double size = 0;      // base diameter, logical pixels
    double delay = 0;     // fraction of the animation before it starts, 0 to 0.25
};

// The welcome reveal: a disc of the puddle colour grows from the centre with
// the page following inside a slightly smaller disc, a gold ring on the page's
// edge and a burst of gold particles.
class PuddleMorphTransition {
public:
    static inline const QColor kRingColor = QColor(0xB8, 0xA5, 0x74);

    PuddleMorphTransition(QPointF center, QColor puddleColor, QColor ringColor = kRingColor);

    static QColor puddleColorFor(bool dark) { return dark ? QColor(0x0E, 0x18, 0x1C) : QColor(0x2A, 0x3B, 0x43); }

    // The 22 particles, the same at every sign-in.
    static const QList<RevealParticle>& particles();
    // The distance from `center` to the farthest corner of `area`, plus 6 %.
    static double maxRadius(const QSizeF& area, const QPointF& center);
    // The oval inscribed in the square of side 2 * radius * progress (progress
    // clamped to [0, 1]) centred on `center`.
    static QPainterPath disc(const QPointF& center, double radius, double progress);
    // Opacity of the ring at v (0 from v = 0.92 on).
    static double ringOpacity(double v);

    struct ParticleFrame {
        bool visible = false;
        QRectF circle;  // the filled circle; its top-left corner is the base box's
        double opacity = 0;
    };
    static ParticleFrame particleAt(const RevealParticle& particle, const QPointF& center, double v);

    QPointF center() const { return m_center; }
    QColor puddleColor() const { return m_puddleColor; }
    QColor ringColor() const { return m_ringColor; }

    // One frame at v over `area`, the page being `page` (drawn to fill `area`).
    void paint(QPainter& painter, const QRectF& area, const QPixmap& page, double v) const;

private:
    QPointF m_center;
    QColor m_puddleColor;
    QColor m_ringColor;
};
