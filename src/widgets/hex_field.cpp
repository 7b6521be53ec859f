/*
 * Drives and paints a looping field of hexagon outlines. Each animation tick goes through
 * applyValue(), which stores the new value, marks the patches that changed and emits
 * valueChanged(); Qt then calls paintEvent(), which draws through paintField(). Showing the widget
 * starts or resumes the clock and hiding it pauses it. Shapes and pens are matched to the hexagons
 * by index, so the three lists must keep the same order and length.
 */
#include "widgets/hex_field.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>

HexField::HexField(int count, const QColor& color, QWidget* parent)
    : QWidget(parent),
      m_hexes(HexGeometry::generate(count)),
      m_color(color),
      m_animation(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_shapes.reserve(m_hexes.size());
    for (const HexGeometry::Hex& hex : std::as_const(m_hexes)) {
        QPainterPath path;
        // Built around the origin once, so a frame only has to translate it.
        path.addPolygon(HexGeometry::outline(QPointF(0, 0), hex.size));
        path.closeSubpath();
        m_shapes << path;
    }
    rebuildPens();

    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(int(loop.count()));
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { applyValue(v.toDouble()); });
}

void HexField::rebuildPens() {
    m_pens.clear();
    for (const HexGeometry::Hex& hex : std::as_const(m_hexes)) {
        QColor c = m_color;
        // The hexagon's own opacity replaces any alpha that `m_color` carries.
        c.setAlpha(HexGeometry::strokeAlpha(hex.alpha));
        QPen pen(c, hex.strokeWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        m_pens << pen;
    }
}

void HexField::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    rebuildPens();
    update();
}

bool HexField::isRunning() const { return m_animation->state() == QAbstractAnimation::Running; }

void HexField::setValue(double t) {
    if (m_animation->state() != QAbstractAnimation::Stopped) {
        // Running or paused, the clock itself is moved and its signal leads to applyValue(): t =
        // 0.25 becomes 7500 ms. Calling applyValue() alone would be undone by the next tick.
        m_animation->setCurrentTime(qRound(t * double(loop.count())));
        return;
    }
    applyValue(t);
}

void HexField::applyValue(double t) {
    if (t == m_t) return;
    const double before = m_t;
    m_t = t;
    if (isVisible()) update(changedRegion(before, t));
    // Emitted after `m_t` is set, so a listener that calls paintField() draws the new position.
    Q_EMIT valueChanged(t);
}

QRegion HexField::changedRegion(double t0, double t1) const {
    const QSizeF field = size();
    QRegion region;
    for (const HexGeometry::Hex& hex : m_hexes) {
        // The old bounds must be repainted to erase the outline and the new ones to draw it;
        // toAlignedRect() rounds outwards so no edge pixel is missed.
        const QRectF r = HexGeometry::paintedBounds(hex, field, t0)
                             .united(HexGeometry::paintedBounds(hex, field, t1));
        region += r.toAlignedRect();
    }
    return region & rect();
}

void HexField::paintField(QPainter& painter, const QRegion& area) const {
    const QSizeF field = size();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QTransform base = painter.transform();
    for (int i = 0; i < m_hexes.size(); ++i) {
        const HexGeometry::Hex& hex = m_hexes[i];
        if (!area.intersects(HexGeometry::paintedBounds(hex, field, m_t).toAlignedRect())) continue;
        const QPointF c = HexGeometry::centre(hex, field, m_t);
        // Multiplying by `base` keeps the transform the caller had set, which a copy painted
        // elsewhere relies on.
        painter.setTransform(QTransform::fromTranslate(c.x(), c.y()) * base);
        painter.setPen(m_pens[i]);
        painter.drawPath(m_shapes[i]);
    }
    painter.restore();
}

void HexField::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    paintField(p, event->region());
}

void HexField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_animation->state() == QAbstractAnimation::Paused) m_animation->resume();
    else if (m_animation->state() == QAbstractAnimation::Stopped) m_animation->start();
}

void HexField::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nothing to see: no frames. It picks up where it was when shown again.
    if (m_animation->state() == QAbstractAnimation::Running) m_animation->pause();
}
