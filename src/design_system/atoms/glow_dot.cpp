/*
 * Paints a dot as up to two filled circles, the halo first so that the solid disc covers its
 * middle; the painter is left without a pen and with `color` as its brush.
 */
#include "design_system/atoms/glow_dot.h"

#include "design_system/tokens/colors.h"

#include <QPainter>
#include <QRadialGradient>

void paintGlowDot(QPainter& painter, QPointF center, qreal radius, qreal haloRadius, const QColor& color) {
    painter.setPen(Qt::NoPen);
    if (haloRadius > radius) {
        QRadialGradient halo(center, haloRadius);
        halo.setColorAt(0, withAlpha(color, 0.55));
        halo.setColorAt(1, withAlpha(color, 0));
        painter.setBrush(halo);
        painter.drawEllipse(center, haloRadius, haloRadius);
    }
    painter.setBrush(color);
    painter.drawEllipse(center, radius, radius);
}
