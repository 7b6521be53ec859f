/*
 * Replaces the painting of a QComboBox while leaving its items, selection and popup handling to
 * Qt. The size hints and paintEvent() build on the same padding and chevron widths, so a change to
 * the layout in one has to be matched in the others. Theme colours are read at each paint and each
 * opening and are not stored. The ground and the hover flag are the only state added here, and
 * setting either asks for a repaint.
 */
#include "design_system/atoms/drop_down.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>

#include "design_system/atoms/chat_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"

namespace {

constexpr int padX = 12;
constexpr int chevron = 20;

}  // namespace

DropDown::DropDown(QWidget* parent) : QComboBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setFont(Fonts::font({}, 14));
    setMinimumHeight(fieldHeight);
    setAttribute(Qt::WA_Hover);
}

void DropDown::setGround(const QColor& ground) {
    m_ground = ground;
    update();
}

QSize DropDown::sizeHint() const {
    // Wide enough for the longest option as this widget draws it: the
    // style's own measure counts its arrow box, not this chevron.
    const QFontMetrics metrics(font());
    int widest = metrics.horizontalAdvance(placeholderText());
    for (int i = 0; i < count(); ++i) widest = qMax(widest, metrics.horizontalAdvance(itemText(i)));
    // With a widest text of 100 this is 150. paintEvent() takes 12 off the left and 36 off the
    // right, which leaves 102, so the text is not cut.
    return {padX + widest + 4 + chevron + padX + 2, qMax(fieldHeight, QComboBox::sizeHint().height())};
}

// This comes to 84 wide, which leaves 36 for the text; longer options are elided.
QSize DropDown::minimumSizeHint() const { return {padX * 2 + chevron + 40, fieldHeight}; }

void DropDown::showPopup() {
    // Styled when it opens, so the list follows a theme changed since.
    const auto& c = DornellDesignSystemX::of(this).colors();
    view()->setStyleSheet(QStringLiteral("QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
                                         " selection-background-color: %4; selection-color: %5; outline: "
                                         "none; }")
                              .arg(css(c.surfaceContainerHigh), css(c.onSurface), css(withAlpha(c.outline, 0.35)),
                                   css(c.primaryContainer), css(c.onPrimaryContainer)));
    view()->setFont(font());
    QComboBox::showPopup();
}

void DropDown::paintEvent(QPaintEvent*) {
    const auto& c = DornellDesignSystemX::of(this).colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.38);
    // Half a pixel in, the 1-pixel border is centred on pixel centres, so its straight edges are
    // sharp and stay inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(m_hovered && isEnabled() ? withAlpha(c.outline, 0.7) : withAlpha(c.outline, 0.35), 1));
    p.setBrush(m_ground.isValid() ? m_ground : c.surfaceContainerHighest);
    p.drawRoundedRect(box, radius, radius);

    // The index is -1 while nothing is chosen; the placeholder then stands in, in the dimmer
    // colour.
    const bool chosen = currentIndex() >= 0;
    const QString text = chosen ? currentText() : placeholderText();
    const QRect textBox = rect().adjusted(padX, 0, -(padX + chevron + 4), 0);
    p.setFont(font());
    p.setPen(chosen ? c.onSurface : c.onSurfaceVariant);
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text, Qt::ElideRight, textBox.width()));

    const QRectF mark(width() - padX - chevron, (height() - chevron) / 2.0, chevron, chevron);
    ChatIcons::paint(p, ChatIcons::Glyph::ExpandMore, mark, chevron, c.onSurfaceVariant);

    // Back to full opacity, so the dimming covers the box, text and chevron only.
    p.setOpacity(1);
    if (FocusRing::shows(this)) FocusRing::paintWithin(p, rect(), radius, FocusRing::color(this));
}

void DropDown::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            showPopup();
            // Accepted so that the key does not travel on to a parent, where Return could press a
            // dialog's default button.
            event->accept();
            return;
        default:
            QComboBox::keyPressEvent(event);
    }
}

void DropDown::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QComboBox::enterEvent(event);
}

void DropDown::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QComboBox::leaveEvent(event);
}
