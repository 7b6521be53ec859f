/*
 * Paints a round button in layers: fill, hover or press shade, icon, then dot, with the base class
 * adding the focus ring on top. The setters for the look only store a value and ask for a repaint,
 * and the ink, once chosen, colours both the shade and the icon.
 */
#include "design_system/atoms/round_icon_button.h"

#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"

#include <QPainter>
#include <QPainterPath>

RoundIconButton::RoundIconButton(QString svgPath, int diameter, int iconSize, QWidget* parent)
    : PressableWidget(parent), m_path(std::move(svgPath)), m_diameter(diameter), m_iconSize(iconSize) {
    setFixedSize(diameter, diameter);
}

RoundIconButton::RoundIconButton(QIcon shape, int diameter, int iconSize, QWidget* parent)
    : PressableWidget(parent), m_shape(std::move(shape)), m_diameter(diameter), m_iconSize(iconSize) {
    setFixedSize(diameter, diameter);
}

void RoundIconButton::setSvgPath(const QString& svgPath) {
    m_path = svgPath;
    update();
}

void RoundIconButton::setTip(const QString& tip) {
    m_tip = tip;
    // Only the tool tip goes through the conversion; tip() and the accessible name keep the text
    // as given.
    setToolTip(PlainText::toolTip(tip));
    setAccessibleName(tip);
}

void RoundIconButton::setDot(std::optional<QColor> color) {
    m_dot = color;
    update();
}

void RoundIconButton::setInk(std::optional<QColor> ink) {
    m_ink = ink;
    update();
}

void RoundIconButton::setFill(QColor fill) {
    m_fill = fill;
    update();
}

PressableWidget::RingShape RoundIconButton::focusRingShape() const {
    const QRectF s(rect());
    // Half the width as radius makes the ring a circle, kept inside because the circle already
    // reaches the widget's edge.
    return {s, s.width() / 2, FocusRing::color(this), true};
}

void RoundIconButton::paintContent(QPainter& p) {
    const auto ds = DornellDesignSystemX::of(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(rect());
    QColor ink = m_ink.value_or(ds.colors().onSurfaceVariant);
    // Disabled, the sign fades as the theme's disabled content does.
    if (!isEnabled()) ink = withAlpha(ink, 0.38);
    QPainterPath path;
    path.addEllipse(circle);
    if (m_fill.alpha() > 0) p.fillPath(path, m_fill);
    if (isEnabled() && (isHovered() || isDown())) p.fillPath(path, withAlpha(ink, isDown() ? 0.16 : 0.08));
    const qreal dpr = devicePixelRatioF();
    // A path wins over the icon, so setSvgPath() with a non-empty path also replaces an icon given
    // at construction.
    const QPixmap glyph = m_path.isEmpty() ? DornellIcons::tinted(m_shape, m_iconSize, ink, dpr)
                                           : DornellIcons::pathPixmap(m_path, m_iconSize, ink, dpr);
    const QSizeF size(m_iconSize, m_iconSize);
    p.drawPixmap(QRectF(circle.center() - QPointF(size.width() / 2, size.height() / 2), size), glyph,
                 QRectF(glyph.rect()));
    if (m_dot) {
        // A fifth of the diameter but at least 8: at 60 the dot is 12 wide and starts 60 - 12 -
        // 8.4 = 39.6 from the left and 8.4 from the top.
        const qreal d = qMax(8.0, m_diameter / 5.0);
        const QRectF dot(circle.right() - d - m_diameter * 0.14, circle.top() + m_diameter * 0.14, d, d);
        p.setPen(QPen(ds.colors().surface, 1.5));
        p.setBrush(*m_dot);
        p.drawEllipse(dot);
    }
}
