/*
 * Paints a vector mark through a pixmap kept between paints. The setters and a theme change only
 * ask for a repaint; paintEvent() decides whether the pixmap still fits and, if not, has paint()
 * draw it again from the shared geometry.
 */
#include "widgets/tessuro_mark.h"

#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "widgets/tessuro_mark_geometry.h"

#include <QPainter>
#include <QtMath>

TessuroMark::TessuroMark(qreal size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), m_size(size), m_color(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, [this] {
        m_cache = QPixmap();
        update();
    });
}

void TessuroMark::setMarkSize(qreal size) {
    if (qFuzzyCompare(size, m_size)) return;
    m_size = size;
    m_cache = QPixmap();
    // The size hint depends on m_size, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void TessuroMark::setColor(std::optional<QColor> color) {
    if (color == m_color) return;
    m_color = color;
    // Compared with the colour last painted: naming the very colour the theme already gave
    // repaints nothing.
    if (effectiveColor() != m_cacheColor) update();
}

QColor TessuroMark::effectiveColor() const {
    return m_color.value_or(DornellDesignSystemX::of(this).colors().onSurface);
}

QSize TessuroMark::sizeHint() const { return QSize(qCeil(m_size), qCeil(m_size)); }

void TessuroMark::paint(QPainter& painter, qreal width, const QColor& color, const QColor& gold) {
    namespace G = TessuroMarkGeometry;
    const qreal u = G::unit(width);
    // Saved and restored so that a caller's painter keeps its own pen, brush and hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    QPen pen(withAlpha(color, G::outerOpacity), G::outerStrokeUnits * u);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(G::outerPath(u));

    painter.setPen(Qt::NoPen);
    painter.fillPath(G::innerPath(u), gold);
    painter.fillPath(G::dotPath(u), color);
    painter.restore();
}

void TessuroMark::paintEvent(QPaintEvent*) {
    const QColor color = effectiveColor();
    const QColor gold = DornellDesignSystemX::of(this).colors().secondary;
    const qreal dpr = devicePixelRatioF();
    // The pixmap is measured in device pixels: a mark of 20 at a ratio of 1.5 needs 30, and a
    // fraction rounds up so that nothing is cut off.
    const int side = qCeil(m_size * dpr);
    if (m_cache.isNull() || color != m_cacheColor || gold != m_cacheGold ||
        m_cache.width() != side || !qFuzzyCompare(m_cache.devicePixelRatio(), dpr)) {
        QPixmap pm(side, side);
        // Set before painting, so paint() can work in logical units and take m_size, not side.
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(p, m_size, color, gold);
        // Ended before the copy below, as a pixmap still being painted on would be copied in full
        // instead of shared.
        p.end();
        m_cache = pm;
        m_cacheColor = color;
        m_cacheGold = gold;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_cache);
}
