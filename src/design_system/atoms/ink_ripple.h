#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>

class QPainter;
class QPainterPath;
class QVariantAnimation;
class QWidget;

// Press feedback of a tappable surface: a disc spreading from where the press
// began, clipped to the surface's shape, fading once the press ends. The host
// calls press/release from its mouse handling and paint from its paintEvent;
// the ripple repaints the host on each animation frame.
class InkRipple final : public QObject {
    Q_OBJECT
public:
    explicit InkRipple(QWidget* host);

    // Held down: spreads slowly while the press lasts.
    void press(const QPointF& origin);
    // Let go: finishes spreading quickly while it fades.
    void release();
    // The press went elsewhere: fades at once.
    void cancel();

    bool isActive() const { return m_opacity > 0; }
    bool isHeld() const { return m_held; }

    // `color` already carries the feedback's own opacity.
    void paint(QPainter& painter, const QPainterPath& clip, const QColor& color) const;

private:
    void animate(QVariantAnimation* animation, double to, int ms);
    double maxRadius() const;

    QWidget* m_host;
    QVariantAnimation* m_radius;
    QVariantAnimation* m_fade;
    QPointF m_origin;
    double m_spread = 0;   // 0..1 of the radius that covers the whole host
    double m_opacity = 0;  // 0..1
    bool m_held = false;
};
