/*
 * Sizes and paints a button from one Look value: icon, text, colours, padding and corner radius.
 * sizeHint, iconBox and paintContent each add up the same row of icon, gap and text, so a change
 * to that row has to be made in all three. The busy state is laid over this: the button is
 * disabled, the icon or text is left unpainted, and a child spinner is centred where iconBox says.
 * placeSpinner has to run again whenever the look or the size changes.
 */
#include "design_system/molecules/chat_button.h"

#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {
constexpr double kHoverOpacity = 0.08;
constexpr double kPressOpacity = 0.14;
constexpr double kDisabledOpacity = 0.38;
// Counted only when the button has both an icon and text.
constexpr int kIconGap = 8;
}  // namespace

ChatButton::ChatButton(QWidget* parent) : PressableWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ChatButton::ChatButton(const QString& text, const Look& look, QWidget* parent) : ChatButton(parent) {
    setText(text);
    setLook(look);
}

ChatButton* ChatButton::headerIcon(QWidget* parent, ChatIcons::Glyph glyph, const QColor& ink, const QString& tip,
                                   const char* objectName) {
    // With no text and padX left at 0, sizeHint makes this a square of the Look's default height,
    // 40 by 40.
    auto* button = new ChatButton(parent);
    button->setObjectName(QLatin1String(objectName));
    Look look;
    look.icon = glyph;
    look.ink = ink;
    look.iconSize = 22;
    button->setLook(look);
    button->setTip(tip);
    return button;
}

ChatButton* ChatButton::removeAttachment(QWidget* parent, const QColor& ink, const QString& tip,
                                         const char* objectName) {
    auto* button = new ChatButton(parent);
    button->setObjectName(QLatin1String(objectName));
    Look look;
    look.icon = ChatIcons::Glyph::Close;
    look.ink = ink;
    look.height = 28;
    look.iconSize = 16;
    button->setLook(look);
    button->setTip(tip);
    return button;
}

void ChatButton::setLook(const Look& look) {
    m_look = look;
    // The new look can change the size hint, and it can also move the icon box without any resize,
    // so the spinner is placed here as well as in resizeEvent.
    updateGeometry();
    placeSpinner();
    update();
}

void ChatButton::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    setEnabled(!busy);
    if (busy && !m_spinner) {
        // Made at the first busy state and kept for later ones, owned by the button. It is 2
        // pixels smaller than the icon but at least 12: an icon of 20 gives 18, one of 13 gives
        // 12.
        m_spinner = new SmallSpinner(qMax(12, m_look.iconSize - 2), m_look.ink, this);
        m_spinner->setObjectName(QStringLiteral("busySpinner"));
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    placeSpinner();
    if (m_spinner) m_spinner->setVisible(busy);
    update();
}

void ChatButton::resizeEvent(QResizeEvent* event) {
    PressableWidget::resizeEvent(event);
    placeSpinner();
}

// The icon and text are centred as one row. In a button 100 wide, an icon of 20 and a text of 60
// make 20 + 8 + 60 = 88, so the icon starts at 50 - 44 = 6. paintContent works out the same start
// for the icon it draws.
QRectF ChatButton::iconBox() const {
    const QRectF s = shape();
    const qreal textWidth = text().isEmpty() ? 0 : QFontMetricsF(textFont()).horizontalAdvance(text());
    if (!m_look.icon) return QRectF(s.center().x() - m_look.iconSize / 2.0, s.top(), m_look.iconSize, s.height());
    const qreal content = m_look.iconSize + (text().isEmpty() ? 0 : kIconGap + textWidth);
    return QRectF(s.center().x() - content / 2, s.top(), m_look.iconSize, s.height());
}

void ChatButton::placeSpinner() {
    if (!m_spinner) return;
    const QRectF box = iconBox();
    const QSize side = m_spinner->size();
    m_spinner->move(qRound(box.center().x() - side.width() / 2.0), qRound(box.center().y() - side.height() / 2.0));
}

void ChatButton::setTip(const QString& tip) {
    m_tip = tip;
    setToolTip(PlainText::toolTip(tip));
    // An icon alone says nothing to a screen reader, so the tip becomes the name; a button with
    // text is not renamed.
    if (text().isEmpty()) setAccessibleName(tip);
}

QFont ChatButton::textFont() const { return Fonts::font(Fonts::inter, m_look.textSize, m_look.textWeight); }

QSize ChatButton::sizeHint() const {
    if (text().isEmpty() && m_look.padX == 0) return QSize(m_look.height, m_look.height);
    // With padX 16, an icon of 20 and a text 50.2 wide: 32 + 20 + 8 + 50.2 = 110.2, rounded up to
    // 111 so that the text is not cut.
    qreal w = 2 * m_look.padX;
    if (m_look.icon) w += m_look.iconSize;
    if (!text().isEmpty()) {
        if (m_look.icon) w += kIconGap;
        w += QFontMetricsF(textFont()).horizontalAdvance(text());
    }
    return QSize(qCeil(w), m_look.height);
}

QRectF ChatButton::shape() const {
    // A ring of FocusRing::reach must fit inside the widget's neighbours'
    // spacing, so the shape fills the widget.
    return QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
}

ChatButton::RingShape ChatButton::focusRingShape() const {
    // The radius is held to half the shorter side, so 999 on a 40 by 40 button becomes 20, a
    // circle.
    const QRectF s(rect());
    return {s, qMin(m_look.radius, qMin(s.width(), s.height()) / 2), m_look.ring.isValid() ? m_look.ring : FocusRing::color(this), true};
}

void ChatButton::paintContent(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF s = shape();
    const qreal r = qMin(m_look.radius, qMin(s.width(), s.height()) / 2);
    // A busy button keeps its colours: it is working, not unavailable.
    const bool enabled = isEnabled() || m_busy;
    QPainterPath path;
    path.addRoundedRect(s, r, r);
    if (m_look.fill.alpha() > 0) p.fillPath(path, enabled ? m_look.fill : withAlpha(m_look.fill, kDisabledOpacity));
    // A press outranks hover. A busy button counts as enabled here, so it can still show either
    // wash.
    if (enabled && (isHovered() || isDown()))
        p.fillPath(path, withAlpha(m_look.ink, isDown() ? kPressOpacity : kHoverOpacity));
    if (m_look.outline.alpha() > 0) {
        p.setPen(QPen(m_look.outline, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    const QColor ink = enabled ? m_look.ink : withAlpha(m_look.ink, kDisabledOpacity);
    const QFont font = textFont();
    const qreal textWidth = text().isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(text());
    qreal content = textWidth;
    if (m_look.icon) content += m_look.iconSize + (text().isEmpty() ? 0 : kIconGap);
    qreal x = s.center().x() - content / 2;
    if (m_look.icon) {
        // While busy the spinner stands where the icon goes.
        if (!m_busy)
            ChatIcons::paint(p, *m_look.icon, QRectF(x, s.top(), m_look.iconSize, s.height()), m_look.iconSize, ink);
        x += m_look.iconSize + kIconGap;
    } else if (m_busy) {
        // Fill and outline are already painted by now, and text() is untouched, so the size hint
        // stays the same.
        return;  // the spinner takes the text's place
    }
    if (!text().isEmpty()) {
        p.setFont(font);
        p.setPen(ink);
        // The extra pixel is slack, so that rounding does not clip the last glyph.
        p.drawText(QRectF(x, s.top(), textWidth + 1, s.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}
