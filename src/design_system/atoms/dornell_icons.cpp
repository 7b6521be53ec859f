/*
 * Turns SVG outlines and existing icons into pictures of a single colour. Outlines go through
 * render(), which draws them in device pixels and then floods the covered area with the colour;
 * the results sit in Qt's global pixmap cache under a key made from the shape, size, colour and
 * ratio. GlyphEngine puts the same cached pictures behind a QIcon. tinted() recolours an icon in
 * the same way but keeps nothing, so TintedIcon holds the last result for its owner.
 */
#include "design_system/atoms/dornell_icons.h"

#include "design_system/tokens/colors.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QtMath>

namespace {

// The kind keeps glyph numbers and path hashes apart when they happen to be equal. The colour goes
// in as eight hex digits with its alpha, so a dimmed glyph has its own entry.
QString cacheKey(const char* kind, qint64 id, int size, const QColor& color, qreal dpr) {
    return QStringLiteral("dornell-icon:%1:%2:%3:%4:%5")
        .arg(QLatin1String(kind))
        .arg(id)
        .arg(size)
        .arg(color.rgba(), 8, 16, QLatin1Char('0'))
        .arg(dpr);
}

QImage render(const QString& svgPath, int logicalSize, const QColor& color, qreal dpr) {
    const QByteArray svg =
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                       "<path fill=\"#000000\" d=\"%1\"/></svg>")
            .arg(svgPath)
            .toUtf8();
    // Rounded up so that a fractional ratio loses no edge: 15 at 1.25 is 18.75, so 19 pixels. At
    // least 1, because a painter cannot open an empty image.
    const int side = qMax(1, qCeil(logicalSize * dpr));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(svg);
        renderer.render(&p, QRectF(0, 0, side, side));
        // Drawn in black, then every covered pixel takes the colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // The colour is multiplied by the alpha already there: a half-covered pixel stays half
        // transparent under an opaque colour, which keeps the edges smooth.
        p.fillRect(image.rect(), color);
    }
    // Set only after painting: a painter opened on an image with a ratio scales its coordinates by
    // it, and the drawing above already counts device pixels.
    image.setDevicePixelRatio(dpr);
    return image;
}

// Lets a QIcon (for a QPushButton, say) draw the glyph sharp at any size.
class GlyphEngine final : public QIconEngine {
public:
    GlyphEngine(DornellIcons::Glyph glyph, QColor color) : m_glyph(glyph), m_color(color) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QColor c = mode == QIcon::Disabled ? withAlpha(m_color, 0.38) : m_color;
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = qMin(rect.width(), rect.height());
        const QPixmap pm = DornellIcons::pixmap(m_glyph, side, c, dpr);
        // Centres the square in the rectangle: 40 by 24 gives a side of 24, placed 8 in from the
        // left.
        painter->drawPixmap(QRect(rect.x() + (rect.width() - side) / 2,
                                  rect.y() + (rect.height() - side) / 2, side, side),
                            pm);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        const QColor c = mode == QIcon::Disabled ? withAlpha(m_color, 0.38) : m_color;
        return DornellIcons::pixmap(m_glyph, qMin(size.width(), size.height()), c, scale);
    }
    QIconEngine* clone() const override { return new GlyphEngine(m_glyph, m_color); }

private:
    DornellIcons::Glyph m_glyph;
    QColor m_color;
};

}  // namespace

namespace DornellIcons {

QString svgPath(Glyph glyph) {
    switch (glyph) {
    case Glyph::ExpandMore:
        return QStringLiteral("M16.59 8.59L12 13.17 7.41 8.59 6 10l6 6 6-6z");
    case Glyph::SystemUpdate:
        return QStringLiteral(
            "M17 1.01L7 1c-1.1 0-1.99.9-1.99 2v18c0 1.1.89 2 1.99 2h10c1.1 0 2-.9 2-2V3"
            "c0-1.1-.9-1.99-2-1.99zM17 19H7V5h10v14zm-1-6h-3V8h-2v5H8l4 4 4-4z");
    case Glyph::RestartAlt:
        return QStringLiteral(
            "M12 5V2L8 6l4 4V7c3.31 0 6 2.69 6 6 0 2.97-2.17 5.43-5 5.91v2.02"
            "c3.95-.49 7-3.85 7-7.93 0-4.42-3.58-8-8-8zm-6 8c0-1.65.67-3.15 1.76-4.24"
            "L6.34 7.34C4.9 8.79 4 10.79 4 13c0 4.08 3.05 7.44 7 7.93v-2.02"
            "c-2.83-.48-5-2.94-5-5.91z");
    case Glyph::Download:
        return QStringLiteral("M5 20h14v-2H5v2zM19 9h-4V3H9v6H5l7 7 7-7z");
    case Glyph::Lock:
        return QStringLiteral(
            "M18 8h-1V6c0-2.76-2.24-5-5-5S7 3.24 7 6v2H6c-1.1 0-2 .9-2 2v10c0 1.1.9 2 2 2h12"
            "c1.1 0 2-.9 2-2V10c0-1.1-.9-2-2-2zm-6 9c-1.1 0-2-.9-2-2s.9-2 2-2 2 .9 2 2-.9 2-2 2z"
            "m3.1-9H8.9V6c0-1.71 1.39-3.1 3.1-3.1 1.71 0 3.1 1.39 3.1 3.1v2z");
    case Glyph::ArrowForward:
        return QStringLiteral("M12 4l-1.41 1.41L16.17 11H4v2h12.17l-5.58 5.59L12 20l8-8z");
    case Glyph::Forum:
        return QStringLiteral(
            "M21 6h-2v9H6v2c0 .55.45 1 1 1h11l4 4V7c0-.55-.45-1-1-1zm-4 6V3c0-.55-.45-1-1-1H3"
            "c-.55 0-1 .45-1 1v14l4-4h10c.55 0 1-.45 1-1z");
    }
    // Each glyph has a case, so only a number outside the enum gets here; the empty path then
    // renders as a transparent picture.
    return {};
}

QPixmap pixmap(Glyph glyph, int logicalSize, const QColor& color, qreal devicePixelRatio) {
    const QString key = cacheKey("glyph", int(glyph), logicalSize, color, devicePixelRatio);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm)) return pm;
    pm = QPixmap::fromImage(render(svgPath(glyph), logicalSize, color, devicePixelRatio));
    // The cache may drop or refuse an entry, so the picture is returned from the local copy and
    // not looked up again.
    QPixmapCache::insert(key, pm);
    return pm;
}

QPixmap pathPixmap(const QString& svgPath, int logicalSize, const QColor& color, qreal devicePixelRatio) {
    // The start of the path is added so that two paths with the same hash still get separate
    // entries when their first 16 characters differ.
    const QString key = cacheKey("path", qint64(qHash(svgPath)), logicalSize, color, devicePixelRatio) + svgPath.left(16);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm)) return pm;
    pm = QPixmap::fromImage(render(svgPath, logicalSize, color, devicePixelRatio));
    QPixmapCache::insert(key, pm);
    return pm;
}

QIcon icon(Glyph glyph, const QColor& color) { return QIcon(new GlyphEngine(glyph, color)); }

QPixmap tinted(const QIcon& icon, int logicalSize, const QColor& color, qreal devicePixelRatio) {
    if (icon.isNull()) return {};
    const int side = qMax(1, qCeil(logicalSize * devicePixelRatio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        const QPixmap source = icon.pixmap(QSize(logicalSize, logicalSize), devicePixelRatio);
        // An icon may hand back a smaller picture than asked for, since QIcon does not enlarge
        // pixmaps. It is drawn at its own size and centred: 16 at ratio 2 is 32 pixels, placed 8
        // in on a side of 48.
        const QSizeF drawn = source.deviceIndependentSize() * devicePixelRatio;
        p.drawPixmap(QRectF((side - drawn.width()) / 2, (side - drawn.height()) / 2,
                            drawn.width(), drawn.height()),
                     source, QRectF(source.rect()));
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return QPixmap::fromImage(image);
}

// Comparing the two null states also rebuilds when a picture is held for a null icon or is absent
// for a real one. The reference returned is to the member, so a later call that rebuilds changes
// what it shows.
const QPixmap& TintedIcon::get(const QIcon& icon, int logicalSize, const QColor& color, qreal devicePixelRatio) {
    if (icon.cacheKey() != m_icon || logicalSize != m_size || color.rgba() != m_color || devicePixelRatio != m_ratio ||
        m_picture.isNull() != icon.isNull()) {
        m_icon = icon.cacheKey();
        m_size = logicalSize;
        m_color = color.rgba();
        m_ratio = devicePixelRatio;
        m_picture = tinted(icon, logicalSize, color, devicePixelRatio);
    }
    return m_picture;
}

QIcon strokedIcon(const QPainterPath& outline) {
    QIcon icon;
    for (int size : {24, 48, 72}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Scaling the painter scales the pen too: at 48 the factor is 2, and the 2-unit line comes
        // out 4 pixels wide.
        p.scale(size / 24.0, size / 24.0);
        p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(outline);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace DornellIcons
