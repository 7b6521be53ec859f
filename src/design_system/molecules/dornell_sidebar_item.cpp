/*
 * Paints one sidebar entry as a pill with an icon, an elided label and a child badge for the
 * count. Selection, hover and the enabled state choose the colours; the background is painted from
 * the base class's running transition, while the ink changes at once. The label is painted but the
 * badge is a widget, so sizeHint, placeBadge and paintContent must reserve the same room at the
 * right edge. Setters return early on an unchanged value and otherwise refresh what depends on it:
 * accessible name, geometry and painting.
 */
#include "design_system/molecules/dornell_sidebar_item.h"

#include "design_system/theme/theme.h"
#include "design_system/atoms/dornell_count_badge.h"
#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/sidebar_accessibility.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/motion.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

DornellSidebarItem::DornellSidebarItem(Params params, QWidget* parent)
    : PressableWidget(parent),
      m_style(params.style),
      m_icon(std::move(params.icon)),
      m_label(std::move(params.label)),
      m_selected(params.selected),
      m_badgeCount(qMax(0, params.badgeCount.value_or(0))),
      m_onTap(std::move(params.onTap)),
      m_badge(new DornellCountBadge(0, this)) {
    SidebarAccessibility::install();
    setObjectName(QStringLiteral("sidebarItem"));
    // Only the icon, label and callback were moved out of params, so the tooltip can still be read
    // here.
    if (!params.tooltip.isEmpty()) setToolTip(PlainText::toolTip(params.tooltip));

    // Clicks and hover over the badge go to the item beneath it.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->setCount(m_badgeCount);
    m_badge->setVisible(m_badgeCount > 0);

    enableRipple();
    setBackgroundTransition(m_style.backgroundMs, Motion::easeOut());
    // Signal first, then the callback. The callback is looked up at each click, so one given later
    // through setOnTap is the one that runs.
    connect(this, &QAbstractButton::clicked, this, [this] {
        Q_EMIT tapped();
        if (m_onTap) m_onTap();
    });
    refreshAccessibleName();
}

void DornellSidebarItem::setLabel(const QString& label) {
    if (label == m_label) return;
    m_label = label;
    refreshAccessibleName();
    updateGeometry();
    update();
}

void DornellSidebarItem::setItemIcon(const QIcon& icon) {
    m_icon = icon;
    update();
}

void DornellSidebarItem::setSelected(bool selected) {
    if (selected == m_selected) return;
    changeLook([&] { m_selected = selected; });
    updateGeometry();  // the label's weight changes its width
}

void DornellSidebarItem::setBadgeCount(std::optional<int> count) {
    // No count and negative counts both become 0, which hides the badge; going from none to -3 is
    // therefore no change.
    const int value = qMax(0, count.value_or(0));
    if (value == m_badgeCount) return;
    m_badgeCount = value;
    m_badge->setCount(value);
    m_badge->setVisible(value > 0);
    // The badge's size can change with its count while the item keeps its own, so no resizeEvent
    // would place it again.
    placeBadge();
    refreshAccessibleName();
    updateGeometry();
    update();
}

QString DornellSidebarItem::accessibleLabelFor(const QString& label, int badgeCount) {
    if (badgeCount <= 0) return label;
    return QStringLiteral("%1, %2 pendente%3")
        .arg(label)
        .arg(badgeCount)
        .arg(badgeCount >= 2 ? QStringLiteral("s") : QString());
}

void DornellSidebarItem::refreshAccessibleName() {
    setAccessibleName(accessibleLabelFor(m_label, m_badgeCount));
}

// Disabled outranks selected, and selected outranks hovered; foreground follows the same order so
// that ink and background match. A press has no colour here: paintPressFeedback adds it on top.
QColor DornellSidebarItem::targetBackground() const {
    const auto ds = DornellDesignSystemX::of(this);
    if (!isEnabled())
        return m_selected ? withAlpha(ds.colors().onSurface, m_style.disabledContainer) : QColor(Qt::transparent);
    if (m_selected) return ds.colors().primaryContainer;
    if (isHovered()) return withAlpha(ds.colors().primary, m_style.hoverOpacity);
    return Qt::transparent;
}

QColor DornellSidebarItem::foreground() const {
    const auto ds = DornellDesignSystemX::of(this);
    if (!isEnabled()) return withAlpha(ds.colors().onSurface, m_style.disabledContent);
    if (m_selected) return ds.colors().onPrimaryContainer;
    if (isHovered()) return ds.colors().primary;
    return ds.colors().onSurfaceVariant;
}

// The selected weight may be wider, so both measuring and painting take the font from here.
QFont DornellSidebarItem::labelFont() const {
    TextStyle style = DornellDesignSystemX::of(this).text().labelLarge;
    style.weight = labelWeight();
    return style.font();
}

QSize DornellSidebarItem::sizeHint() const {
    const SidebarItemStyle& s = m_style;
    const QFontMetricsF metrics(labelFont());
    // The icon's room is counted even when the icon is null, as paintContent starts the label
    // after it either way. With padX 12, an icon side of 20, a gap of 8 and a label 60.3 wide: 12
    // + 20 + 8 + 61 + 12 = 113.
    int width = s.padX + s.iconSide + s.iconGap + qCeil(metrics.horizontalAdvance(m_label)) + s.padX;
    if (m_badgeCount > 0) width += s.badgeGap + m_badge->sizeHint().width();
    const TextStyle& style = DornellDesignSystemX::of(this).text().labelLarge;
    int content = qMax(s.iconSide, qCeil(style.lineHeight()));
    if (m_badgeCount > 0) content = qMax(content, m_badge->sizeHint().height());
    return QSize(width, qMax(s.minHeight, content + 2 * s.padY));
}

// Leaves the label out: a narrow item keeps its icon and badge, and the label is elided down to
// nothing.
QSize DornellSidebarItem::minimumSizeHint() const {
    const SidebarItemStyle& s = m_style;
    int width = s.padX + s.iconSide + s.iconGap + s.padX;
    if (m_badgeCount > 0) width += s.badgeGap + m_badge->sizeHint().width();
    return QSize(width, sizeHint().height());
}

void DornellSidebarItem::placeBadge() {
    const QSize size = m_badge->sizeHint();
    // Set against the right padding: in an item 200 wide with padX 12, a badge 20 wide starts at
    // 168. paintContent ends the label badgeGap before that point.
    m_badge->setGeometry(width() - m_style.padX - size.width(), (height() - size.height()) / 2,
                         size.width(), size.height());
}

void DornellSidebarItem::resizeEvent(QResizeEvent* event) {
    PressableWidget::resizeEvent(event);
    placeBadge();
}

qreal DornellSidebarItem::pillRadius() const {
    const QRectF r = rect();
    // Half the shorter side gives round ends: 200 by 40 gives 20.
    return qMin<qreal>(999, qMin(r.width(), r.height()) / 2);
}

PressableWidget::RingShape DornellSidebarItem::focusRingShape() const {
    return {.shape = rect(), .radius = pillRadius(), .color = FocusRing::color(this), .within = true};
}

void DornellSidebarItem::paintContent(QPainter& p) {
    const SidebarItemStyle& s = m_style;
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    const QRectF r = rect();
    const qreal radius = pillRadius();
    QPainterPath pill;
    pill.addRoundedRect(r, radius, radius);

    // The colour of this moment in the transition, which may lie between two states;
    // targetBackground is only where it ends.
    const QColor background = currentBackground();
    if (background.alpha() > 0) p.fillPath(pill, background);
    const QColor ink = foreground();
    // Painted over the background and before the icon and label, so it stays beneath them.
    paintPressFeedback(p, pill, ink, s.feedback);

    const qreal dpr = devicePixelRatioF();
    const QRectF iconRect(s.padX, (r.height() - s.iconSide) / 2, s.iconSide, s.iconSide);
    if (!m_icon.isNull())
        p.drawPixmap(iconRect.topLeft(), m_tintedIcon.get(m_icon, s.iconSide, ink, dpr));

    const TextStyle& style = DornellDesignSystemX::of(this).text().labelLarge;
    const qreal lineHeight = style.lineHeight();
    const qreal left = s.padX + s.iconSide + s.iconGap;
    qreal right = r.width() - s.padX;
    if (m_badgeCount > 0) right -= s.badgeGap + m_badge->sizeHint().width();
    // An item narrower than its fixed parts would give a negative width, so the label's room stops
    // at 0.
    const QRectF labelRect(left, (r.height() - lineHeight) / 2, qMax<qreal>(0, right - left), lineHeight);
    const QFont font = labelFont();
    p.setFont(font);
    p.setPen(ink);
    const QString shown = QFontMetricsF(font).elidedText(m_label, Qt::ElideRight, labelRect.width());
    p.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}
