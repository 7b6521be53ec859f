#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>

// The product mark on its 48 by 48 grid. One unit is the mark's width / 48.
namespace TessuroMarkGeometry {

inline constexpr qreal grid = 48;
inline constexpr qreal outerStrokeUnits = 1.5;
inline constexpr qreal outerOpacity = 0.4;
inline constexpr qreal dotRadiusUnits = 3;

inline qreal unit(qreal width) { return width / grid; }

// Corners in grid units, clockwise from the top.
QPolygonF outerHexagon(qreal unit = 1);
QPolygonF innerHexagon(qreal unit = 1);
inline QPointF dotCentre(qreal unit = 1) { return QPointF(24, 24) * unit; }

// Closed outlines ready to stroke or fill.
QPainterPath outerPath(qreal unit);
QPainterPath innerPath(qreal unit);
QPainterPath dotPath(qreal unit);

}  // namespace TessuroMarkGeometry
