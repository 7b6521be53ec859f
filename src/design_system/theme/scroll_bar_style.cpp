/*
 * Draws scroll bars as a rounded handle that fades in on use and out again when idle. polish()
 * gives a QScrollBar one ScrollBarFade child, which listens to the bar and the scroll area around
 * it and turns scrolling, hovering and pressing into a level from 0 to 1. It stores that level and
 * a hover flag as dynamic properties on the bar, and drawComplexControl() reads them back at paint
 * time, so the style itself keeps no state per bar. subControlRect() supplies the handle's place
 * for painting as well as the areas that react to clicks.
 */
#include "design_system/theme/scroll_bar_style.h"

#include "design_system/tokens/motion.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QVariantAnimation>

namespace {

constexpr char kShownProperty[] = "_tessuroScrollBarShown";
constexpr char kHotProperty[] = "_tessuroScrollBarHot";
constexpr int kFadeInMs = 120;
constexpr int kFadeOutMs = 260;
constexpr double kRestInk = 0.30;
constexpr double kHotInk = 0.50;

// A scroll area puts its bars inside a container widget, so the search climbs past the direct
// parent. A bar that stands alone yields null.
QAbstractScrollArea* areaOf(QWidget* bar) {
    for (QWidget* w = bar->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area;
    return nullptr;
}

// Shows one bar while its area scrolls or has the pointer, and fades it out
// a moment after.
class ScrollBarFade final : public QObject {
public:
    explicit ScrollBarFade(QScrollBar* bar) : QObject(bar), m_bar(bar), m_area(areaOf(bar)) {
        setObjectName(QStringLiteral("scrollBarFade"));
        m_hold.setSingleShot(true);
        m_hold.setInterval(ScrollBarStyle::kHoldMs);
        connect(&m_hold, &QTimer::timeout, this, [this] { fadeTo(0); });
        m_fade.setEasingCurve(QEasingCurve::OutCubic);
        connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setShown(v.toDouble()); });
        connect(bar, &QAbstractSlider::valueChanged, this, &ScrollBarFade::wake);
        bar->installEventFilter(this);
        if (m_area) m_area->installEventFilter(this);
        setShown(0);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Enter:
            if (watched == m_bar) setHot(true);
            m_inside = true;
            wake();
            break;
        case QEvent::Leave:
            if (watched == m_bar) setHot(false);
            // Leaving the bar for its own area is still inside.
            if (watched == m_area || !m_area) m_inside = false;
            rest();
            break;
        case QEvent::MouseButtonPress:
            // Keeps the bar up during a drag that leaves the area, when m_inside is already false.
            if (watched == m_bar) m_pressed = true;
            wake();
            break;
        case QEvent::MouseButtonRelease:
            if (watched == m_bar) m_pressed = false;
            rest();
            break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void wake() {
        fadeTo(1);
        rest();
    }
    // Hidden a moment after the last reason to show.
    void rest() {
        // Stopping matters here: a hold started by an earlier scroll would otherwise run out and
        // hide the bar under the pointer.
        if (m_inside || m_pressed) {
            m_hold.stop();
            return;
        }
        // Calling start() on a running timer begins it again, so the 900 ms count from the last
        // scroll step.
        m_hold.start();
    }
    void fadeTo(double target) {
        const double now = ScrollBarStyle::shown(m_bar);
        // A fade already heading there is left alone; restarting it on each scroll step would keep
        // stretching it.
        if (m_fade.state() == QAbstractAnimation::Running && m_fade.endValue().toDouble() == target) return;
        m_fade.stop();
        const int duration = Motion::scaled(target > now ? kFadeInMs : kFadeOutMs);
        if (duration <= 0 || now == target) {
            setShown(target);
            return;
        }
        // Starting from the present level avoids a jump on reversal: a bar fading out at 0.4 goes
        // from 0.4 up to 1.
        m_fade.setDuration(duration);
        m_fade.setStartValue(now);
        m_fade.setEndValue(target);
        m_fade.start();
    }
    void setShown(double value) {
        // A missing property also reads as 0, so isValid() is what lets the constructor's
        // setShown(0) through.
        if (m_bar->property(kShownProperty).isValid() && ScrollBarStyle::shown(m_bar) == value) return;
        m_bar->setProperty(kShownProperty, value);
        m_bar->update();
    }
    void setHot(bool hot) {
        m_bar->setProperty(kHotProperty, hot);
        m_bar->update();
    }

    QScrollBar* m_bar;
    // Held as a QObject: leave events still arrive while the area's own
    // destructor has run and only its QWidget part is left.
    QPointer<QObject> m_area;
    QTimer m_hold;
    QVariantAnimation m_fade;
    bool m_inside = false;
    bool m_pressed = false;
};

}  // namespace

ScrollBarStyle::ScrollBarStyle(QStyle* base) : QProxyStyle(base) {}

double ScrollBarStyle::shown(const QWidget* scrollBar) {
    return scrollBar ? scrollBar->property(kShownProperty).toDouble() : 0.0;
}

// Zero spacing and overlap give the bar a 10-pixel strip of its own beside the viewport, which
// stays reserved while the handle is faded out.
int ScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_ScrollBarExtent: return kExtent;
    case PM_ScrollBarSliderMin: return kMinLength;
    case PM_ScrollView_ScrollBarSpacing: return 0;
    case PM_ScrollView_ScrollBarOverlap: return 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int ScrollBarStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                              QStyleHintReturn* returnData) const {
    // No menu of scroll commands: its texts would be the toolkit's own.
    if (hint == SH_ScrollBar_ContextMenu) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect ScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                     const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect r = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    // Widened to 64 bits because maximum minus minimum can exceed an int.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int handle = length;
    // The handle's share is the page over range plus page: length 200, range 300 and page 100 give
    // 200 * 100 / 400 = 50.
    if (range > 0) handle = int(qint64(length) * bar->pageStep / (range + bar->pageStep));
    // The inner qMin keeps the lower bound from passing the upper one on a bar shorter than 32; at
    // length 20 the handle is 20.
    handle = qBound(qMin(kMinLength, length), handle, length);
    // The handle travels over the length it leaves free: with 200 and 50, position 150 of 0 to 300
    // starts at 75.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handle,
                                              bar->upsideDown);
    auto along = [&](int from, int size) {
        return horizontal ? QRect(r.x() + from, r.y(), size, r.height()) : QRect(r.x(), r.y() + from, r.width(), size);
    };
    QRect out;
    switch (sub) {
    case SC_ScrollBarSubLine:
    case SC_ScrollBarAddLine:
    case SC_ScrollBarFirst:
    case SC_ScrollBarLast: return QRect();
    case SC_ScrollBarGroove: out = r; break;
    case SC_ScrollBarSlider: out = along(start, handle); break;
    case SC_ScrollBarSubPage: out = along(0, start); break;
    case SC_ScrollBarAddPage: out = along(start + handle, length - start - handle); break;
    default: return QProxyStyle::subControlRect(control, option, sub, widget);
    }
    // Mirrors the result in right-to-left layouts; the steps above reckon from the left.
    return visualRect(bar->direction, r, out);
}

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                        const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const double shownBy = widget ? shown(widget) : 1.0;
    // With an empty range the handle would be as long as the bar, so nothing is painted.
    if (shownBy <= 0 || bar->maximum <= bar->minimum) return;
    const bool hot = (widget && widget->property(kHotProperty).toBool()) || bar->state.testFlag(State_Sunken);
    QColor ink = bar->palette.color(QPalette::WindowText);
    if (widget) {
        const QVariant own = widget->property("scrollBarInk");
        if (own.canConvert<QColor>() && own.value<QColor>().isValid()) ink = own.value<QColor>();
    }
    // The factors multiply: opaque ink at rest, half faded in, comes to 1 * 0.30 * 0.5 = 0.15.
    ink.setAlphaF(ink.alphaF() * (hot ? kHotInk : kRestInk) * shownBy);

    const QRect handle = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int breadth = hot ? kExtent - 2 : kThin;
    QRectF drawn(handle);
    // Thin and centred across; one pixel in from each end along.
    if (horizontal)
        drawn = QRectF(handle.x() + 1, handle.center().y() + 0.5 - breadth / 2.0, handle.width() - 2, breadth);
    else
        drawn = QRectF(handle.center().x() + 0.5 - breadth / 2.0, handle.y() + 1, breadth, handle.height() - 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ink);
    painter->drawRoundedRect(drawn, breadth / 2.0, breadth / 2.0);
    painter->restore();
}

void ScrollBarStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    auto* bar = qobject_cast<QScrollBar*>(widget);
    // A widget can be polished more than once, and a second fade object would drive the same
    // properties with its own timer. The bar owns the object.
    if (bar && !bar->findChild<QObject*>(QStringLiteral("scrollBarFade"), Qt::FindDirectChildrenOnly))
        new ScrollBarFade(bar);
}
