#include "widgets/modal_overlay.h"

#include "widgets/focus_hold.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {
// The overlays open now, in the order they opened: a later one lies above.
QList<QPointer<ModalOverlay>>& openOverlays() {
    static QList<QPointer<ModalOverlay>> list;
    return list;
}

void forget(ModalOverlay* overlay) {
    openOverlays().removeIf([overlay](const QPointer<ModalOverlay>& o) { return !o || o == overlay; });
}
}  // namespace

ModalOverlay::ModalOverlay(QWidget* parent, Covers covers)
    : QWidget(covers == Covers::Window ? parent->window() : parent), m_covers(covers) {
    setFocusPolicy(Qt::StrongFocus);
    hide();
    parentWidget()->installEventFilter(this);
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (m_closed || !isVisible() || !now || now == this || isAncestorOf(now) || now->window() != window()) return;
        // What lies beside a screen's own sheet keeps its focus.
        if (m_covers == Covers::Parent && !parentWidget()->isAncestorOf(now)) return;
        // Only the top one takes it back: two that did would take it from
        // each other without end.
        if (coveredByLater()) return;
        const QList<QWidget*> stops = reachableStops();
        if (!stops.isEmpty()) stops.front()->setFocus(Qt::OtherFocusReason);
    });
}

ModalOverlay::~ModalOverlay() {
    // The children go after this; nothing may ask the subclass for anything then.
    m_closed = true;
    // Deleting them moves the focus, and QObject would only drop the
    // connection once this part of the object is gone.
    disconnect(m_focusWatch);
    forget(this);
}

void ModalOverlay::closeOnDestruction() {
    if (m_closed) return;
    m_closed = true;
    announceClosed();
}

void ModalOverlay::open() {
    if (m_closed || isVisible()) return;
    // A sheet that closes at once gives the focus back to its window's focus
    // widget even when the window is not the active one.
    QWidget* focused = m_closesAtOnce ? window()->focusWidget() : QApplication::focusWidget();
    if (focused && focused->window() == window()) m_returnFocus = focused;
    coverWindow();
    openOverlays() << this;
    raise();
    show();
    opened();
    if (!isAncestorOf(QApplication::focusWidget())) focusFirstStop();
}

bool ModalOverlay::coveredByLater() const {
    const QList<QPointer<ModalOverlay>>& list = openOverlays();
    const qsizetype at = list.indexOf(this);
    for (qsizetype i = at + 1; at >= 0 && i < list.size(); ++i) {
        const ModalOverlay* other = list.at(i);
        if (!other || other->m_closed || !other->isVisible() || other->window() != window()) continue;
        // It lies over this one when it covers what this one stands in.
        QWidget* area = other->parentWidget();
        if (area == parentWidget() || area->isAncestorOf(this)) return true;
    }
    return false;
}

void ModalOverlay::restack(QWidget* parent) {
    // In the order they opened, so the newest ends on top.
    for (const QPointer<ModalOverlay>& o : QList(openOverlays()))
        if (o && o->parentWidget() == parent && !o->m_closed && o->isVisible()) o->raise();
}

QList<QWidget*> ModalOverlay::reachableStops() const {
    QList<QWidget*> out;
    for (QWidget* stop : focusStops())
        if (stop && stop->isVisibleTo(this) && stop->isEnabled()) out << stop;
    return out;
}

void ModalOverlay::focusFirstStop() {
    const QList<QWidget*> stops = reachableStops();
    if (!stops.isEmpty()) stops.front()->setFocus(Qt::OtherFocusReason);
    else setFocus(Qt::OtherFocusReason);
}

void ModalOverlay::dismiss() {
    if (m_closed) return;
    m_closed = true;
    if (m_closesAtOnce) {
        finishClosing();
        announceClosed();
        deleteLater();
        return;
    }
    announceClosed();
    QTimer::singleShot(0, this, &ModalOverlay::finishClosing);
}

void ModalOverlay::finishClosing() {
    const bool hadFocus = m_closesAtOnce || hasFocus() || isAncestorOf(QApplication::focusWidget());
    forget(this);
    hide();
    hidden();
    // A control whose work the answer began is disabled: the keyboard waits beside it.
    if (hadFocus && m_returnFocus && m_returnFocus->isVisible())
        FocusHold::giveFocus(m_returnFocus, Qt::OtherFocusReason);
}

void ModalOverlay::coverWindow() {
    if (m_covering || m_closed) return;
    m_covering = true;
    const QRect area = parentWidget()->rect();
    if (geometry() != area) setGeometry(area);
    placeCard(QRect(QPoint(0, 0), area.size()));
    m_covering = false;
}

void ModalOverlay::paintEvent(QPaintEvent*) {
    // Over what the window shows; the card paints itself on top.
    QPainter(this).fillRect(rect(), m_scrim);
}

void ModalOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (m_barrierPress == BarrierPress::DoesNothing) return;
    if (!m_card || !m_card->geometry().contains(event->position().toPoint())) dismiss();
}

// Not a second press: the first click may have just opened this over the
// button that was clicked.
void ModalOverlay::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void ModalOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (!m_closed) escapePressed();
        return;
    }
    if (m_takesEveryKey) event->accept();
    else QWidget::keyPressEvent(event);
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && !m_closed) {
        if (event->type() == QEvent::Resize) coverWindow();
        // Whatever the window adds later would otherwise lie above the scrim.
        if (event->type() == QEvent::ChildAdded && isVisible())
            QTimer::singleShot(0, this, [this] {
                if (!m_closed && isVisible()) restack(parentWidget());
            });
    }
    return QWidget::eventFilter(watched, event);
}

bool ModalOverlay::focusNextPrevChild(bool next) {
    // Round the card, never out to the window behind.
    const QList<QWidget*> stops = reachableStops();
    if (stops.isEmpty()) return true;
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    const qsizetype count = stops.size();
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : ((at + (next ? 1 : -1)) % count + count) % count;
    stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
