/*
 * Paints a rounded box from the four quarters of one cached square and plain rectangles. The
 * pieces touch without overlapping, so a translucent colour is not laid down twice.
 */
#include "design_system/atoms/card_ground.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <cmath>

void paintCardGround(QPainter& p, const QRect& r, const QColor& fill, const QColor& edge, int radius, qreal dpr) {
    // A whole rounded square drawn once; its quarters are the corners.
    const int q = radius + 1;
    // The size of the box is left out of the key, so cards of different sizes share one entry.
    const QString key = QStringLiteral("cardGround.corner:%1:%2:%3:%4")
                            .arg(fill.rgba())
                            .arg(edge.rgba())
                            .arg(radius)
                            .arg(dpr);
    QPixmap corners;
    if (!QPixmapCache::find(key, &corners)) {
        // Radius 12 gives q = 13 and a side of 26. The outline runs from 0.5 to 25.5 and its first
        // arc ends at 12.5, inside the quarter, so the bands meet straight edges.
        const int side = 2 * q;
        QImage image(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter ip(&image);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.setPen(QPen(edge, 1));
        ip.setBrush(fill);
        ip.drawRoundedRect(QRectF(0.5, 0.5, side - 1, side - 1), radius, radius);
        ip.end();
        corners = QPixmap::fromImage(image);
        QPixmapCache::insert(key, corners);
    }
    // Below two corners in width or height nothing is drawn; past this point innerW and innerH
    // cannot be negative.
    if (r.width() < 2 * q || r.height() < 2 * q) return;
    // Source rectangles count in device pixels: q = 13 at a ratio of 2 gives 26.
    const int d = int(std::lround(q * dpr));
    const int l = r.left(), t = r.top(), rr = r.left() + r.width() - q, bb = r.top() + r.height() - q;
    p.drawPixmap(QRect(l, t, q, q), corners, QRect(0, 0, d, d));
    p.drawPixmap(QRect(rr, t, q, q), corners, QRect(d, 0, d, d));
    p.drawPixmap(QRect(l, bb, q, q), corners, QRect(0, d, d, d));
    p.drawPixmap(QRect(rr, bb, q, q), corners, QRect(d, d, d, d));
    const int innerW = r.width() - 2 * q;
    const int innerH = r.height() - 2 * q;
    // The edges as one-pixel rows and columns, the ground as filled bands.
    p.fillRect(QRect(l + q, t, innerW, 1), edge);
    p.fillRect(QRect(l + q, r.bottom(), innerW, 1), edge);
    p.fillRect(QRect(l, t + q, 1, innerH), edge);
    p.fillRect(QRect(r.right(), t + q, 1, innerH), edge);
    p.fillRect(QRect(l + q, t + 1, innerW, q - 1), fill);
    p.fillRect(QRect(l + 1, t + q, r.width() - 2, innerH), fill);
    p.fillRect(QRect(l + q, bb, innerW, q - 1), fill);
}
