#include "design_system/molecules/dornell_sidebar_section.h"

#include "design_system/theme/theme.h"
#include "design_system/atoms/dornell_count_badge.h"
#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/keyboard_press.h"
#include "design_system/atoms/ink_ripple.h"
#include "design_system/molecules/sidebar_accessibility.h"
#include "design_system/tokens/motion.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>

namespace {
constexpr int padLeft = 12;
constexpr int padTop = 16;
constexpr int padRight = 8;
constexpr int padBottom = 4;
constexpr int chevronSize = 16;
constexpr int badgeGap = 4;
constexpr double titleLetterSpacing = 1.1;
constexpr int rippleRadius = 8;
constexpr int turnMs = 160;
constexpr int sizeMs = 180;
constexpr double collapsedTurns = -0.25;
constexpr double pressOpacity = 0.12;
constexpr double focusOpacity = 0.10;
constexpr double disabledContent = 0.38;

QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

TextStyle titleStyle() {
    TextStyle style = DornellDesignSystemX::of(nullptr).text().labelMedium;
    style.letterSpacing = titleLetterSpacing;
    return style;
}
}  // namespace

DornellSidebarSectionHeader::DornellSidebarSectionHeader(const QString& title, QWidget* parent)
    : QAbstractButton(parent),
      m_title(title),
      m_badge(new DornellCountBadge(0, this)),
      m_ripple(new InkRipple(this)),
      m_turn(new QVariantAnimation(this)) {
    SidebarAccessibility::install();
    setObjectName(QStringLiteral("sectionHeader"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    KeyboardPress::onEnter(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->hide();

    m_turn->setDuration(turnMs);  // no named curve: linear
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_turns = v.toDouble();
        update();
    });
    // From the pointer where it went down; from the keyboard, the middle.
    connect(this, &QAbstractButton::pressed, this,
            [this] { m_ripple->press(m_pressAt.value_or(QRectF(rect()).center())); });
    connect(this, &QAbstractButton::released, this, [this] { m_ripple->release(); });
    refresh();
}

void DornellSidebarSectionHeader::setExpanded(bool expanded) {
    if (expanded == m_expanded) return;
    m_expanded = expanded;
    m_turn->stop();
    m_turn->setStartValue(m_turns);
    m_turn->setEndValue(expanded ? 0.0 : collapsedTurns);
    if (isVisible()) {
        m_turn->start();
    } else {
        m_turns = expanded ? 0.0 : collapsedTurns;
    }
    refresh();
}

void DornellSidebarSectionHeader::setBadgeCount(int count) {
    if (count == m_badgeCount) return;
    m_badgeCount = count;
    refresh();
}

void DornellSidebarSectionHeader::refresh() {
    m_badge->setCount(m_badgeCount);
    m_badge->setVisible(badgeShown());
    setAccessibleName(m_title + QStringLiteral(", ") +
                      (m_expanded ? QStringLiteral("recolher") : QStringLiteral("expandir")));
    const QSize size = m_badge->sizeHint();
    m_badge->setGeometry(width() - padRight - chevronSize - badgeGap - size.width(),
                         padTop + (height() - padTop - padBottom - size.height()) / 2,
                         size.width(), size.height());
    updateGeometry();
    update();
}

QColor DornellSidebarSectionHeader::ink() const {
    const auto ds = DornellDesignSystemX::of(this);
    if (!isEnabled()) return withAlpha(ds.colors().onSurface, disabledContent);
    return m_hovered ? ds.colors().primary : ds.colors().onSurfaceVariant;
}

QSize DornellSidebarSectionHeader::sizeHint() const {
    const TextStyle style = titleStyle();
    const QFontMetricsF metrics(style.font());
    int row = qMax(qCeil(style.lineHeight()), chevronSize);
    int width = padLeft + qCeil(metrics.horizontalAdvance(m_title.toUpper())) + chevronSize + padRight;
    if (badgeShown()) {
        row = qMax(row, m_badge->sizeHint().height());
        width += m_badge->sizeHint().width() + badgeGap;
    }
    return QSize(width, padTop + row + padBottom);
}

QSize DornellSidebarSectionHeader::minimumSizeHint() const {
    QSize size = sizeHint();
    size.setWidth(padLeft + chevronSize + padRight +
                  (badgeShown() ? m_badge->sizeHint().width() + badgeGap : 0));
    return size;
}

void DornellSidebarSectionHeader::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    refresh();
}

void DornellSidebarSectionHeader::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    if (!isEnabled()) return;
    m_hovered = true;
    update();
}

void DornellSidebarSectionHeader::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void DornellSidebarSectionHeader::mousePressEvent(QMouseEvent* event) {
    m_pressAt = event->position();
    QAbstractButton::mousePressEvent(event);
    m_pressAt.reset();
}

void DornellSidebarSectionHeader::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        m_hovered = isEnabled() && underMouse();
        m_ripple->cancel();
        update();
    }
}

void DornellSidebarSectionHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    const QRectF r = rect();
    QPainterPath shape;
    shape.addRoundedRect(r, rippleRadius, rippleRadius);
    const QColor color = ink();
    if (FocusRing::shows(this)) p.fillPath(shape, withAlpha(color, focusOpacity));
    m_ripple->paint(p, shape, withAlpha(color, pressOpacity));

    // The row sits between the paddings, its parts centred on it.
    const QRectF row(padLeft, padTop, r.width() - padLeft - padRight, r.height() - padTop - padBottom);

    const QRectF chevron(row.right() - chevronSize, row.center().y() - chevronSize / 2.0,
                         chevronSize, chevronSize);
    p.save();
    p.translate(chevron.center());
    p.rotate(m_turns * 360.0);
    p.drawPixmap(QPointF(-chevronSize / 2.0, -chevronSize / 2.0),
                 DornellIcons::pixmap(DornellIcons::Glyph::ExpandMore, chevronSize, color,
                                      devicePixelRatioF()));
    p.restore();

    const TextStyle style = titleStyle();
    qreal right = chevron.left();
    if (badgeShown()) right -= badgeGap + m_badge->sizeHint().width();
    const qreal line = style.lineHeight();
    const QRectF title(row.left(), row.center().y() - line / 2, qMax<qreal>(0, right - row.left()), line);
    const QFont font = style.font();
    p.setFont(font);
    p.setPen(color);
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(font).elidedText(m_title.toUpper(), Qt::ElideRight, title.width()));

    if (FocusRing::shows(this)) FocusRing::paintWithin(p, r, rippleRadius, FocusRing::color(this));
}

DornellSidebarSection::DornellSidebarSection(Params params, QWidget* parent)
    : QWidget(parent),
      m_header(new DornellSidebarSectionHeader(params.title, this)),
      m_body(new QWidget(this)),
      m_items(params.children),
      m_expanded(params.initiallyExpanded),
      m_size(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_header->setExpanded(m_expanded);
    m_header->setBadgeCount(params.badgeCount);
    connect(m_header, &QAbstractButton::clicked, this, &DornellSidebarSection::toggle);

    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QWidget* child : std::as_const(m_items)) column->addWidget(child);
    m_body->setVisible(m_expanded);

    m_size->setDuration(sizeMs);
    m_size->setEasingCurve(Motion::easeInOut());
    m_size->setStartValue(0.0);
    m_size->setEndValue(1.0);
    connect(m_size, &QVariantAnimation::valueChanged, this, &DornellSidebarSection::heightChanged);
    connect(m_size, &QVariantAnimation::finished, this, &DornellSidebarSection::heightChanged);

    // Nothing to group: no header either, and no room taken in a layout.
    if (m_items.isEmpty()) QWidget::setVisible(false);
}

void DornellSidebarSection::setVisible(bool visible) {
    QWidget::setVisible(visible && !m_items.isEmpty());
}

void DornellSidebarSection::toggle() {
    m_fromHeight = bodyHeight();
    m_expanded = !m_expanded;
    m_header->setExpanded(m_expanded);
    // Collapsed, the body is an empty box whose height then shrinks; expanded,
    // the items are there at once and uncovered as the height grows.
    m_body->setVisible(m_expanded);
    m_size->stop();
    if (isVisible()) m_size->start();
    heightChanged();
    Q_EMIT expandedChanged(m_expanded);
}

int DornellSidebarSection::fullBodyHeight() const {
    QLayout* layout = m_body->layout();
    const int w = width() > 0 ? width() : layout->totalSizeHint().width();
    if (layout->hasHeightForWidth()) return layout->totalHeightForWidth(w);
    return layout->totalSizeHint().height();
}

int DornellSidebarSection::bodyHeight() const {
    const int target = m_expanded ? fullBodyHeight() : 0;
    if (m_size->state() != QAbstractAnimation::Running) return target;
    const double t = m_size->currentValue().toDouble();
    return qRound(m_fromHeight + (target - m_fromHeight) * t);
}

QSize DornellSidebarSection::sizeHint() const {
    if (m_items.isEmpty()) return QSize(0, 0);
    const QSize header = m_header->sizeHint();
    const int width = qMax(header.width(), m_body->layout()->totalSizeHint().width());
    return QSize(width, header.height() + bodyHeight());
}

void DornellSidebarSection::heightChanged() {
    updateGeometry();
    // Outside a layout nobody else resizes us.
    if (!parentWidget() || !parentWidget()->layout())
        resize(width(), sizeHint().height());
    relayout();
}

void DornellSidebarSection::relayout() {
    const int headerHeight = m_header->sizeHint().height();
    m_header->setGeometry(0, 0, width(), headerHeight);
    // The body keeps its full height; the section's own edge cuts it off.
    m_body->setGeometry(0, headerHeight, width(), fullBodyHeight());
}

void DornellSidebarSection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

bool DornellSidebarSection::event(QEvent* event) {
    // The header's or the body's size hint moved (a badge, an item shown).
    if (event->type() == QEvent::LayoutRequest) heightChanged();
    return QWidget::event(event);
}
