#pragma once

#include <QColor>
#include <QPointF>

class QPainter;

// A status dot of `radius` in `color` with a soft halo of `haloRadius`
// around it (an online or healthy mark); a halo no larger than the dot
// paints the dot alone.
void paintGlowDot(QPainter& painter, QPointF center, qreal radius, qreal haloRadius, const QColor& color);
