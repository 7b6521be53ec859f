/*
 * Works out where the ball and its panel stand, in integer pixels and without any state. Resting
 * places for a snapped ball or an opened panel take the edge from the side of the area the ball's
 * centre is on, then pass through comMargem and clampDentro, so they end inside the margin when
 * the size allows it. A drag picks its area by the cursor instead and may touch the area's very
 * edge, because no margin is taken off there.
 */
#include "features/bolinha/state/bolinha_geometria.h"

#include <algorithm>
#include <cmath>

namespace bolinha {
namespace {
// QRect::right() and bottom() give the last pixel inside, one less than these. With the edge
// exclusive, an area at 0 of width 1280 has right 1280, and subtracting a width gives the exact
// corner.
int right(const QRect& r) { return r.x() + r.width(); }
int bottom(const QRect& r) { return r.y() + r.height(); }
double centreX(const QRect& r) { return r.x() + r.width() / 2.0; }
double centreY(const QRect& r) { return r.y() + r.height() / 2.0; }
}  // namespace

QRect comMargem(const QRect& area, QSize size) {
    const int width = area.width() - 2 * kMargin;
    const int height = area.height() - 2 * kMargin;
    if (size.width() > width || size.height() > height) return area;
    return QRect(area.x() + kMargin, area.y() + kMargin, width, height);
}

QRect clampDentro(const QRect& rect, const QRect& area) {
    // std::clamp requires its upper bound not to be below the lower one. The inner max ensures
    // that when the rectangle is wider than the area, and both bounds then become the left edge.
    const int left = std::clamp(rect.x(), area.x(), std::max(area.x(), right(area) - rect.width()));
    const int top = std::clamp(rect.y(), area.y(), std::max(area.y(), bottom(area) - rect.height()));
    return QRect(QPoint(left, top), rect.size());
}

QRect acoplarNaBorda(const QRect& rect, const QRect& area) {
    const QRect inset = comMargem(area, rect.size());
    // In a 1280 by 720 area the inset spans 12 to 1268, so a 56 wide ball whose centre is at 640
    // or beyond lands at 1212, any other at 12.
    const int left = centreX(rect) >= centreX(area) ? right(inset) - rect.width() : inset.x();
    return clampDentro(QRect(QPoint(left, rect.y()), rect.size()), inset);
}

QRect ancorarPainel(const QRect& ball, const QRect& area) {
    // The panel shares the ball's outer corner. For a ball at (1212, 652) in a 1280 by 720 area,
    // left is 1268 - 380 = 888 and top is 708 - 560 = 148.
    const int left = centreX(ball) > centreX(area) ? right(ball) - kPanelSize.width() : ball.x();
    const int top = centreY(ball) > centreY(area) ? bottom(ball) - kPanelSize.height() : ball.y();
    return clampDentro(QRect(QPoint(left, top), kPanelSize), comMargem(area, kPanelSize));
}

QRect posicaoInicial(const QRect& area) {
    const QRect ball(right(area) - kBallSize.width() - kMargin, bottom(area) - kBallSize.height() - kMargin, kBallSize.width(),
                     kBallSize.height());
    return clampDentro(ball, area);
}

QRect posicaoNoArraste(QPointF grabPoint, const QList<QRect>& areas, QPoint cursor, QSize size) {
    const QPoint corner(int(std::lround(cursor.x() - grabPoint.x())), int(std::lround(cursor.y() - grabPoint.y())));
    const QRect rect(corner, size);
    // The cursor decides, not the window's rectangle, so the window crosses to another display as
    // soon as the pointer does.
    const auto area = areaParaCursor(areas, cursor);
    return area ? clampDentro(rect, *area) : rect;
}

std::optional<QRect> areaParaCursor(const QList<QRect>& areas, QPoint point) {
    if (areas.isEmpty()) return std::nullopt;
    for (const QRect& area : areas)
        if (area.x() <= point.x() && point.x() < right(area) && area.y() <= point.y() && point.y() < bottom(area))
            return area;
    std::optional<QRect> nearest;
    qint64 best = 0;
    for (const QRect& area : areas) {
        // Gap to the area along one axis, 0 when the point is level with it: x 1300 against a
        // right edge of 1280 gives 20. The 64-bit type keeps the squares below from overflowing
        // int.
        const qint64 dx = std::max({qint64(area.x()) - point.x(), qint64(point.x()) - right(area), qint64(0)});
        const qint64 dy = std::max({qint64(area.y()) - point.y(), qint64(point.y()) - bottom(area), qint64(0)});
        const qint64 distance = dx * dx + dy * dy;
        if (!nearest || distance < best) {
            nearest = area;
            best = distance;
        }
    }
    return nearest;
}

}  // namespace bolinha
