#pragma once

#include <QPixmap>
#include <QRect>

#include <functional>

class QPainter;

// A rounded shape kept as a small picture: its corners, `corner` logical
// pixels square, around one device pixel of straight side and middle. Drawn
// over a box of any size (the corners as they are, the sides and the middle
// stretched from that pixel) it gives the pixels of the shape drawn whole at
// that size, for a fraction of the work and one picture shared by every size.
namespace StretchedPicture {

// `draw` paints the shape over the whole rectangle it is given, antialiased.
QPixmap make(int corner, qreal ratio, const std::function<void(QPainter&, const QRectF&)>& draw);
// Whether a box of `size` leaves room between the corners.
bool fits(const QSize& size, int corner);
// `picture` (from make() with the same corner) over `target`; without
// `middle` the part between the four sides is left out, for a shape whose
// middle something else covers; then a `depth` below the corner's draws the
// sides only that deep from the edge and leaves the rest of them out too:
// most of a side of a large shape is its inside, which a plain fill or an
// opaque body over it draws for far less.
void draw(QPainter& painter, const QRect& target, const QPixmap& picture, int corner, bool middle = true,
          int depth = 0);

}  // namespace StretchedPicture
