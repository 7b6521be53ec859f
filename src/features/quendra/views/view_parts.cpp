/*
 * Holds the drawing and layout primitives that the feature's views share: line icons, a row that
 * wraps, buttons, a divider and a helper for text colour. The labelled buttons keep label, colour
 * and callback in one base class, while the subclasses decide size, background and painting. Their
 * sizeHint and paintContent use the same paddings and must be changed together. The wrapping row
 * computes its height and its real positions with one routine, so the two cannot disagree.
 */
#include "features/quendra/views/view_parts.h"

#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <utility>

// Icons are described in fractions of a unit square and scaled to the box, so one description
// serves all sizes. The painter's state is saved and restored, and callers keep their own pen,
// brush and hints.
void paintQuendraIcon(QPainter& p, QuendraIcon icon, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(box.width(), box.height());
    // The largest square that fits, centred: a box 20 by 14 gives a side of 14 that starts 3 from
    // the left.
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    // The stroke is a tenth of the side but not thinner than 1.3, so a side of 14 gives 1.4 and a
    // side of 10 gives 1.3.
    QPen pen(color, std::max<qreal>(1.3, s / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    auto at = [&](qreal x, qreal y) { return QPointF(r.left() + x * s, r.top() + y * s); };
    switch (icon) {
    case QuendraIcon::document: {
        QPainterPath page;
        page.moveTo(at(0.22, 0.08));
        page.lineTo(at(0.60, 0.08));
        // The slanted step from (0.60, 0.08) to (0.80, 0.28) cuts off the page's top right corner.
        page.lineTo(at(0.80, 0.28));
        page.lineTo(at(0.80, 0.92));
        page.lineTo(at(0.22, 0.92));
        page.closeSubpath();
        p.drawPath(page);
        p.drawLine(at(0.36, 0.52), at(0.66, 0.52));
        p.drawLine(at(0.36, 0.70), at(0.66, 0.70));
        break;
    }
    case QuendraIcon::useInDocument:
        // Five strokes that end where they began, forming a closed slanted outline with its tip at
        // the bottom left.
        p.drawLine(at(0.18, 0.82), at(0.28, 0.58));
        p.drawLine(at(0.28, 0.58), at(0.68, 0.18));
        p.drawLine(at(0.68, 0.18), at(0.82, 0.32));
        p.drawLine(at(0.82, 0.32), at(0.42, 0.72));
        p.drawLine(at(0.42, 0.72), at(0.18, 0.82));
        break;
    case QuendraIcon::download:
        p.drawLine(at(0.5, 0.12), at(0.5, 0.64));
        p.drawLine(at(0.30, 0.46), at(0.5, 0.66));
        p.drawLine(at(0.70, 0.46), at(0.5, 0.66));
        p.drawLine(at(0.18, 0.86), at(0.82, 0.86));
        break;
    case QuendraIcon::check:
        p.drawLine(at(0.18, 0.52), at(0.40, 0.74));
        p.drawLine(at(0.40, 0.74), at(0.84, 0.28));
        break;
    case QuendraIcon::close:
        p.drawLine(at(0.25, 0.25), at(0.75, 0.75));
        p.drawLine(at(0.25, 0.75), at(0.75, 0.25));
        break;
    case QuendraIcon::plus:
        p.drawLine(at(0.5, 0.2), at(0.5, 0.8));
        p.drawLine(at(0.2, 0.5), at(0.8, 0.5));
        break;
    case QuendraIcon::info:
        p.drawEllipse(QRectF(at(0.1, 0.1), at(0.9, 0.9)));
        p.drawLine(at(0.5, 0.46), at(0.5, 0.72));
        // A point takes the shape of the pen's round cap, which makes it a dot as wide as the
        // stroke.
        p.drawPoint(at(0.5, 0.31));
        break;
    case QuendraIcon::clock:
        p.drawEllipse(QRectF(at(0.12, 0.12), at(0.88, 0.88)));
        p.drawLine(at(0.5, 0.5), at(0.5, 0.28));
        p.drawLine(at(0.5, 0.5), at(0.66, 0.60));
        break;
    case QuendraIcon::chat: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(at(0.12, 0.16), at(0.88, 0.70)), s * 0.12, s * 0.12);
        p.drawPath(bubble);
        // The tail starts and ends on the bubble's bottom edge at 0.70, so it joins the outline
        // without a gap.
        p.drawLine(at(0.30, 0.70), at(0.26, 0.88));
        p.drawLine(at(0.26, 0.88), at(0.48, 0.70));
        break;
    }
    case QuendraIcon::hourglass:
        p.drawLine(at(0.26, 0.12), at(0.74, 0.12));
        p.drawLine(at(0.26, 0.88), at(0.74, 0.88));
        // The two diagonals cross in the centre and give the glass its waist.
        p.drawLine(at(0.30, 0.12), at(0.70, 0.88));
        p.drawLine(at(0.70, 0.12), at(0.30, 0.88));
        break;
    case QuendraIcon::trash:
        p.drawLine(at(0.18, 0.24), at(0.82, 0.24));
        p.drawLine(at(0.40, 0.24), at(0.42, 0.12));
        p.drawLine(at(0.42, 0.12), at(0.58, 0.12));
        p.drawLine(at(0.58, 0.12), at(0.60, 0.24));
        p.drawLine(at(0.26, 0.24), at(0.32, 0.88));
        p.drawLine(at(0.32, 0.88), at(0.68, 0.88));
        p.drawLine(at(0.68, 0.88), at(0.74, 0.24));
        break;
    case QuendraIcon::arrow:
        p.drawLine(at(0.16, 0.5), at(0.84, 0.5));
        p.drawLine(at(0.58, 0.24), at(0.84, 0.5));
        p.drawLine(at(0.58, 0.76), at(0.84, 0.5));
        break;
    }
    p.restore();
}

// ---- wrap row ----

QuendraWrapRow::QuendraWrapRow(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), m_hSpacing(hSpacing), m_vSpacing(vSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// A QLayout subclass has to delete its own items. Deleting an item leaves its widget alive, as
// that belongs to the parent widget.
QuendraWrapRow::~QuendraWrapRow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void QuendraWrapRow::addItem(QLayoutItem* item) { m_items.append(item); }

// Gives the item up to the caller, who must delete it. An index out of range returns null, which
// is also what ends the loop in the destructor.
QLayoutItem* QuendraWrapRow::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) return nullptr;
    return m_items.takeAt(index);
}

// Puts one widget in the place of another without moving its neighbours. The old widget leaves the
// layout but is neither hidden nor deleted here; that is left to the caller. If it is not in the
// row, the new one is added at the end.
void QuendraWrapRow::replaceInPlace(QWidget* from, QWidget* to) {
    for (QLayoutItem*& item : m_items) {
        if (item->widget() != from) continue;
        addChildWidget(to);
        // The slot receives the new item before the old one is deleted, so the list does not hold
        // a dangling pointer in between.
        delete std::exchange(item, new QWidgetItem(to));
        invalidate();
        return;
    }
    addWidget(to);
}

// A trial run of place: it measures the wrapped rows but moves nothing.
int QuendraWrapRow::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

// The preferred size is all items on one line: widths 40 and 60 with a spacing of 8 give 108, and
// the height is that of the tallest item. Empty items, such as hidden widgets, add neither width
// nor spacing.
QSize QuendraWrapRow::sizeHint() const {
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        width += (width > 0 ? m_hSpacing : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    return {width, height};
}

// Since the row can wrap down to one item a line, it needs no more width than its widest item's
// minimum.
QSize QuendraWrapRow::minimumSize() const {
    QSize size;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    return size;
}

void QuendraWrapRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

// Fills lines from left to right and returns the total height. Take a width of 100, spacings of 8
// and 6 and items 40, 50 and 30 wide, all 20 high: the second ends at 98 and stays, the third
// would end at 136 and moves to y = 26, so the result is 46. With no items to place the height is
// 0.
int QuendraWrapRow::place(const QRect& rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // The first item of a line is not wrapped even when it is too wide, since it would fit no
        // better on the next one. QRect::right() is the last pixel inside, so adding 1 gives the
        // true edge.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + m_vSpacing;
            lineHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_hSpacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y();
}

// ---- buttons ----

namespace {

QFont labelFont(int size, int weight) { return Fonts::font({}, size, weight); }

}  // namespace

QuendraLabelledButton::QuendraLabelledButton(QString rotulo, QColor color, std::function<void()> aoTocar,
                                             QWidget* parent)
    : PressableWidget(parent), m_rotulo(std::move(rotulo)), m_color(color) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_rotulo);
    // Connected once; the lambda reads m_aoTocar on each click, so setOnPress can swap the
    // callback freely.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_aoTocar) m_aoTocar();
    });
    setOnPress(std::move(aoTocar));
}

void QuendraLabelledButton::setLabel(const QString& rotulo) {
    if (rotulo == m_rotulo) return;
    m_rotulo = rotulo;
    setAccessibleName(rotulo);
    // The subclasses compute their width from the label, so the layout has to ask for the size
    // again.
    updateGeometry();
    update();
}

void QuendraLabelledButton::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    update();
}

// The callback also decides whether the button is enabled: passing an empty function disables it,
// and passing a real one enables it again.
void QuendraLabelledButton::setOnPress(std::function<void()> aoTocar) {
    m_aoTocar = std::move(aoTocar);
    setEnabled(bool(m_aoTocar));
}

QuendraSubtleButton::QuendraSubtleButton(QuendraIcon icone, QString rotulo, std::optional<QString> dica,
                                           QColor color, std::function<void()> aoTocar, QWidget* parent)
    : QuendraLabelledButton(std::move(rotulo), color, std::move(aoTocar), parent), m_icone(icone) {
    setFont(labelFont(12, 500));
    setHint(dica);
}

void QuendraSubtleButton::setHint(const std::optional<QString>& dica) {
    const QString tip = dica ? PlainText::toolTip(*dica) : QString();
    // No hint clears the tooltip, and an unchanged one is not set again.
    if (toolTip() != tip) setToolTip(tip);
}

QSize QuendraSubtleButton::sizeHint() const {
    const QFontMetricsF fm(font());
    // Left padding, icon, gap, text and right padding. A label 50.3 wide adds up to 86.3 and
    // rounds up to 87.
    return {int(std::ceil(8 + 14 + 6 + fm.horizontalAdvance(rotulo()) + 8)), 28};
}

QColor QuendraSubtleButton::targetBackground() const {
    return isEnabled() && (isHovered() || isPressed()) ? withAlpha(color(), 0.10) : QColor(Qt::transparent);
}

void QuendraSubtleButton::paintContent(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(currentBackground());
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    const QColor ink = isEnabled() ? color() : withAlpha(color(), 0.5);
    paintQuendraIcon(p, m_icone, QRectF(8, (height() - 14) / 2.0, 14, 14), ink);
    p.setPen(ink);
    p.setFont(font());
    // The text starts at 28, which is the padding of 8, the icon of 14 and the gap of 6 that
    // sizeHint counts.
    p.drawText(QRectF(28, 0, width() - 28, height()), Qt::AlignLeft | Qt::AlignVCenter, rotulo());
}

PressableWidget::RingShape QuendraSubtleButton::focusRingShape() const {
    return {QRectF(rect()), 8, FocusRing::color(this), true};
}

QuendraTextButton::QuendraTextButton(Kind kind, QString rotulo, QColor color, std::function<void()> aoTocar,
                                     QWidget* parent, int fontSize)
    : QuendraLabelledButton(std::move(rotulo), color, std::move(aoTocar), parent), m_kind(kind),
      m_fontSize(fontSize) {
    setFont(labelFont(fontSize, 600));
}

QSize QuendraTextButton::sizeHint() const {
    const QFontMetricsF fm(font());
    const int pad = m_kind == Kind::text ? 10 : 16;
    // The padding applies to both sides, and the height follows the font size: size 13 gives a
    // button 33 high.
    return {int(std::ceil(fm.horizontalAdvance(rotulo()))) + 2 * pad, m_fontSize + 20};
}

QColor QuendraTextButton::targetBackground() const {
    // A factor of 112 divides the colour's brightness by 1.12, a slight darkening. The other kinds
    // have no fill at rest, so they show a faint tint instead.
    if (m_kind == Kind::filled) return isHovered() || isPressed() ? color().darker(112) : color();
    return isHovered() || isPressed() ? withAlpha(color(), 0.10) : QColor(Qt::transparent);
}

void QuendraTextButton::paintContent(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor fill = currentBackground();
    if (!isEnabled()) fill = withAlpha(fill, 0.5);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    if (m_kind == Kind::outlined) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(withAlpha(color(), isEnabled() ? 0.55 : 0.3), 1));
        // Drawn half a pixel inside the bounds so that the one pixel line is not cut off at the
        // edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    QColor ink = m_kind == Kind::filled ? QColor(Qt::white) : color();
    if (!isEnabled()) ink = withAlpha(ink, 0.6);
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRectF(rect()), Qt::AlignCenter, rotulo());
}

PressableWidget::RingShape QuendraTextButton::focusRingShape() const {
    // Inside its own bounds: a ring outside them would be clipped away.
    return {QRectF(rect()), 10, FocusRing::color(this), true};
}

// ---- close button ----

QuendraCloseButton::QuendraCloseButton(QWidget* parent) : PressableWidget(parent) {
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void QuendraCloseButton::setColor(const QColor& color) {
    m_color = color;
    update();
}

QColor QuendraCloseButton::targetBackground() const {
    return isHovered() || isPressed() ? withAlpha(m_color, 0.10) : QColor(Qt::transparent);
}

void QuendraCloseButton::paintContent(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(currentBackground());
    p.drawEllipse(rect());
    p.setPen(QPen(isEnabled() ? m_color : withAlpha(m_color, 0.35), 1.8, Qt::SolidLine, Qt::RoundCap));
    // With the fixed size of 32 the centre is (16, 16), so the cross runs from 11 to 21 in both
    // directions.
    const QPointF c = QRectF(rect()).center();
    const qreal r = 5;
    p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
    p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
}

PressableWidget::RingShape QuendraCloseButton::focusRingShape() const {
    // A radius of 16 is half the fixed size, which makes the ring a circle around the round
    // background; change the two together.
    return {QRectF(rect()), 16, FocusRing::color(this), true};
}

// ---- divider ----

QuendraDivider::QuendraDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

void QuendraDivider::setColor(const QColor& color) {
    m_color = color;
    update();
}

void QuendraDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_color);
}

// Works on a copy of the widget's palette, so its other colours survive. Both roles are set
// because labels draw with WindowText while text fields draw with Text.
void setTextColor(QWidget* widget, const QColor& color) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    widget->setPalette(pal);
}
