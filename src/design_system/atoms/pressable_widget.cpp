/*
 * Turns Qt's button events into hover and press state, blended backgrounds, ripples and a focus
 * ring. Enter, leave, move and hide events go through setHovered(); presses arrive through the
 * button's own signals, after Qt has already changed its down state. Both can lead to
 * blendBackgroundFrom(), which restarts one shared animation from the colour on screen, while
 * theme and enabled changes jump to the new colour instead. A subclass hears of a state change
 * through interactionChanged() and can paint with currentBackground(), which works out the colour
 * at that moment of the blend.
 */
#include "design_system/atoms/pressable_widget.h"

#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/ink_ripple.h"
#include "design_system/atoms/keyboard_press.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/motion.h"
#include "design_system/tokens/pressable_styles.h"

#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

PressableWidget::PressableWidget(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    KeyboardPress::onEnter(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::pressed, this, [this] {
        // From the pointer where it went down; from the keyboard, the middle.
        if (m_ripple) m_ripple->press(m_pressAt.value_or(QRectF(rect()).center()));
        downChanged();
    });
    connect(this, &QAbstractButton::released, this, [this] {
        if (m_ripple) m_ripple->release();
        downChanged();
    });
}

void PressableWidget::setHoverOnlyOverHitArea(bool only) {
    m_hoverOnlyOverHitArea = only;
    // Tracking delivers moves with no button held, which this mode needs to notice the pointer
    // crossing into or out of the hit area.
    setMouseTracking(only);
    setCursor(only && !m_hovered ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void PressableWidget::enableRipple() {
    if (!m_ripple) m_ripple = new InkRipple(this);
}

void PressableWidget::setBackgroundTransition(int ms, const QEasingCurve& curve) {
    if (!m_background) {
        m_background = new QVariantAnimation(this);
        // The animated value is only the progress from 0 to 1; the colours are mixed on reading,
        // so a target that changes mid-blend is followed.
        m_background->setStartValue(0.0);
        m_background->setEndValue(1.0);
        connect(m_background, &QVariantAnimation::valueChanged, this, [this] { update(); });
        // A theme change is a cross-fade of the whole window: jump to the new colours.
        connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, &PressableWidget::jumpBackground);
    }
    m_background->setDuration(Motion::scaled(ms));
    m_background->setEasingCurve(curve);
    jumpBackground();
}

QColor PressableWidget::currentBackground() const { return backgroundTowards(targetBackground()); }

QColor PressableWidget::backgroundTowards(const QColor& target) const {
    if (!m_background || m_background->state() != QAbstractAnimation::Running) return target;
    return fadeColor(m_backgroundFrom, target, m_background->currentValue().toDouble());
}

void PressableWidget::blendBackgroundFrom(const QColor& from) {
    if (m_background) {
        m_backgroundFrom = from;
        // Remembered because on the next press or release Qt's down state has moved first, and
        // downChanged() can no longer ask for the old target.
        m_backgroundTo = targetBackground();
        // start() does nothing on a running animation, so it is stopped first to begin again at 0.
        m_background->stop();
        // Off screen there is nothing to watch move.
        if (isVisible() && from != m_backgroundTo) m_background->start();
    }
    update();
}

void PressableWidget::jumpBackground() {
    if (m_background) {
        m_background->stop();
        m_backgroundFrom = m_backgroundTo = targetBackground();
    }
    update();
}

void PressableWidget::downChanged() {
    // Qt's "down" has already moved: blend from the colour of the state before,
    // when the background depends on it at all.
    if (m_background && targetBackground() != m_backgroundTo) blendBackgroundFrom(backgroundTowards(m_backgroundTo));
    interactionChanged();
}

void PressableWidget::setHovered(bool hovered) {
    hovered = hovered && isEnabled();
    // Move events repeat the same answer; returning here keeps them from restarting the blend.
    if (hovered == m_hovered) return;
    changeLook([&] { m_hovered = hovered; });
    if (m_hoverOnlyOverHitArea) setCursor(hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
    interactionChanged();
}

void PressableWidget::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // Over a hit area the pointer's moves decide.
    if (!m_hoverOnlyOverHitArea) setHovered(true);
}

void PressableWidget::leaveEvent(QEvent* event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void PressableWidget::mousePressEvent(QMouseEvent* event) {
    // The base handler emits pressed() before it returns, so the ripple's origin has to be set
    // first; clearing it afterwards leaves keyboard presses to start from the middle.
    m_pressAt = event->position();
    QAbstractButton::mousePressEvent(event);
    m_pressAt.reset();
}

void PressableWidget::mouseMoveEvent(QMouseEvent* event) {
    if (m_hoverOnlyOverHitArea) setHovered(hitButton(event->position().toPoint()));
    QAbstractButton::mouseMoveEvent(event);
}

void PressableWidget::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    // A hidden control is under no pointer.
    setHovered(false);
}

void PressableWidget::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() != QEvent::EnabledChange) return;
    const bool over = underMouse() && (!m_hoverOnlyOverHitArea || hitButton(mapFromGlobal(QCursor::pos())));
    // Set directly rather than through setHovered(), which would start a blend and return early
    // when hover is unchanged; here the background jumps and interactionChanged() runs either way.
    m_hovered = isEnabled() && over;
    if (m_hoverOnlyOverHitArea) setCursor(m_hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_ripple) m_ripple->cancel();
    jumpBackground();
    interactionChanged();
}

void PressableWidget::paintPressFeedback(QPainter& painter, const QPainterPath& shape, const QColor& ink,
                                         const PressFeedbackStyle& style) const {
    if (FocusRing::shows(this)) painter.fillPath(shape, withAlpha(ink, style.focusOpacity));
    if (m_ripple) m_ripple->paint(painter, shape, withAlpha(ink, style.pressOpacity));
}

void PressableWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A subclass may leave a clip, pen or transform behind; restoring keeps it from affecting the
    // focus ring.
    p.save();
    paintContent(p);
    p.restore();
    if (!FocusRing::shows(this)) return;
    const RingShape ring = focusRingShape();
    if (ring.within)
        FocusRing::paintWithin(p, ring.shape, ring.radius, ring.color);
    else
        FocusRing::paint(p, ring.shape, ring.radius, ring.color);
}
