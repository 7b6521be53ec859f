/*
 * Supplies the shared look of a group of views: icons, text and card painting, a button, a framed
 * field and two kinds of answer editor. Icons go from an enum value through pathOf to a pixmap
 * that paintIcon centres in a box. EfButton derives both its size and its painting from one Look,
 * so sizeHint and paintContent must count the same widths. EfFieldFrame paints the border and
 * focus state for an editor that it holds, while newAnswerBox and newAnswerLine create editors
 * without a frame of their own.
 */
#include "features/suggestions/views/ef_parts.h"

#include "design_system/atoms/chat_icons.h"
#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/pressable_styles.h"
#include "design_system/tokens/typography.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace ef_look {

// Returns SVG path data for DornellIcons::pathPixmap. The switch has no default, which lets a
// compiler warn when an enum value is added without a case. The empty result after it covers a
// number cast to Icon that matches no case.
QString pathOf(Icon icon) {
    switch (icon) {
    case Icon::Lightbulb:
        return QStringLiteral("M9 21c0 .55.45 1 1 1h4c.55 0 1-.45 1-1v-1H9v1zm3-19C8.14 2 5 5.14 5 9c0 2.38 1.19 "
                              "4.47 3 5.74V17c0 .55.45 1 1 1h6c.55 0 1-.45 1-1v-2.26c1.81-1.27 3-3.36 3-5.74 "
                              "0-3.86-3.14-7-7-7z");
    case Icon::Checklist:
        return QStringLiteral("M22 7h-9v2h9V7zm0 8h-9v2h9v-2zM5.54 11L2 7.46l1.41-1.41 2.12 2.12 4.24-4.24 1.41 "
                              "1.41L5.54 11zm0 8L2 15.46l1.41-1.41 2.12 2.12 4.24-4.24 1.41 1.41L5.54 19z");
    case Icon::Sparkle:
        return QStringLiteral("M19 9l1.25-2.75L23 5l-2.75-1.25L19 1l-1.25 2.75L15 5l2.75 1.25L19 9zm-7.5.5L9 4 "
                              "6.5 9.5 1 12l5.5 2.5L9 20l2.5-5.5L17 12l-5.5-2.5zM19 15l-1.25 2.75L15 19l2.75 "
                              "1.25L19 23l1.25-2.75L23 19l-2.75-1.25L19 15z");
    case Icon::Robot:
        return QStringLiteral("M20 9V7c0-1.1-.9-2-2-2h-3c0-1.66-1.34-3-3-3S9 3.34 9 5H6c-1.1 0-2 .9-2 2v2c-1.66 "
                              "0-3 1.34-3 3s1.34 3 3 3v4c0 1.1.9 2 2 2h12c1.1 0 2-.9 2-2v-4c1.66 0 3-1.34 "
                              "3-3s-1.34-3-3-3zM7.5 11.5c0-.83.67-1.5 1.5-1.5s1.5.67 1.5 1.5S9.83 13 9 13s-1.5-.67"
                              "-1.5-1.5zM16 17H8v-2h8v2zm-1-4c-.83 0-1.5-.67-1.5-1.5S14.17 10 15 10s1.5.67 1.5 "
                              "1.5S15.83 13 15 13z");
    case Icon::Ruler:
        return QStringLiteral("M21 6H3c-1.1 0-2 .9-2 2v8c0 1.1.9 2 2 2h18c1.1 0 2-.9 2-2V8c0-1.1-.9-2-2-2zm0 "
                              "10H3V8h2v4h2V8h2v4h2V8h2v4h2V8h2v4h2V8h2v8z");
    case Icon::Clock:
        return QStringLiteral("M11.99 2C6.47 2 2 6.48 2 12s4.47 10 9.99 10C17.52 22 22 17.52 22 12S17.52 2 11.99 "
                              "2zM12 20c-4.42 0-8-3.58-8-8s3.58-8 8-8 8 3.58 8 8-3.58 8-8 8zm.5-13H11v6l5.25 "
                              "3.15.75-1.23-4.5-2.67z");
    case Icon::Money:
        return QStringLiteral("M11.8 10.9c-2.27-.59-3-1.2-3-2.15 0-1.09 1.01-1.85 2.7-1.85 1.78 0 2.44.85 2.5 "
                              "2.1h2.21c-.07-1.72-1.12-3.3-3.21-3.81V3h-3v2.16c-1.94.42-3.5 1.68-3.5 3.61 0 2.31 "
                              "1.91 3.46 4.7 4.13 2.5.6 3 1.48 3 2.41 0 .69-.49 1.79-2.7 1.79-2.06 "
                              "0-2.87-.92-2.98-2.1h-2.2c.12 2.19 1.76 3.42 3.68 3.83V21h3v-2.15c1.95-.37 3.5-1.5 "
                              "3.5-3.55 0-2.84-2.43-3.81-4.7-4.4z");
    case Icon::Ticket:
        return QStringLiteral("M22 10V6c0-1.11-.9-2-2-2H4c-1.1 0-1.99.89-1.99 2v4c1.1 0 1.99.9 1.99 2s-.89 2-2 "
                              "2v4c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2v-4c-1.1 0-2-.9-2-2s.9-2 2-2zm-9 "
                              "7.5h-2v-2h2v2zm0-4.5h-2v-2h2v2zm0-4.5h-2v-2h2v2z");
    case Icon::Sliders:
        return QStringLiteral("M3 17v2h6v-2H3zM3 5v2h10V5H3zm10 16v-2h8v-2h-8v-2h-2v6h2zM7 9v2H3v2h4v2h2V9H7zm14 "
                              "4v-2H11v2h10zm-6-4h2V7h4V5h-4V3h-2v6z");
    case Icon::Info:
        return QStringLiteral("M11 7h2v2h-2zm0 4h2v6h-2zm1-9C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 "
                              "10-10S17.52 2 12 2zm0 18c-4.41 0-8-3.59-8-8s3.59-8 8-8 8 3.59 8 8-3.59 8-8 8z");
    case Icon::Document:
        return QStringLiteral("M14 2H6c-1.1 0-1.99.9-1.99 2L4 20c0 1.1.89 2 1.99 2H18c1.1 0 2-.9 "
                              "2-2V8l-6-6zm2 16H8v-2h8v2zm0-4H8v-2h8v2zm-3-5V3.5L18.5 9H13z");
    case Icon::ArrowBack:
        return QStringLiteral("M20 11H7.83l5.59-5.59L12 4l-8 8 8 8 1.41-1.41L7.83 13H20v-2z");
    case Icon::Send:
        return QStringLiteral("M2.01 21L23 12 2.01 3 2 10l15 2-15 2z");
    case Icon::CheckCircle:
        return QStringLiteral("M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm-2 15l-5-5 "
                              "1.41-1.41L10 14.17l7.59-7.59L19 8l-9 9z");
    case Icon::Building:
        return ChatIcons::svgPath(ChatIcons::Glyph::Building);
    case Icon::Person:
        return QStringLiteral("M12 12c2.21 0 4-1.79 4-4s-1.79-4-4-4-4 1.79-4 4 1.79 4 4 4zm0 2c-2.67 0-8 "
                              "1.34-8 4v2h16v-2c0-2.66-5.33-4-8-4z");
    case Icon::Close:
        return QStringLiteral("M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 "
                              "19 17.59 13.41 12z");
    case Icon::Check:
        return QStringLiteral("M9 16.17L4.83 12l-1.42 1.41L9 19 21 7l-1.41-1.41z");
    case Icon::Delete:
        return QStringLiteral("M6 19c0 1.1.9 2 2 2h8c1.1 0 2-.9 2-2V7H6v12zM19 4h-3.5l-1-1h-5l-1 1H5v2h14V4z");
    case Icon::Flag:
        return QStringLiteral("M14.4 6L14 4H5v17h2v-7h5.6l.4 2h7V6z");
    case Icon::Wrench:
        return QStringLiteral("M22.7 19l-9.1-9.1c.9-2.3.4-5-1.5-6.9-2-2-5-2.4-7.4-1.3L9 6 6 9 1.6 4.7C.4 7.1.9 "
                              "10.1 2.9 12.1c1.9 1.9 4.6 2.4 6.9 1.5l9.1 9.1c.4.4 1 .4 1.4 0l2.3-2.3c.5-.4.5-1.1.1-1.4z");
    case Icon::Inbox:
        return QStringLiteral("M19 3H4.99c-1.11 0-1.98.89-1.98 2L3 19c0 1.1.88 2 1.99 2H19c1.1 0 2-.9 2-2V5c0-1.11"
                              "-.9-2-2-2zm0 12h-4c0 1.66-1.35 3-3 3s-3-1.34-3-3H4.99V5H19v10z");
    case Icon::CloudOff:
        return QStringLiteral("M19.35 10.04C18.67 6.59 15.64 4 12 4c-1.48 0-2.85.43-4.01 1.17l1.46 1.46C10.21 6.23 "
                              "11.08 6 12 6c3.04 0 5.5 2.46 5.5 5.5v.5H19c1.66 0 3 1.34 3 3 0 1.13-.64 2.11-1.56 "
                              "2.62l1.45 1.45C23.16 18.16 24 16.68 24 15c0-2.64-2.05-4.78-4.65-4.96zM3 5.27l2.75 "
                              "2.74C2.56 8.15 0 10.77 0 14c0 3.31 2.69 6 6 6h11.73l2 2L21 20.73 4.27 4 3 5.27zM7.73 "
                              "10l8 8H6c-2.21 0-4-1.79-4-4s1.79-4 4-4h1.73z");
    case Icon::Refresh:
        return QStringLiteral("M17.65 6.35C16.2 4.9 14.21 4 12 4c-4.42 0-7.99 3.58-7.99 8s3.57 8 7.99 8c3.73 0 "
                              "6.84-2.55 7.73-6h-2.08c-.82 2.33-3.04 4-5.65 4-3.31 0-6-2.69-6-6s2.69-6 6-6c1.66 0 "
                              "3.14.69 4.22 1.78L13 11h7V4l-2.35 2.35z");
    case Icon::Seal:
        return QStringLiteral("M23 12l-2.44-2.79.34-3.69-3.61-.82-1.89-3.2L12 2.96 8.6 1.5 6.71 4.69 3.1 5.5l.34 "
                              "3.7L1 12l2.44 2.79-.34 3.7 3.61.82L8.6 22.5l3.4-1.47 3.4 1.46 1.89-3.19 3.61-.82"
                              "-.34-3.69L23 12zm-12.91 4.72l-3.8-3.81 1.48-1.48 2.32 2.33 5.85-5.87 1.48 1.48-7.33 "
                              "7.35z");
    case Icon::Review:
        return QStringLiteral("M20 2H4c-1.1 0-1.99.9-1.99 2L2 22l4-4h14c1.1 0 2-.9 2-2V4c0-1.1-.9-2-2-2zM6 "
                              "14v-2.47l6.88-6.88c.2-.2.51-.2.71 0l1.77 1.77c.2.2.2.51 0 .71L8.47 14H6zm12 "
                              "0h-7.5l2-2H18v2z");
    case Icon::Block:
        return QStringLiteral("M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zM4 12c0-4.42 "
                              "3.58-8 8-8 1.85 0 3.55.63 4.9 1.69L5.69 16.9C4.63 15.55 4 13.85 4 12zm8 8c-1.85 "
                              "0-3.55-.63-4.9-1.69L18.31 7.1C19.37 8.45 20 10.15 20 12c0 4.42-3.58 8-8 8z");
    }
    return {};
}

// Sets two palette roles because labels draw with WindowText and text editors with Text. The
// widget's other palette colours stay as they are.
void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

PlainLabel* text(const QString& value, int size, int weight, const QColor& color, QWidget* parent) {
    auto* label = new PlainLabel(value, parent);
    label->setFont(Fonts::font({}, size, weight));
    label->setWordWrap(true);
    setTextColor(label, color);
    return label;
}

// Must be called from the card's own paintEvent, since Qt allows a QPainter on a widget just
// there. Call it before painting content, as the fill covers what is already drawn.
void paintCardGround(QWidget* card) {
    QPainter p(card);
    p.setRenderHint(QPainter::Antialiasing);
    const auto ds = DornellDesignSystemX::of(card);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(shape, ds.colors().surfaceContainerLow);
    p.setPen(QPen(withAlpha(ds.colors().outline, 0.25), 1));
    p.drawPath(shape);
}

void paintIcon(QPainter& painter, Icon icon, const QRectF& box, int size, const QColor& color) {
    // The pixmap is asked for at the device's pixel ratio so that icons stay sharp on scaled
    // screens; a painter without a device counts as 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = DornellIcons::pathPixmap(pathOf(icon), size, color, ratio);
    // Centres the icon in the box whatever the box's size. An 18 pixel icon in a 36 by 36 box at
    // the origin lands at 9, 9.
    const QPointF at(box.center().x() - size / 2.0, box.center().y() - size / 2.0);
    // Drawing the whole pixmap into a rectangle of size by size keeps the icon at its logical
    // size, however many pixels the pixmap holds.
    painter.drawPixmap(QRectF(at, QSizeF(size, size)), pixmap, QRectF(pixmap.rect()));
}

}  // namespace ef_look

// The text doubles as accessible name. A button with an icon and no text therefore needs a name
// from its creator, as EfDocxButton gives it.
EfButton::EfButton(const QString& text, std::optional<ef_look::Icon> icon, const Look& look, QWidget* parent)
    : PressableWidget(parent), m_icon(icon), m_look(look) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    enableRipple();
}

// The look feeds sizeHint as well as the painting, so the layout has to be told along with the
// repaint.
void EfButton::setLook(const Look& look) {
    m_look = look;
    updateGeometry();
    update();
}

// Adding or removing the icon changes the width by its size and gap, hence updateGeometry() and
// not just a repaint.
void EfButton::setGlyph(std::optional<ef_look::Icon> icon) {
    m_icon = icon;
    updateGeometry();
    update();
}

// Shows or hides a spinner in place of the icon. It does not disable the button; a caller that
// wants no clicks meanwhile does that itself, as EfDocxButton does. The size hint does not depend
// on the busy state, so the layout stays still.
void EfButton::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    // The spinner is created on the first busy state and then kept, so a button that is never busy
    // has none. It is 2 pixels smaller than the icon it covers.
    if (busy && !m_spinner) m_spinner = new SmallSpinner(m_look.iconSize - 2, m_look.ink, this);
    if (m_spinner) m_spinner->setVisible(busy);
    update();
}

// Adds padding, text, icon and an 8 pixel gap, the gap just when there is text. With padX 14 and
// iconSize 16 the width is 28 + 16 + 8 = 52 plus the text. With padX 9, iconSize 18 and no text it
// is 36, which at height 36 and radius 18 makes a circle.
QSize EfButton::sizeHint() const {
    const QFontMetrics metrics(Fonts::font({}, m_look.textSize, m_look.textWeight));
    int width = m_look.padX * 2 + metrics.horizontalAdvance(text());
    if (m_icon) width += m_look.iconSize + (text().isEmpty() ? 0 : 8);
    return {width, m_look.height};
}

// The same size as the hint, so a layout does not squeeze the button until its text is cut.
QSize EfButton::minimumSizeHint() const { return sizeHint(); }

// Paints from back to front: fill, outline, press feedback, then icon and text, so the feedback
// tints the ground without covering the content.
void EfButton::paintContent(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    // An outline is centred on its path, so the box shrinks by half its width to keep the line
    // inside the widget. A fully transparent outline takes no room.
    const qreal half = m_look.outline.alpha() ? m_look.outlineWidth / 2 : 0;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    QPainterPath shape;
    shape.addRoundedRect(box, m_look.radius, m_look.radius);
    const qreal fade = isEnabled() || m_busy ? 1.0 : 0.55;  // a busy button keeps its look around the spinner
    // The fade multiplies the colour's own alpha instead of replacing it: an outline of alpha 0.6
    // becomes 0.6 * 0.55 = 0.33 when the button is disabled and not busy.
    if (m_look.fill.alpha()) p.fillPath(shape, withAlpha(m_look.fill, m_look.fill.alphaF() * fade));
    if (m_look.outline.alpha()) {
        p.setPen(QPen(withAlpha(m_look.outline, m_look.outline.alphaF() * fade), m_look.outlineWidth));
        p.drawPath(shape);
    }
    const QColor ink = withAlpha(m_look.ink, fade);
    PressFeedbackStyle feedback;
    paintPressFeedback(p, shape, m_look.ink, feedback);

    const QFont font = Fonts::font({}, m_look.textSize, m_look.textWeight);
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(text());
    // The same sum as in sizeHint. If one changes without the other, the content no longer fits
    // the width the layout gave.
    const int iconRoom = m_icon ? m_look.iconSize + (text().isEmpty() ? 0 : 8) : 0;
    const qreal contentWidth = textWidth + iconRoom;
    // Centred content is placed by its total width. In a button 120 wide with a 60 wide text and a
    // 16 pixel icon, the content is 84 wide, so the icon starts at 18 and the text at 18 + 24 =
    // 42.
    qreal x = m_look.centred ? (width() - contentWidth) / 2.0 : m_look.padX;
    const QRectF iconBox(x, (height() - m_look.iconSize) / 2.0, m_look.iconSize, m_look.iconSize);
    if (m_spinner && m_busy) {
        // The spinner is a child widget, not something painted here, so it is moved over the
        // icon's place on each paint and follows a resize. The icon itself is left out meanwhile.
        m_spinner->move(int(iconBox.center().x() - m_spinner->width() / 2.0),
                        int(iconBox.center().y() - m_spinner->height() / 2.0));
    } else if (m_icon) {
        ef_look::paintIcon(p, *m_icon, iconBox, m_look.iconSize, ink);
    }
    x += iconRoom;
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

PressableWidget::RingShape EfButton::focusRingShape() const {
    // Drawn inside: a ring outside the button's own box would be cut off.
    return RingShape{QRectF(rect()), m_look.radius, FocusRing::color(this), true};
}

// Takes the editor over as its child, so the editor lives as long as the frame. The editor must
// not be null.
EfFieldFrame::EfFieldFrame(QWidget* editor, QWidget* parent) : QFrame(parent), m_editor(editor) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    editor->setParent(this);
    layout->addWidget(editor);
    // The editor receives the focus events, but the frame draws the focus border, so it has to
    // listen in to know when to repaint.
    editor->installEventFilter(this);
    // Giving focus to the frame passes it on to the editor, so callers can treat the two as one
    // field.
    setFocusProxy(editor);
}

void EfFieldFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto ds = DornellDesignSystemX::of(this);
    const QRectF box = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 10, 10);
    p.fillPath(shape, ds.colors().surfaceContainerHighest);
    // The state is read from the editor at paint time and not stored, so it cannot drift from the
    // real focus.
    const bool focused = m_editor->hasFocus();
    p.setPen(QPen(focused ? ds.colors().primary : withAlpha(ds.colors().outline, 0.35), focused ? 1.5 : 1));
    p.drawPath(shape);
    // The ring lies 2 pixels inside the border, and its radius of 8 is the border's 10 less those
    // 2, which keeps the corners concentric.
    if (focused && FocusRing::shows(this)) FocusRing::paint(p, box.adjusted(2, 2, -2, -2), 8, FocusRing::color(this));
}

bool EfFieldFrame::eventFilter(QObject* watched, QEvent* event) {
    // Repaints on both gain and loss of focus; without the second, the highlighted border would
    // stay behind.
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
    // The event is passed on, not consumed, because the editor still has to handle its own focus
    // change.
    return QFrame::eventFilter(watched, event);
}

namespace {

// Keeps a plain-text box between its line bounds as its text grows.
void fitLines(QPlainTextEdit* box, int minLines, int maxLines) {
    const QFontMetrics metrics(box->font());
    const int line = metrics.lineSpacing();
    const int frame = int(box->document()->documentMargin() * 2) + box->frameWidth() * 2;
    // For a QPlainTextEdit the document's height is counted in lines, not pixels, which is why it
    // can be clamped against line bounds. minLines must not exceed maxLines, as std::clamp
    // requires. With bounds 3 and 8, an empty box gets 3 lines, five lines of text get 5, and
    // twelve get 8 and scroll.
    const int lines = std::clamp(int(std::ceil(box->document()->size().height())), minLines, maxLines);
    // Line count times line spacing, plus margins and frame. At a spacing of 20, with the margin
    // of 2 and no frame set by newAnswerBox, 5 lines give 5 * 20 + 4 = 104 pixels.
    box->setFixedHeight(lines * line + frame);
}

}  // namespace

// Creates a text box that grows with its content between the two line counts. The parent owns it;
// with a null parent the caller does.
QPlainTextEdit* newAnswerBox(int minLines, int maxLines, const QString& hint, QWidget* parent) {
    auto* box = new QPlainTextEdit(parent);
    box->setPlaceholderText(hint);
    // Tab moves to the next field instead of typing a tab character, so a form can be filled in
    // from the keyboard.
    box->setTabChangesFocus(true);
    box->setFrameShape(QFrame::NoFrame);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setFont(Fonts::font({}, 14));
    box->document()->setDocumentMargin(2);
    // The box is the context object of the connection, so the lambda is dropped along with the box
    // whose pointer it captures.
    QObject::connect(box->document(), &QTextDocument::contentsChanged, box,
                     [box, minLines, maxLines] { fitLines(box, minLines, maxLines); });
    // Sets the starting height, as no change signal has come yet. It runs after the font, frame
    // and margin are set because the height is worked out from them.
    fitLines(box, minLines, maxLines);
    return box;
}

QLineEdit* newAnswerLine(const QString& hint, QWidget* parent) {
    auto* line = new QLineEdit(parent);
    line->setPlaceholderText(hint);
    // Leaves the border to the widget around it, such as an EfFieldFrame, so that two frames are
    // not drawn.
    line->setFrame(false);
    line->setFont(Fonts::font({}, 14));
    return line;
}
