#include "design_system/atoms/focus_ring.h"

#include "design_system/theme/theme.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QKeyEvent>
#include <QList>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <QtMath>

namespace {

qreal clampedRadius(const QRectF& shape, qreal radius) {
    return qBound<qreal>(0, radius, qMin(shape.width(), shape.height()) / 2);
}

// The ring of a widget the style paints: a frame above it and slightly
// larger, that lets the pointer through. It is a child of the window's layer
// that holds the target (the page, or the dialog laid over the page) rather
// than of the target, so the ring is not cut at the target's edges or at those
// of a tight parent, stays above the dialog it is in when the dialog raises
// itself, and under a dialog laid over its page.
class RingFrame final : public QWidget {
public:
    RingFrame(QWidget* target, qreal radius, std::function<QColor()> color)
        : QWidget(target), m_target(target), m_radius(radius), m_color(std::move(color)) {
        hide();  // until the target has the keyboard's focus
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("focusRingFrame"));
    }

    // Shows, places or hides the frame for the target's state now.
    void sync() {
        QWidget* target = m_target;
        const bool wanted = target && !target->isWindow() && target->isVisible() &&
                            FocusRing::shows(target);
        if (!wanted) {
            hide();
            watchAncestors(nullptr);
            return;
        }
        QWidget* host = layerOf(target);
        if (parentWidget() != host) setParent(host);
        watchAncestors(target);
        const int margin = qCeil(FocusRing::reach);
        const QRect area(target->mapTo(host, QPoint(0, 0)), target->size());
        const QRect frame = area.adjusted(-margin, -margin, margin, margin);
        // A scrolling area shows its content only inside its viewport; the
        // ring of a target scrolled away goes with it.
        QRect visible = host->rect();
        for (QWidget* w = target->parentWidget(); w && w != host; w = w->parentWidget()) {
            const auto* scroll = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
            if (scroll && scroll->viewport() == w) visible &= QRect(w->mapTo(host, QPoint(0, 0)), w->size());
        }
        const QRect shown = frame & visible;
        if (shown.isEmpty()) {
            hide();
            return;
        }
        setGeometry(frame);
        if (shown == frame) clearMask();
        else setMask(QRegion(shown.translated(-frame.topLeft())));
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_target) return;
        const qreal margin = qCeil(FocusRing::reach);
        QPainter p(this);
        const QColor color = m_color ? m_color() : FocusRing::color(m_target);
        FocusRing::paint(p, QRectF(QPointF(margin, margin), QSizeF(m_target->size())), m_radius, color);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        // The ancestors between the target and its window: when one moves,
        // the target moves in the window without being told.
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) sync();
        return false;
    }

private:
    // The layer of the window that holds `target`: the window's child that
    // covers the whole window (a page, or a dialog laid over the page), or
    // else the window itself.
    static QWidget* layerOf(QWidget* target) {
        QWidget* window = target->window();
        QWidget* layer = target;
        while (layer->parentWidget() && layer->parentWidget() != window) layer = layer->parentWidget();
        const bool covers = layer != target && layer->parentWidget() && layer->geometry() == window->rect();
        return covers ? layer : window;
    }

    void watchAncestors(QWidget* target) {
        for (const QPointer<QWidget>& w : std::as_const(m_watched))
            if (w) w->removeEventFilter(this);
        m_watched.clear();
        if (!target) return;
        for (QWidget* w = target->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
            w->installEventFilter(this);
            m_watched << w;
        }
    }

    QPointer<QWidget> m_target;
    qreal m_radius;
    std::function<QColor()> m_color;
    QList<QPointer<QWidget>> m_watched;
};

// Lives on the target: follows its focus and geometry, and takes the frame
// along when the target goes.
class RingTracker final : public QObject {
public:
    RingTracker(QWidget* target, RingFrame* frame) : QObject(target), m_frame(frame) {
        setObjectName(QStringLiteral("focusRingTracker"));
        target->installEventFilter(this);
    }
    ~RingTracker() override { delete m_frame.data(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyRelease: {
            // Tab on the only stop keeps the focus where it was, but from
            // now on the keyboard moves it: the ring appears.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (m_frame && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) m_frame->sync();
            break;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ParentChange:
        case QEvent::EnabledChange:
            if (m_frame) m_frame->sync();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPointer<RingFrame> m_frame;
};

}  // namespace

namespace FocusRing {

bool shows(const QWidget* widget) {
    return widget && widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

QColor color(const QWidget* widget) { return DornellDesignSystemX::of(widget).colors().primary; }

QColor brandColor() { return DornellDesignSystemX::of(nullptr).colors().secondary; }

void paint(QPainter& painter, const QRectF& shape, qreal radius, const QColor& color) {
    const qreal grow = gap + thickness / 2;
    const qreal corner = clampedRadius(shape, radius) + grow;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, thickness));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape.adjusted(-grow, -grow, grow, grow), corner, corner);
    painter.restore();
}

void paintWithin(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& color) {
    const QRectF shape = bounds.adjusted(reach, reach, -reach, -reach);
    paint(painter, shape, clampedRadius(bounds, radius) - reach, color);
}

void attach(QWidget* target, qreal radius, std::function<QColor()> color) {
    if (!target) return;
    // The ring replaces the style's own dotted focus rectangle.
    target->setStyleSheet(target->styleSheet() + QStringLiteral("\n* { outline: none; }"));
    new RingTracker(target, new RingFrame(target, radius, std::move(color)));
}

}  // namespace FocusRing
