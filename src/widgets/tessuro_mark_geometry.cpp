/*
 * Multiplies fixed corners on the 48-unit grid by the caller's unit and wraps them as paths: at
 * width 96 the unit is 2, so the outer top corner (24, 4) lands at (48, 8).
 */
#include "widgets/tessuro_mark_geometry.h"

namespace {
QPolygonF scaled(std::initializer_list<QPointF> points, qreal unit) {
    QPolygonF polygon;
    for (const QPointF& p : points) polygon << p * unit;
    return polygon;
}

QPainterPath closed(const QPolygonF& polygon) {
    QPainterPath path;
    path.addPolygon(polygon);
    // addPolygon() leaves the outline open; this joins the last corner to the first, so a stroke
    // gets its sixth side.
    path.closeSubpath();
    return path;
}
}  // namespace

namespace TessuroMarkGeometry {

QPolygonF outerHexagon(qreal unit) {
    return scaled({{24, 4}, {42, 14}, {42, 34}, {24, 44}, {6, 34}, {6, 14}}, unit);
}

QPolygonF innerHexagon(qreal unit) {
    return scaled({{24, 12}, {34, 18}, {34, 30}, {24, 36}, {14, 30}, {14, 18}}, unit);
}

QPainterPath outerPath(qreal unit) { return closed(outerHexagon(unit)); }
QPainterPath innerPath(qreal unit) { return closed(innerHexagon(unit)); }

QPainterPath dotPath(qreal unit) {
    QPainterPath path;
    const qreal r = dotRadiusUnits * unit;
    path.addEllipse(dotCentre(unit), r, r);
    return path;
}

}  // namespace TessuroMarkGeometry
