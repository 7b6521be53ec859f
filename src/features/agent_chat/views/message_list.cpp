/*
 * Shows a long column of views while building only those near the visible part. Each key has a
 * slot that holds a view with its measured height, or just an estimated height until the view is
 * built. Changes of keys or content schedule a relayout, while scrolling and resizing run it at
 * once; relayout builds views, corrects the scroll position, sets the scroll bar and places the
 * views. A built view is kept until its key leaves the list and is only hidden when far away.
 * m_stickToEnd remembers whether the list was at its end, so that it stays there as content grows.
 */
#include "features/agent_chat/views/message_list.h"

#include "design_system/tokens/motion.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

MessageList::MessageList(Builder builder, Estimator estimator, QWidget* parent)
    : QAbstractScrollArea(parent), m_builder(std::move(builder)), m_estimator(std::move(estimator)) {
    setObjectName(QStringLiteral("messageList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("MessageList { background: transparent; }"));
    verticalScrollBar()->setSingleStep(40);
    // Changes that relayout itself makes to the bar are ignored, or a grown range would look like
    // the user having scrolled away from the end.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_inLayout) m_stickToEnd = atEnd();
    });
    // A view reached with Tab scrolls into sight.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { showFocused(now); });
}

// Slots of keys that stay are carried over with their views and heights. They are taken out of the
// old table, so what remains there belongs to removed keys: going from 1, 2, 3 to 2, 3, 4 leaves 1
// to be deleted, and 4 starts empty. Keys must be unique, as a repeated one would replace its own
// slot with an empty one.
void MessageList::setKeys(const QList<Key>& keys) {
    QHash<Key, Slot> kept;
    kept.reserve(keys.size());
    for (Key key : keys) {
        auto it = m_slots.find(key);
        if (it != m_slots.end()) {
            kept.insert(key, *it);
            m_slots.erase(it);
        } else {
            kept.insert(key, Slot{});
        }
    }
    for (Slot& gone : m_slots) {
        if (gone.view) {
            delete gone.view.data();
            --m_built;
        }
    }
    m_slots = std::move(kept);
    m_keys = keys;
    schedule();
}

QWidget* MessageList::viewFor(Key key) const {
    auto it = m_slots.constFind(key);
    return it == m_slots.constEnd() ? nullptr : it->view.data();
}

// Returns null for an unknown key. A new view starts hidden and unmeasured; relayout measures it,
// places it and only then shows it, so it does not flash at a wrong position.
QWidget* MessageList::ensureView(Key key) {
    auto it = m_slots.find(key);
    if (it == m_slots.end()) return nullptr;
    if (!it->view) {
        QWidget* view = m_builder(key, viewport());
        it = m_slots.find(key);  // the builder may have touched the list
        it->view = view;
        it->height = -1;
        ++m_built;
        view->hide();
    }
    return it->view;
}

void MessageList::viewChanged(Key key) {
    auto it = m_slots.find(key);
    if (it == m_slots.end()) return;
    it->height = -1;
    schedule();
}

int MessageList::contentWidth() const { return qMax(100, viewport()->width() - 2 * kMarginX); }

// A negative height means not measured yet, which is why results are kept at 0 or more. An
// estimate remembers the width it was made for and is redone when that differs; measured heights
// rely on relayout to reset them when the width changes.
int MessageList::heightOf(Slot& slot, Key key) {
    const int width = contentWidth();
    if (slot.view) {
        if (slot.height < 0) {
            const int wanted = slot.view->hasHeightForWidth() ? slot.view->heightForWidth(width)
                                                              : slot.view->sizeHint().height();
            slot.height = qMax(0, qMax(wanted, slot.view->minimumHeight()));
        }
        return slot.height;
    }
    if (slot.estimate < 0 || slot.estimateWidth != width) {
        slot.estimate = m_estimator(key, width);
        slot.estimateWidth = width;
    }
    return slot.estimate;
}

// Content that fits gives a maximum of 0, so a short list counts as being at its end and follows
// new messages once it outgrows the viewport.
bool MessageList::atEnd() const { return verticalScrollBar()->value() >= verticalScrollBar()->maximum(); }

// Several requests before the event loop runs again lead to one relayout. A direct relayout in
// between clears m_pending, and the timer then finds nothing to do.
void MessageList::schedule() {
    if (m_pending) return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_pending) relayout();
    });
}

void MessageList::layoutNow() { relayout(); }

void MessageList::relayout() {
    m_pending = false;
    // Setting the bar's range and value further down calls back into scrollContentsBy, so a nested
    // run must be stopped here.
    if (m_inLayout) return;
    m_inLayout = true;
    const int width = contentWidth();
    if (width != m_width) {
        m_width = width;
        for (Slot& slot : m_slots) slot.height = -1;
    }
    QScrollBar* bar = verticalScrollBar();
    const int viewportHeight = viewport()->height();
    int scrollY = bar->value();
    const bool stick = m_stickToEnd;

    // Total height, with measured heights where views exist.
    auto total = [&] {
        int y = kMarginY;
        for (int i = 0; i < m_keys.size(); ++i) {
            y += heightOf(m_slots[m_keys[i]], m_keys[i]);
            if (i + 1 < m_keys.size()) y += kSpacing;
        }
        return y + kMarginY;
    };
    int content = total();
    if (stick) scrollY = qMax(0, content - viewportHeight);

    // Builds what comes near the visible part; a view above it that turns
    // out taller or shorter than estimated moves the scroll position with it,
    // so what is on screen stays put.
    for (int pass = 0; pass < 3; ++pass) {
        // Real heights shift the positions below them and may bring other slots into range, so the
        // walk is repeated until nothing changes, three times at most.
        bool changed = false;
        int y = kMarginY;
        const int top = scrollY - kOverscan;
        const int bottom = scrollY + viewportHeight + kOverscan;
        for (int i = 0; i < m_keys.size(); ++i) {
            const Key key = m_keys[i];
            Slot& slot = m_slots[key];
            const int before = heightOf(slot, key);
            if (y + before >= top && y <= bottom && !slot.view) {
                ensureView(key);
                // Looked up again because the builder may have touched the table, which can leave
                // the earlier reference dangling.
                Slot& built = m_slots[key];
                const int after = heightOf(built, key);
                if (after != before) {
                    changed = true;
                    // With scrollY at 1000, a view at 950 estimated at 100 that measures 160 moves
                    // scrollY to 1060. A list stuck to its end skips this, as its position is
                    // recomputed from the new total after the walk.
                    if (!stick && y < scrollY) scrollY += after - before;
                }
                y += after + kSpacing;
            } else {
                y += before + kSpacing;
            }
        }
        content = total();
        if (stick) scrollY = qMax(0, content - viewportHeight);
        if (!changed) break;
    }

    const int maximum = qMax(0, content - viewportHeight);
    bar->setPageStep(viewportHeight);
    // The range comes before the value, because the bar clamps a value to the range it has at that
    // moment.
    bar->setRange(0, maximum);
    bar->setValue(qBound(0, scrollY, maximum));
    scrollY = bar->value();

    int y = kMarginY;
    for (int i = 0; i < m_keys.size(); ++i) {
        Slot& slot = m_slots[m_keys[i]];
        const int h = heightOf(slot, m_keys[i]);
        // A view that holds the focus is not hidden when it leaves the range, since Qt would move
        // the focus elsewhere.
        if (slot.view) {
            const bool near = y + h >= scrollY - kOverscan && y <= scrollY + viewportHeight + kOverscan;
            if (near) {
                const QRect place(kMarginX, y - scrollY, width, h);
                if (slot.view->geometry() != place) slot.view->setGeometry(place);
                if (!slot.view->isVisible()) slot.view->show();
            } else if (slot.view->isVisible() && !slot.view->isAncestorOf(focusWidget()) &&
                       slot.view != focusWidget()) {
                slot.view->hide();
            }
        }
        y += h + kSpacing;
    }
    m_stickToEnd = atEnd();
    m_inLayout = false;
}

// Nothing is shifted by the scrolled distance; relayout gives the views their new positions and
// builds those coming near.
void MessageList::scrollContentsBy(int, int) {
    if (m_inLayout) return;
    m_stickToEnd = atEnd();
    relayout();
}

void MessageList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

bool MessageList::viewportEvent(QEvent* event) {
    // A view asking for a new layout (its content changed) is measured again.
    if (event->type() == QEvent::LayoutRequest) {
        // The event does not tell which view asked, so all visible ones are measured again.
        for (Slot& slot : m_slots)
            if (slot.view && slot.view->isVisible()) slot.height = -1;
        schedule();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void MessageList::scrollToEnd(bool animated) {
    relayout();
    QScrollBar* bar = verticalScrollBar();
    const int duration = animated ? Motion::scaled(kScrollMs) : 0;
    if (duration <= 0) {
        if (m_scroll) m_scroll->stop();
        bar->setValue(bar->maximum());
        // Set before the second relayout, so that the list holds its end when the views built
        // there differ from their estimates.
        m_stickToEnd = true;
        relayout();
        return;
    }
    if (!m_scroll) {
        m_scroll = new QVariantAnimation(this);
        m_scroll->setEasingCurve(Motion::easeOut());
        m_scroll->setStartValue(0.0);
        m_scroll->setEndValue(1.0);
    }
    m_scroll->stop();
    // Drops the connections of the previous run, whose captured start position would otherwise
    // compete with the new one.
    m_scroll->disconnect(this);
    m_scroll->setDuration(duration);
    // The start is fixed while the end may move: from 200 towards 1000, the halfway frame is at
    // 600, but at 700 if the maximum has grown to 1200.
    const int from = bar->value();
    connect(m_scroll, &QVariantAnimation::valueChanged, this, [this, from](const QVariant& v) {
        QScrollBar* b = verticalScrollBar();
        // The end is read on every frame: views built on the way change it.
        b->setValue(from + qRound((b->maximum() - from) * v.toDouble()));
    });
    connect(m_scroll, &QVariantAnimation::finished, this, [this] { m_stickToEnd = atEnd(); });
    m_scroll->start();
}

void MessageList::showFocused(QWidget* focus) {
    // The signal covers the whole application, so focus outside this list, or none at all, is
    // ignored.
    if (!focus || !viewport()->isAncestorOf(focus)) return;
    QWidget* view = focus;
    while (view && view->parentWidget() != viewport()) view = view->parentWidget();
    if (!view) return;
    const QRect inViewport(focus->mapTo(viewport(), QPoint(0, 0)), focus->size());
    QScrollBar* bar = verticalScrollBar();
    // Scrolls just far enough, plus kSpacing. The top is tested first, so a widget sticking out at
    // both ends is aligned by its top.
    if (inViewport.top() < 0) bar->setValue(bar->value() + inViewport.top() - kSpacing);
    else if (inViewport.bottom() > viewport()->height())
        bar->setValue(bar->value() + inViewport.bottom() - viewport()->height() + kSpacing);
}
