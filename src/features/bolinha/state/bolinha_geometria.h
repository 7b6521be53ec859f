#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <optional>

// Where the floating ball and its panel stand, as pure functions of
// rectangles in screen coordinates. A rectangle's right is left + width.
namespace bolinha {

inline constexpr QSize kBallSize{56, 56};
inline constexpr QSize kPanelSize{380, 560};
inline constexpr int kMargin = 12;
// Used when the displays cannot be read.
inline constexpr QRect kDefaultArea{0, 0, 1280, 720};

// The area shrunk by the margin on every side, unless `size` would no
// longer fit in it; then the area itself.
QRect comMargem(const QRect& area, QSize size);
// The same size, moved as little as possible into the area; one larger than
// the area sits at its left or top edge.
QRect clampDentro(const QRect& rect, const QRect& area);
// To the nearer side of the area (a centre on the line goes right), kept
// within the margin; the height is not snapped.
QRect acoplarNaBorda(const QRect& rect, const QRect& area);
// The panel grown from the ball's corner towards the area's centre.
QRect ancorarPainel(const QRect& ball, const QRect& area);
// The ball 12 from the right and bottom edges.
QRect posicaoInicial(const QRect& area);
// The window while dragging: its corner at cursor − grab point, kept in the
// area under the cursor when there is one.
QRect posicaoNoArraste(QPointF grabPoint, const QList<QRect>& areas, QPoint cursor, QSize size);
// The area holding the point, else the nearest one (the first of equals).
std::optional<QRect> areaParaCursor(const QList<QRect>& areas, QPoint point);

}  // namespace bolinha
