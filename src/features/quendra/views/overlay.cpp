#include "features/quendra/views/overlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

QuendraOverlay::QuendraOverlay(QWidget* host) : QWidget(host), m_previousFocus(host->window()->focusWidget()) {
    setFocusPolicy(Qt::NoFocus);
    host->installEventFilter(this);
    setGeometry(host->rect());
}

void QuendraOverlay::open(QWidget* firstFocus) {
    place();
    show();
    raise();
    if (firstFocus) firstFocus->setFocus(Qt::OtherFocusReason);
}

void QuendraOverlay::dismiss() {
    if (m_dismissed) return;
    m_dismissed = true;
    hide();
    if (m_previousFocus) m_previousFocus->setFocus(Qt::OtherFocusReason);
    aboutToClose();
    Q_EMIT closed();
    deleteLater();
}

bool QuendraOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void QuendraOverlay::resizeEvent(QResizeEvent*) { place(); }

void QuendraOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 0x73));
}

void QuendraOverlay::mousePressEvent(QMouseEvent* event) {
    if (!panelRect().contains(event->position().toPoint())) dismiss();
    event->accept();
}

// The second press of a double click is not a second request to close: the
// first may have just opened this over the button that was clicked.
void QuendraOverlay::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void QuendraOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    event->accept();  // nothing reaches the screen below
}

bool QuendraOverlay::focusNextPrevChild(bool next) {
    QList<QWidget*> order;
    for (QWidget* w : focusables())
        if (w && w->isVisibleTo(this) && w->isEnabled()) order << w;
    if (order.isEmpty()) return true;
    qsizetype at = order.indexOf(QApplication::focusWidget());
    if (at < 0) {
        at = next ? 0 : order.size() - 1;
    } else {
        at = (at + (next ? 1 : -1) + order.size()) % order.size();
    }
    order[at]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
