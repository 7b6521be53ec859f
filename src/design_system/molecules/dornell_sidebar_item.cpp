#include "design_system/molecules/dornell_sidebar_item.h"

#include "design_system/theme/theme.h"
#include "design_system/atoms/dornell_count_badge.h"
#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/keyboard_press.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/ink_ripple.h"
#include "design_system/molecules/sidebar_accessibility.h"
#include "design_system/tokens/lerp.h"
#include "design_system/tokens/motion.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QtMath>

namespace {
constexpr int minHeight = 40;
constexpr int padX = 12;
constexpr int padY = 8;
constexpr int iconSide = 18;
constexpr int iconGap = 12;
constexpr int badgeGap = 8;
constexpr int backgroundMs = 160;
constexpr double hoverOpacity = 0.10;
constexpr double pressOpacity = 0.12;
constexpr double focusOpacity = 0.10;
constexpr double disabledContent = 0.38;
constexpr double disabledContainer = 0.12;

QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// A fade to or from transparent keeps the other end's hue instead of passing
// through transparent black.
QColor blend(QColor from, QColor to, double t) {
    if (from.alpha() == 0) from = withAlpha(to, 0);
    if (to.alpha() == 0) to = withAlpha(from, 0);
    return lerpColor(from, to, t);
}
}  // namespace

DornellSidebarItem::DornellSidebarItem(Params params, QWidget* parent)
    : QAbstractButton(parent),
      m_icon(std::move(params.icon)),
      m_label(std::move(params.label)),
      m_selected(params.selected),
      m_badgeCount(qMax(0, params.badgeCount.value_or(0))),
      m_onTap(std::move(params.onTap)),
      m_badge(new DornellCountBadge(0, this)),
      m_ripple(new InkRipple(this)),
      m_background(new QVariantAnimation(this)) {
    SidebarAccessibility::install();
    setObjectName(QStringLiteral("sidebarItem"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    KeyboardPress::onEnter(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (!params.tooltip.isEmpty()) setToolTip(PlainText::toolTip(params.tooltip));

    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->setCount(m_badgeCount);
    m_badge->setVisible(m_badgeCount > 0);

    m_background->setDuration(backgroundMs);
    m_background->setEasingCurve(Motion::easeOut());
    m_background->setStartValue(0.0);
    m_background->setEndValue(1.0);
    connect(m_background, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_backgroundFrom = targetBackground();

    // From the pointer where it went down; from the keyboard, the middle.
    connect(this, &QAbstractButton::pressed, this,
            [this] { m_ripple->press(m_pressAt.value_or(QRectF(rect()).center())); });
    connect(this, &QAbstractButton::released, this, [this] { m_ripple->release(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        Q_EMIT tapped();
        if (m_onTap) m_onTap();
    });
    // A theme change is a cross-fade of the whole window: jump to the new colours.
    connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, [this] {
        m_background->stop();
        m_backgroundFrom = targetBackground();
        update();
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
    const QColor before = currentBackground();
    m_selected = selected;
    animateBackgroundFrom(before);
    updateGeometry();  // the label's weight changes its width
}

void DornellSidebarItem::setBadgeCount(std::optional<int> count) {
    const int value = qMax(0, count.value_or(0));
    if (value == m_badgeCount) return;
    m_badgeCount = value;
    m_badge->setCount(value);
    m_badge->setVisible(value > 0);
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

QColor DornellSidebarItem::targetBackground() const {
    const auto ds = DornellDesignSystemX::of(this);
    if (!isEnabled())
        return m_selected ? withAlpha(ds.colors().onSurface, disabledContainer) : QColor(Qt::transparent);
    if (m_selected) return ds.colors().primaryContainer;
    if (m_hovered) return withAlpha(ds.colors().primary, hoverOpacity);
    return Qt::transparent;
}

QColor DornellSidebarItem::foreground() const {
    const auto ds = DornellDesignSystemX::of(this);
    if (!isEnabled()) return withAlpha(ds.colors().onSurface, disabledContent);
    if (m_selected) return ds.colors().onPrimaryContainer;
    if (m_hovered) return ds.colors().primary;
    return ds.colors().onSurfaceVariant;
}

QColor DornellSidebarItem::currentBackground() const {
    const QColor target = targetBackground();
    if (m_background->state() != QAbstractAnimation::Running) return target;
    return blend(m_backgroundFrom, target, m_background->currentValue().toDouble());
}

void DornellSidebarItem::animateBackgroundFrom(const QColor& from) {
    m_backgroundFrom = from;
    m_background->stop();
    // Off screen there is nothing to watch move.
    if (isVisible() && from != targetBackground()) m_background->start();
    update();
}

void DornellSidebarItem::setHovered(bool hovered) {
    hovered = hovered && isEnabled();
    if (hovered == m_hovered) return;
    const QColor before = currentBackground();
    m_hovered = hovered;
    animateBackgroundFrom(before);
}

QFont DornellSidebarItem::labelFont() const {
    TextStyle style = DornellDesignSystemX::of(this).text().labelLarge;
    style.weight = labelWeight();
    return style.font();
}

QSize DornellSidebarItem::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    int width = padX + iconSide + iconGap + qCeil(metrics.horizontalAdvance(m_label)) + padX;
    if (m_badgeCount > 0) width += badgeGap + m_badge->sizeHint().width();
    const TextStyle& style = DornellDesignSystemX::of(this).text().labelLarge;
    int content = qMax(iconSide, qCeil(style.lineHeight()));
    if (m_badgeCount > 0) content = qMax(content, m_badge->sizeHint().height());
    return QSize(width, qMax(minHeight, content + 2 * padY));
}

QSize DornellSidebarItem::minimumSizeHint() const {
    int width = padX + iconSide + iconGap + padX;
    if (m_badgeCount > 0) width += badgeGap + m_badge->sizeHint().width();
    return QSize(width, sizeHint().height());
}

void DornellSidebarItem::placeBadge() {
    const QSize size = m_badge->sizeHint();
    m_badge->setGeometry(width() - padX - size.width(), (height() - size.height()) / 2,
                         size.width(), size.height());
}

void DornellSidebarItem::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeBadge();
}

void DornellSidebarItem::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void DornellSidebarItem::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void DornellSidebarItem::mousePressEvent(QMouseEvent* event) {
    m_pressAt = event->position();
    QAbstractButton::mousePressEvent(event);
    m_pressAt.reset();
}

void DornellSidebarItem::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        m_hovered = isEnabled() && underMouse();
        m_ripple->cancel();
        m_background->stop();
        m_backgroundFrom = targetBackground();
        update();
    }
}

void DornellSidebarItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    const QRectF r = rect();
    const qreal radius = qMin<qreal>(999, qMin(r.width(), r.height()) / 2);
    QPainterPath pill;
    pill.addRoundedRect(r, radius, radius);

    const QColor background = currentBackground();
    if (background.alpha() > 0) p.fillPath(pill, background);
    const QColor ink = foreground();
    if (FocusRing::shows(this)) p.fillPath(pill, withAlpha(ink, focusOpacity));
    m_ripple->paint(p, pill, withAlpha(ink, pressOpacity));

    const qreal dpr = devicePixelRatioF();
    const QRectF iconRect(padX, (r.height() - iconSide) / 2, iconSide, iconSide);
    if (!m_icon.isNull())
        p.drawPixmap(iconRect.topLeft(), DornellIcons::tinted(m_icon, iconSide, ink, dpr));

    const TextStyle& style = DornellDesignSystemX::of(this).text().labelLarge;
    const qreal lineHeight = style.lineHeight();
    const qreal left = padX + iconSide + iconGap;
    qreal right = r.width() - padX;
    if (m_badgeCount > 0) right -= badgeGap + m_badge->sizeHint().width();
    const QRectF labelRect(left, (r.height() - lineHeight) / 2, qMax<qreal>(0, right - left),
                           lineHeight);
    const QFont font = labelFont();
    p.setFont(font);
    p.setPen(ink);
    const QString shown = QFontMetricsF(font).elidedText(m_label, Qt::ElideRight, labelRect.width());
    p.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);

    if (FocusRing::shows(this)) FocusRing::paintWithin(p, r, radius, FocusRing::color(this));
}
