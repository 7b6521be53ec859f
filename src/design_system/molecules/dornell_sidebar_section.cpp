/*
 * Builds a collapsible sidebar group: a clickable header with title, badge and turning chevron,
 * over a body that holds the items in a column. A click on the header runs toggle, which flips the
 * state, passes it to the header and starts a height animation. Each step of that animation goes
 * through heightChanged, which announces a new size hint and lays out header and body by hand, as
 * the section has no layout of its own. bodyHeight is the single source of the current height,
 * whether moving or at rest.
 */
#include "design_system/molecules/dornell_sidebar_section.h"

#include "design_system/theme/theme.h"
#include "design_system/atoms/dornell_count_badge.h"
#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/molecules/sidebar_accessibility.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/motion.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>

namespace {
// Shared by sizeHint and paintContent, so the title is measured with the letter spacing it is
// painted with.
TextStyle titleStyle(const SidebarSectionStyle& s) {
    TextStyle style = DornellDesignSystemX::of(nullptr).text().labelMedium;
    style.letterSpacing = s.titleLetterSpacing;
    return style;
}
}  // namespace

DornellSidebarSectionHeader::DornellSidebarSectionHeader(const QString& title, QWidget* parent,
                                                         const SidebarSectionStyle& style)
    : PressableWidget(parent),
      m_style(style),
      m_title(title),
      m_badge(new DornellCountBadge(0, this)),
      m_turn(new QVariantAnimation(this)) {
    SidebarAccessibility::install();
    setObjectName(QStringLiteral("sectionHeader"));
    enableRipple();
    // The header takes the clicks that land on its badge.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->hide();

    m_turn->setDuration(Motion::scaled(m_style.turnMs));  // no named curve: linear
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_turns = v.toDouble();
        update();
    });
    refresh();
}

void DornellSidebarSectionHeader::setExpanded(bool expanded) {
    if (expanded == m_expanded) return;
    m_expanded = expanded;
    m_turn->stop();
    // Starts from the angle shown now, so a change in mid-turn goes back from there without a
    // jump. With collapsedTurns at 0.25 and the chevron at 0.1, expanding turns it from 0.1 to 0.
    m_turn->setStartValue(m_turns);
    m_turn->setEndValue(expanded ? 0.0 : m_style.collapsedTurns);
    if (isVisible()) {
        m_turn->start();
    } else {
        // A hidden header takes the final angle at once, as when the section's constructor sets
        // the first state.
        m_turns = expanded ? 0.0 : m_style.collapsedTurns;
    }
    refresh();
}

void DornellSidebarSectionHeader::setBadgeCount(int count) {
    if (count == m_badgeCount) return;
    m_badgeCount = count;
    refresh();
}

// Brings the badge, accessible name, geometry and painting in line with the current state. The
// count is set before the badge is measured, since its size hint can depend on it.
void DornellSidebarSectionHeader::refresh() {
    m_badge->setCount(m_badgeCount);
    m_badge->setVisible(badgeShown());
    // The name tells what a press will do, not the present state: an expanded section offers
    // "recolher".
    setAccessibleName(m_title + QStringLiteral(", ") +
                      (m_expanded ? QStringLiteral("recolher") : QStringLiteral("expandir")));
    const SidebarSectionStyle& s = m_style;
    const QSize size = m_badge->sizeHint();
    // Just left of the chevron: in a header 240 wide with padRight 12, a chevron of 20, a gap of 8
    // and a badge 18 wide, it starts at 240 - 12 - 20 - 8 - 18 = 182. paintContent ends the title
    // at the same place, less one more badgeGap only where it reserves it.
    m_badge->setGeometry(width() - s.padRight - s.chevronSize - s.badgeGap - size.width(),
                         s.padTop + (height() - s.padTop - s.padBottom - size.height()) / 2,
                         size.width(), size.height());
    updateGeometry();
    update();
}

QColor DornellSidebarSectionHeader::ink() const {
    const auto ds = DornellDesignSystemX::of(this);
    if (!isEnabled()) return withAlpha(ds.colors().onSurface, m_style.disabledContent);
    return isHovered() ? ds.colors().primary : ds.colors().onSurfaceVariant;
}

QSize DornellSidebarSectionHeader::sizeHint() const {
    const SidebarSectionStyle& s = m_style;
    const TextStyle style = titleStyle(s);
    const QFontMetricsF metrics(style.font());
    int row = qMax(qCeil(style.lineHeight()), s.chevronSize);
    // Measured in upper case because that is how the title is painted.
    int width = s.padLeft + qCeil(metrics.horizontalAdvance(m_title.toUpper())) + s.chevronSize + s.padRight;
    if (badgeShown()) {
        row = qMax(row, m_badge->sizeHint().height());
        width += m_badge->sizeHint().width() + s.badgeGap;
    }
    return QSize(width, s.padTop + row + s.padBottom);
}

QSize DornellSidebarSectionHeader::minimumSizeHint() const {
    const SidebarSectionStyle& s = m_style;
    QSize size = sizeHint();
    // The title is left out of the minimum width, as it can be elided; the height stays that of
    // sizeHint.
    size.setWidth(s.padLeft + s.chevronSize + s.padRight +
                  (badgeShown() ? m_badge->sizeHint().width() + s.badgeGap : 0));
    return size;
}

void DornellSidebarSectionHeader::resizeEvent(QResizeEvent* event) {
    PressableWidget::resizeEvent(event);
    refresh();
}

PressableWidget::RingShape DornellSidebarSectionHeader::focusRingShape() const {
    return {.shape = rect(), .radius = qreal(m_style.cornerRadius), .color = FocusRing::color(this), .within = true};
}

void DornellSidebarSectionHeader::paintContent(QPainter& p) {
    const SidebarSectionStyle& s = m_style;
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    const QRectF r = rect();
    QPainterPath shape;
    shape.addRoundedRect(r, s.cornerRadius, s.cornerRadius);
    const QColor color = ink();
    paintPressFeedback(p, shape, color, s.feedback);

    // The row sits between the paddings, its parts centred on it.
    const QRectF row(s.padLeft, s.padTop, r.width() - s.padLeft - s.padRight, r.height() - s.padTop - s.padBottom);

    const QRectF chevron(row.right() - s.chevronSize, row.center().y() - s.chevronSize / 2.0, s.chevronSize,
                         s.chevronSize);
    // The origin moves to the chevron's centre so that it turns in place; 0.25 turns is 90 degrees
    // clockwise. The painter is restored before the title, which would otherwise turn too.
    p.save();
    p.translate(chevron.center());
    p.rotate(m_turns * 360.0);
    p.drawPixmap(QPointF(-s.chevronSize / 2.0, -s.chevronSize / 2.0),
                 DornellIcons::pixmap(DornellIcons::Glyph::ExpandMore, s.chevronSize, color, devicePixelRatioF()));
    p.restore();

    const TextStyle style = titleStyle(s);
    qreal right = chevron.left();
    if (badgeShown()) right -= s.badgeGap + m_badge->sizeHint().width();
    const qreal line = style.lineHeight();
    // The width stops at 0 when the badge and chevron leave no room.
    const QRectF title(row.left(), row.center().y() - line / 2, qMax<qreal>(0, right - row.left()), line);
    const QFont font = style.font();
    p.setFont(font);
    p.setPen(color);
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(font).elidedText(m_title.toUpper(), Qt::ElideRight, title.width()));
}

DornellSidebarSection::DornellSidebarSection(Params params, QWidget* parent)
    : QWidget(parent),
      m_header(new DornellSidebarSectionHeader(params.title, this, params.style)),
      m_body(new QWidget(this)),
      m_items(params.children),
      m_expanded(params.initiallyExpanded),
      m_size(new QVariantAnimation(this)) {
    // The fixed vertical policy makes a parent layout follow sizeHint exactly, and that is how the
    // animated height reaches the screen.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_header->setExpanded(m_expanded);
    m_header->setBadgeCount(params.badgeCount);
    connect(m_header, &QAbstractButton::clicked, this, &DornellSidebarSection::toggle);
    const int sizeMs = params.style.sizeMs;

    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Adding a child to the layout makes the body its parent, so the items are hidden, shown and
    // deleted with it.
    for (QWidget* child : std::as_const(m_items)) column->addWidget(child);
    m_body->setVisible(m_expanded);

    m_size->setDuration(Motion::scaled(sizeMs));
    m_size->setEasingCurve(Motion::easeInOut());
    // The animation carries only progress from 0 to 1. bodyHeight works out the real heights at
    // each step, so the target may change during a run.
    m_size->setStartValue(0.0);
    m_size->setEndValue(1.0);
    connect(m_size, &QVariantAnimation::valueChanged, this, &DornellSidebarSection::heightChanged);
    // Asked once more at the end, when the animation no longer counts as running and bodyHeight
    // gives the plain target.
    connect(m_size, &QVariantAnimation::finished, this, &DornellSidebarSection::heightChanged);

    // Nothing to group: no header either, and no room taken in a layout.
    if (m_items.isEmpty()) QWidget::setVisible(false);
}

// A section without items stays hidden even when it is told to show.
void DornellSidebarSection::setVisible(bool visible) {
    QWidget::setVisible(visible && !m_items.isEmpty());
}

void DornellSidebarSection::toggle() {
    // Must be read before the state flips and the animation stops, because bodyHeight depends on
    // both. A toggle in mid-run then starts from the height on screen.
    m_fromHeight = bodyHeight();
    m_expanded = !m_expanded;
    m_header->setExpanded(m_expanded);
    // Collapsed, the body is an empty box whose height then shrinks; expanded,
    // the items are there at once and uncovered as the height grows.
    m_body->setVisible(m_expanded);
    // Progress begins again at 0. A hidden section does not animate, so heightChanged finds the
    // final height at once.
    m_size->stop();
    if (isVisible()) m_size->start();
    heightChanged();
    // Sent as the change begins, not when the animation ends.
    Q_EMIT expandedChanged(m_expanded);
}

int DornellSidebarSection::fullBodyHeight() const {
    QLayout* layout = m_body->layout();
    // Before the first layout the width can be 0, which would give wrapping items a meaningless
    // height, so the layout's own hint width stands in.
    const int w = width() > 0 ? width() : layout->totalSizeHint().width();
    if (layout->hasHeightForWidth()) return layout->totalHeightForWidth(w);
    return layout->totalSizeHint().height();
}

int DornellSidebarSection::bodyHeight() const {
    const int target = m_expanded ? fullBodyHeight() : 0;
    if (m_size->state() != QAbstractAnimation::Running) return target;
    const double t = m_size->currentValue().toDouble();
    // Collapsing from 200 with progress at 0.25 gives 150. Toggled there, it starts from 150
    // towards 200, and at 0.5 stands at 175.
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
    // Needed even when the section keeps its size, since no resizeEvent comes then while the
    // header's or the body's height may have changed.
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

// With no layout on the section, Qt delivers a visible child's updateGeometry here as a
// LayoutRequest; without this the section would keep its old height.
bool DornellSidebarSection::event(QEvent* event) {
    // The header's or the body's size hint moved (a badge, an item shown).
    if (event->type() == QEvent::LayoutRequest) heightChanged();
    return QWidget::event(event);
}
