/*
 * Builds and draws a picture in nine parts: make() renders the shape once at its smallest size,
 * and draw() copies the four corners and stretches the one-pixel strips between them. The target
 * must pass fits(), or the stretched parts have no width or height left.
 */
#include "design_system/atoms/stretched_picture.h"

#include <QPainter>

namespace StretchedPicture {

QPixmap make(int corner, qreal ratio, const std::function<void(QPainter&, const QRectF&)>& draw) {
    // Always odd, so one pixel is left between the corners: corner 8 at ratio 1.5 gives 12 + 1 +
    // 12 = 25.
    const int side = 2 * qRound(corner * ratio) + 1;
    QPixmap picture(side, side);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, QRectF(0, 0, side / ratio, side / ratio));
    return picture;
}

bool fits(const QSize& size, int corner) { return size.width() > 2 * corner && size.height() > 2 * corner; }

void draw(QPainter& painter, const QRect& target, const QPixmap& picture, int corner, bool middle, int depth) {
    const qreal c = (picture.width() - 1) / 2;  // the corner in the picture's own pixels
    const qreal far = c + 1;
    const int x0 = target.left(), x1 = x0 + corner, x2 = x0 + target.width() - corner;
    const int y0 = target.top(), y1 = y0 + corner, y2 = y0 + target.height() - corner;
    const int width = x2 - x1, height = y2 - y1;
    const int d = !middle && depth > 0 && depth < corner ? depth : corner;
    const qreal cd = c * d / corner;  // the depth in the picture's pixels
    // Moves the bottom and right strips outwards so they stay flush with the edge. In that
    // 25-pixel picture a depth of 2 makes cd 3 and this 6: the bottom strip starts 6 lower and
    // reads from row 22 down.
    const int inside = corner - d;
    auto part = [&](int x, int y, int w, int h, qreal sx, qreal sy, qreal sw, qreal sh) {
        painter.drawPixmap(QRectF(x, y, w, h), picture, QRectF(sx, sy, sw, sh));
    };
    part(x0, y0, corner, corner, 0, 0, c, c);
    part(x2, y0, corner, corner, far, 0, c, c);
    part(x0, y2, corner, corner, 0, far, c, c);
    part(x2, y2, corner, corner, far, far, c, c);
    part(x1, y0, width, d, c, 0, 1, cd);
    part(x1, y2 + inside, width, d, c, far + c - cd, 1, cd);
    part(x0, y1, d, height, 0, c, cd, 1);
    part(x2 + inside, y1, d, height, far + c - cd, c, cd, 1);
    if (middle) part(x1, y1, width, height, c, c, 1, 1);
}

}  // namespace StretchedPicture
