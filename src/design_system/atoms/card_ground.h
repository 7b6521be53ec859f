#pragma once

#include <QColor>
#include <QRect>

class QPainter;

// A card's rounded ground with its hairline edge: cached corners and filled
// rows, far cheaper than a rounded path over the whole card at every repaint
// (a tall card scrolled is painted anew at every step). The same pixels as
// the path drawn antialiased, half a pixel in, with a one-pixel pen.
void paintCardGround(QPainter& painter, const QRect& box, const QColor& fill, const QColor& edge, int radius,
                     qreal devicePixelRatio);
