#pragma once

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QPixmap>

class QPainter;
class QRectF;

// The few Material glyphs the shared elements draw, filled in one colour.
// Pixmaps are cached per glyph, size, colour and pixel ratio.
namespace DornellIcons {

enum class Glyph {
    ExpandMore,    // chevron pointing down
    SystemUpdate,  // phone with a downward arrow
    RestartAlt,    // circular arrow
    Download,      // arrow onto a bar
    Lock,          // closed padlock
    ArrowForward,  // arrow pointing right
    Forum,         // two speech bubbles
};

// The glyph's outline as SVG path data on a 24 by 24 grid.
QString svgPath(Glyph glyph);

// The glyph `logicalSize` pixels square in `color`, for a device pixel ratio.
QPixmap pixmap(Glyph glyph, int logicalSize, const QColor& color, qreal devicePixelRatio);
QIcon icon(Glyph glyph, const QColor& color);

// Any outline given as SVG path data on a 24 by 24 grid, drawn the same way
// and cached the same way (by the path's hash).
QPixmap pathPixmap(const QString& svgPath, int logicalSize, const QColor& color, qreal devicePixelRatio);

// An outline on a 24 by 24 grid stroked 2 units wide with round ends, in
// black (a shape to tint), at 24, 48 and 72 pixels. Each call makes a new
// icon: a caller keeps the one it made, since Qt caches an icon's scaled
// pictures under the instance's key.
QIcon strokedIcon(const QPainterPath& outline);

// Any icon used as a shape: each pixel keeps its coverage and takes `color`,
// the way a monochrome icon font is coloured. Not cached: an icon's cache key
// is its instance's, so a shared cache would fill with the pictures of icons
// long gone; what draws one often keeps it in a `TintedIcon`.
QPixmap tinted(const QIcon& icon, int logicalSize, const QColor& color, qreal devicePixelRatio);

// The last tinted picture of one widget's icon, made again when the icon,
// size, colour or pixel ratio changes; it goes with its widget.
class TintedIcon {
public:
    const QPixmap& get(const QIcon& icon, int logicalSize, const QColor& color, qreal devicePixelRatio);

private:
    QPixmap m_picture;
    qint64 m_icon = 0;
    int m_size = 0;
    QRgb m_color = 0;
    qreal m_ratio = 0;
};

}  // namespace DornellIcons
