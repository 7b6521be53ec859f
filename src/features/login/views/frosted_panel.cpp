#include "features/login/views/frosted_panel.h"

#include "design_system/tokens/colors.h"

#include "features/login/views/login_art.h"
#include "widgets/hex_field.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace {
// What the blur and the two scalings can carry a change across, in logical
// pixels: three box passes of the blur radius, a pixel of each scaling.
constexpr int spread = int((3 * FrostedPanel::blurRadius + 2) / FrostedPanel::scale);
// Margin of the quarter-size copy, so the blur near the panel's edges sees
// what really lies beyond them instead of repeated edge pixels.
constexpr int margin = 3 * FrostedPanel::blurRadius + 1;

// A 16-bit channel to 8 bits, `d` 256ths of a step added before cutting.
inline int dither(quint16 channel, uint d) {
    const uint fine = uint(channel) * 65280u / 65535u;  // in 256ths of an 8-bit step
    return int(qMin(255u, (fine + d) >> 8));
}

QColor glowAt(double opacity) { return withAlpha(LoginArt::gold(), opacity); }
}  // namespace

void BrandBackdrop::paint(QPainter& painter, const QSizeF& size) {
    // Centred up and to the left of the middle; the radius is a multiple of
    // the shorter side, so the page looks alike at any proportion.
    const QPointF centre(size.width() * 0.35, size.height() * 0.30);
    QRadialGradient g(centre, 1.2 * qMin(size.width(), size.height()));
    g.setColorAt(0, LoginArt::backdropInner());
    g.setColorAt(0.5, LoginArt::backdropMiddle());
    g.setColorAt(1, LoginArt::backdropOuter());
    painter.fillRect(QRectF(QPointF(0, 0), size), g);

    // The glow's centre lies just inside the corner, so a good part of it
    // falls beyond the window.
    const QPointF corner(size.width() - 80, size.height() - 60);
    QRadialGradient glow(corner, 360);
    glow.setColorAt(0, glowAt(0.20));
    glow.setColorAt(0.45, glowAt(0.08));
    glow.setColorAt(1, glowAt(0));
    painter.fillRect(QRectF(corner - QPointF(360, 360), QSizeF(720, 720)) &
                         QRectF(QPointF(0, 0), size),
                     glow);
}

const QImage* BrandBackdrop::pictureIfDrawn(const QSize& size, qreal devicePixelRatio) const {
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    const bool drawn = !m_picture.isNull() && m_picture.size() == pixels &&
                       qFuzzyCompare(m_picture.devicePixelRatio(), devicePixelRatio);
    return drawn ? &m_picture : nullptr;
}

const QImage& BrandBackdrop::picture(const QSize& size, qreal devicePixelRatio) {
    if (pictureIfDrawn(size, devicePixelRatio)) return m_picture;
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();

    // The gradient spans few steps of each 8-bit channel over a whole window,
    // which shows as rings. Drawn at 16 bits and dithered down, it is smooth.
    QImage deep(pixels, QImage::Format_RGBX64);
    deep.setDevicePixelRatio(devicePixelRatio);
    {
        QPainter p(&deep);
        paint(p, size);
    }
    static constexpr quint8 bayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
        {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
        {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};
    QImage flat(pixels, QImage::Format_RGB888);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgba64*>(deep.constScanLine(y));
        uchar* out = flat.scanLine(y);
        const quint8* row = bayer[y & 7];
        for (int x = 0; x < pixels.width(); ++x) {
            // A threshold in [0, 1) of an 8-bit step: on average the exact value.
            const uint d = uint(row[x & 7]) * 4 + 2;
            const QRgba64 c = in[x];
            *out++ = uchar(dither(c.red(), d));
            *out++ = uchar(dither(c.green(), d));
            *out++ = uchar(dither(c.blue(), d));
        }
    }
    m_picture = std::move(flat);
    m_picture.setDevicePixelRatio(devicePixelRatio);
    return m_picture;
}

FrostedPanel::FrostedPanel(BrandBackdrop& backdrop, HexField& field, QWidget* parent)
    : QWidget(parent), m_backdrop(backdrop), m_field(field) {
    connect(&field, &HexField::valueChanged, this, &FrostedPanel::fieldMoved);
}

QWidget* FrostedPanel::surface() const { return m_field.parentWidget(); }

QPoint FrostedPanel::originOnSurface() const {
    QWidget* s = surface();
    return s && s->isAncestorOf(this) ? mapTo(s, QPoint(0, 0)) : QPoint();
}

void FrostedPanel::fieldMoved(double t) {
    const double before = m_lastT;
    m_lastT = t;
    if (!isVisible()) return;
    if (before < 0) {
        update();
        return;
    }
    // Field coordinates to ours.
    const QPoint shift = m_field.pos() - originOnSurface();
    QRegion reach;
    for (const QRect& r : m_field.changedRegion(before, t))
        reach += r.translated(shift).adjusted(-spread, -spread, spread, spread) & rect();
    if (!reach.isEmpty()) update(reach);
}

void FrostedPanel::prepareChrome(qreal dpr) {
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    // Drawn in colour, kept as alpha alone: the shape is black and the
    // chrome white, so their alpha says everything.
    QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(dpr);
    mask.fill(Qt::transparent);
    QImage chrome = mask;
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shape, Qt::black);
    }
    {
        QPainter p(&chrome);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shape, LoginArt::white(fillOpacity));
        p.setPen(QPen(LoginArt::white(borderOpacity), 1));
        p.drawPath(shape);
    }
    m_mask = mask.convertToFormat(QImage::Format_Alpha8);
    m_chrome = chrome.convertToFormat(QImage::Format_Alpha8);
}

void FrostedPanel::renderFrost(const QPoint& origin, qreal dpr) {
    ++m_renders;
    QWidget* s = surface();
    const QSize small(qCeil(width() * scale) + 2 * margin, qCeil(height() * scale) + 2 * margin);
    const QImage* picture = s ? m_backdrop.pictureIfDrawn(s->size(), dpr) : nullptr;
    const auto render = [&] {
        if (m_small.size() != small) m_small = QImage(small, QImage::Format_ARGB32_Premultiplied);
        drawBehind(origin, dpr, picture);
        LoginArt::boxBlur(m_small, blurRadius);
        if (m_mask.size() != m_frame.size() || !qFuzzyCompare(m_mask.devicePixelRatio(), dpr)) prepareChrome(dpr);
        {
            QPainter p(&m_frame);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(rect()), m_small, QRectF(margin, margin, width() * scale, height() * scale));
        }
        LoginArt::clipAndGlaze(m_frame, m_mask, m_chrome);
        return m_frame;
    };
    if (picture || !s) {
        render();
        return;
    }
    // The first frame's card (the gradient drawn straight, the field where it
    // starts) is the same at every start of the same size: kept between starts,
    // finished, so that a start that finds it makes neither copy nor chrome.
    const QString key = QStringLiteral("frame %1x%2 at %3,%4 on %5x%6 x%7 field %8,%9 %10x%11 t%12 #%13 n%14 "
                                       "r%15 fill %16 border %17")
                            .arg(width()).arg(height()).arg(origin.x()).arg(origin.y())
                            .arg(s->width()).arg(s->height()).arg(dpr, 0, 'g', 17)
                            .arg(m_field.x()).arg(m_field.y()).arg(m_field.width()).arg(m_field.height())
                            .arg(m_field.value(), 0, 'g', 17).arg(m_field.color().rgba(), 8, 16, QLatin1Char('0'))
                            .arg(m_field.hexes().size())
                            .arg(radius).arg(fillOpacity).arg(borderOpacity);
    m_frame = LoginArt::blurCached(QStringLiteral("frost"), key, m_frame.size(), render);
    m_frame.setDevicePixelRatio(dpr);
}

void FrostedPanel::drawBehind(const QPoint& origin, qreal dpr, const QImage* picture) {
    QWidget* s = surface();
    m_small.fill(LoginArt::backdropOuter());
    {
        QPainter p(&m_small);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(margin, margin);
        p.scale(scale, scale);
        p.translate(-origin);
        // Everything the blur can reach, in the surface's coordinates.
        const QRect seen = QRect(origin, size()).adjusted(-spread, -spread, spread, spread) &
                           (s ? s->rect() : QRect());
        if (s && !seen.isEmpty()) {
            // Until the picture exists (the screen's first frame) the gradient
            // is drawn straight; blurred, the two are alike.
            if (picture) {
                p.drawImage(QRectF(seen), *picture,
                             QRectF(QPointF(seen.topLeft()) * dpr, QSizeF(seen.size()) * dpr));
            } else {
                p.save();
                p.setClipRect(seen);
                BrandBackdrop::paint(p, s->size());
                p.restore();
            }
            p.translate(m_field.pos());
            m_field.paintField(p, QRegion(seen.translated(-m_field.pos())));
        }
    }
}

void FrostedPanel::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (m_frame.size() != pixels || !qFuzzyCompare(m_frame.devicePixelRatio(), dpr)) {
        m_frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_frame.setDevicePixelRatio(dpr);
        m_frameT = -1;
    }
    const QPoint origin = originOnSurface();
    QWidget* s = surface();
    const QImage* picture = s ? m_backdrop.pictureIfDrawn(s->size(), dpr) : nullptr;
    const qint64 backdropKey = picture ? picture->cacheKey() : 0;
    if (m_frameT != m_field.value() || m_frameOrigin != origin || m_frameBackdrop != backdropKey) {
        renderFrost(origin, dpr);
        m_frameT = m_field.value();
        m_frameOrigin = origin;
        m_frameBackdrop = backdropKey;
    }
    QPainter(this).drawImage(0, 0, m_frame);
}
