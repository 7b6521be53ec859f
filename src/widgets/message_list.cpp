#include "widgets/message_list.h"

#include "design_system/tokens/motion.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

MessageList::MessageList(Builder builder, Estimator estimator, QWidget* parent)
    : QAbstractScrollArea(parent), m_builder(std::move(builder)), m_estimator(std::move(estimator)) {
    setObjectName(QStringLiteral("messageList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    // A scroll area's viewport stands on Base, and views that name no role of
    // their own would inherit it and draw their text in Text: a label given
    // WindowText (the user's white, the intro's accent) would not show it.
    viewport()->setBackgroundRole(QPalette::Window);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("MessageList { background: transparent; }"));
    verticalScrollBar()->setSingleStep(40);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_inLayout) m_stickToEnd = atEnd();
    });
    // A view reached with Tab scrolls into sight.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { showFocused(now); });
}

void MessageList::setKeys(const QList<Key>& keys) {
    if (keys == m_keys) {
        schedule();
        return;
    }
    std::vector<Slot> slots;
    slots.reserve(keys.size());
    QHash<Key, int> place;
    place.reserve(keys.size());
    for (Key key : keys) {
        auto it = m_place.constFind(key);
        if (it != m_place.constEnd()) {
            slots.push_back(std::move(m_slots[*it]));
            m_slots[*it].key = 0;
            m_slots[*it].view = nullptr;
        } else {
            Slot slot;
            slot.key = key;
            slots.push_back(std::move(slot));
        }
        place.insert(key, int(slots.size()) - 1);
    }
    for (Slot& gone : m_slots) {
        if (gone.view) {
            delete gone.view.data();
            --m_built;
        }
    }
    m_slots = std::move(slots);
    m_place = std::move(place);
    m_keys = keys;
    m_shown.clear();
    for (int i = 0; i < int(m_slots.size()); ++i)
        if (m_slots[i].view && m_slots[i].view->isVisible()) m_shown.append(i);
    schedule();
}

QWidget* MessageList::viewFor(Key key) const {
    auto it = m_place.constFind(key);
    return it == m_place.constEnd() ? nullptr : m_slots[*it].view.data();
}

QWidget* MessageList::ensureView(Key key) {
    auto it = m_place.constFind(key);
    if (it == m_place.constEnd()) return nullptr;
    const int index = *it;
    if (!m_slots[index].view) {
        QWidget* view = m_builder(key, viewport());
        view->hide();
        m_slots[index].view = view;
        m_slots[index].height = -1;
        m_slots[index].builtOnce = true;
        ++m_built;
    }
    return m_slots[index].view;
}

bool MessageList::builtBefore(Key key) const {
    auto it = m_place.constFind(key);
    return it != m_place.constEnd() && m_slots[*it].builtOnce;
}

void MessageList::viewChanged(Key key) {
    auto it = m_place.constFind(key);
    if (it == m_place.constEnd()) return;
    m_slots[*it].height = -1;
    schedule();
}

int MessageList::contentWidth() const { return qMax(100, viewport()->width() - 2 * kMarginX); }

int MessageList::heightOf(Slot& slot) {
    const int width = contentWidth();
    if (slot.view) {
        if (slot.height < 0) {
            const int wanted = slot.view->hasHeightForWidth() ? slot.view->heightForWidth(width)
                                                              : slot.view->sizeHint().height();
            slot.height = qMax(0, qMax(wanted, slot.view->minimumHeight()));
            const std::optional<int> known = slot.measured.find(width);
            if (known != slot.height) {
                // A new height at a known width: the content changed, and
                // what it measured at other widths no longer holds.
                if (known) slot.measured.clear();
                slot.measured.remember(width, slot.height);
            }
        }
        return slot.height;
    }
    if (const std::optional<int> known = slot.measured.find(width)) return *known;
    if (slot.estimate < 0 || slot.estimateWidth != width) {
        slot.estimate = m_estimator(slot.key, width);
        slot.estimateWidth = width;
    }
    return slot.estimate;
}

int MessageList::measure() {
    const int n = int(m_slots.size());
    m_top.resize(n);
    int y = kMarginY;
    for (int i = 0; i < n; ++i) {
        m_top[i] = y;
        y += heightOf(m_slots[i]) + (i + 1 < n ? kSpacing : 0);
    }
    return y + kMarginY;
}

bool MessageList::atEnd() const { return verticalScrollBar()->value() >= verticalScrollBar()->maximum(); }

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
    if (m_inLayout) return;
    m_inLayout = true;
    const int width = contentWidth();
    if (width != m_width) {
        m_width = width;
        for (Slot& slot : m_slots) slot.height = -1;
    }
    QScrollBar* bar = verticalScrollBar();
    const int viewportHeight = viewport()->height();
    const int n = int(m_slots.size());
    const bool stick = m_stickToEnd;
    int scrollY = bar->value() + (stick ? 0 : m_shift);
    m_shift = 0;
    int content = measure();
    if (stick) scrollY = qMax(0, content - viewportHeight);

    // The slot at `y` (the one starting last at or above it).
    auto slotAt = [this](int y) {
        const auto after = std::upper_bound(m_top.begin(), m_top.end(), y);
        return qMax(0, int(after - m_top.begin()) - 1);
    };

    // Builds what comes near the visible part; a view above it that turns
    // out taller or shorter than estimated moves the scroll position with it,
    // so what is on screen stays put.
    for (int pass = 0; pass < 3; ++pass) {
        bool changed = false;
        const int top = scrollY - kOverscan;
        const int bottom = scrollY + viewportHeight + kOverscan;
        for (int i = slotAt(top); i < n && m_top[i] <= bottom; ++i) {
            Slot& slot = m_slots[i];
            if (slot.view) continue;
            const int before = heightOf(slot);
            ensureView(slot.key);
            const int after = heightOf(m_slots[i]);
            if (after != before) {
                changed = true;
                if (!stick && m_top[i] < scrollY) scrollY += after - before;
            }
        }
        if (!changed) break;
        content = measure();
        if (stick) scrollY = qMax(0, content - viewportHeight);
    }

    const int maximum = qMax(0, content - viewportHeight);
    bar->setPageStep(viewportHeight);
    bar->setRange(0, maximum);
    bar->setValue(qBound(0, scrollY, maximum));
    scrollY = bar->value();

    // Shows and places the views near the visible part; hides the others
    // that were shown (unless they hold the focus).
    const int top = scrollY - kOverscan;
    const int bottom = scrollY + viewportHeight + kOverscan;
    QList<int> shown;
    QWidget* focus = focusWidget();
    for (int i = slotAt(top); i < n && m_top[i] <= bottom; ++i) {
        Slot& slot = m_slots[i];
        if (!slot.view) continue;
        const QRect place(kMarginX, m_top[i] - scrollY, width, slot.height);
        if (slot.view->geometry() != place) slot.view->setGeometry(place);
        if (!slot.view->isVisible()) slot.view->show();
        shown.append(i);
    }
    for (int i : std::as_const(m_shown)) {
        if (i >= n || shown.contains(i)) continue;
        QWidget* view = m_slots[i].view;
        if (!view) continue;
        if (focus && (view == focus || view->isAncestorOf(focus))) {
            view->move(kMarginX, m_top[i] - scrollY);
            shown.append(i);
            continue;
        }
        view->hide();
    }
    m_shown = std::move(shown);
    if (m_releaseBeyond > 0 && !m_holdReleases) {
        const int reach = releaseDistance();
        releaseOutside(scrollY - reach, scrollY + viewportHeight + reach);
    }
    m_stickToEnd = atEnd();
    m_inLayout = false;
    if (m_ahead > 0 && !m_idle->isActive() && nextToBuildAhead(bar->value()) >= 0) m_idle->start();
}

void MessageList::setBuildAhead(int pixels, int sliceMs) {
    m_ahead = qMax(0, pixels);
    m_sliceMs = qMax(1, sliceMs);
    if (!m_idle) {
        m_idle = new QTimer(this);
        m_idle->setSingleShot(true);
        m_idle->setInterval(0);
        connect(m_idle, &QTimer::timeout, this, &MessageList::buildAhead);
    }
    if (m_ahead > 0) m_idle->start();
    else m_idle->stop();
}

void MessageList::setReleaseBeyond(int pixels) {
    m_releaseBeyond = qMax(0, pixels);
    schedule();
}

int MessageList::releaseDistance() const {
    return m_releaseBeyond > 0 ? qMax(m_releaseBeyond, kOverscan + m_ahead + kReleaseSlack) : 0;
}

void MessageList::releaseOutside(int top, int bottom) {
    const int n = int(m_slots.size());
    if (int(m_top.size()) != n) return;
    // What the user is working in stays, however far it scrolled: the
    // window's focus (given back when the window is active again) too.
    const QWidget* held[] = {window()->focusWidget(), QApplication::focusWidget(), QWidget::mouseGrabber(),
                             QWidget::keyboardGrabber()};
    auto holds = [&held](QWidget* view) {
        for (const QWidget* w : held)
            if (w && (w == view || view->isAncestorOf(w))) return true;
        return false;
    };
    for (int i = 0; i < n; ++i) {
        Slot& slot = m_slots[i];
        if (!slot.view) continue;
        // The slot's height is the one it measured at this width, which it keeps.
        if (slot.height < 0) continue;
        if (m_top[i] + slot.height >= top && m_top[i] <= bottom) continue;
        QWidget* view = slot.view;
        if (holds(view)) continue;
        slot.view = nullptr;
        slot.height = -1;
        delete view;
        --m_built;
    }
}

int MessageList::nextToBuildAhead(int scrollY) const {
    const int n = int(m_slots.size());
    if (n == 0 || int(m_top.size()) != n || !isVisible()) return -1;
    const int top = scrollY - kOverscan;
    const int bottom = scrollY + viewport()->height() + kOverscan;
    const int first = int(std::upper_bound(m_top.begin(), m_top.end(), top) - m_top.begin()) - 1;
    int above = -1;
    for (int i = qMin(first, n - 1); i >= 0 && m_top[i] >= top - m_ahead; --i) {
        if (!m_slots[i].view) {
            above = i;
            break;
        }
    }
    int below = -1;
    for (int i = qMax(0, first); i < n && m_top[i] <= bottom + m_ahead; ++i) {
        if (m_top[i] > bottom && !m_slots[i].view) {
            below = i;
            break;
        }
    }
    if (above < 0) return below;
    if (below < 0) return above;
    // The nearer one: the distance of the slot's bottom above, of its top below.
    const int aboveBottom = above + 1 < n ? m_top[above + 1] - kSpacing : m_top[above];
    return top - aboveBottom <= m_top[below] - bottom ? above : below;
}

void MessageList::buildAhead() {
    if (m_inLayout || m_pending) {
        // A layout is on its way; it starts this again.
        return;
    }
    if (int(m_top.size()) != int(m_slots.size()) || contentWidth() != m_width) return;
    QElapsedTimer slice;
    slice.start();
    bool built = false;
    while (slice.elapsed() < m_sliceMs) {
        // Where the visible part will be once the views built above it count.
        const int scrollY = verticalScrollBar()->value() + m_shift;
        const int i = nextToBuildAhead(scrollY);
        if (i < 0) break;
        const int before = heightOf(m_slots[i]);
        QWidget* view = ensureView(m_slots[i].key);
        // Polished and laid out now, hidden, so its first show in a frame
        // only moves it.
        view->ensurePolished();
        const int after = heightOf(m_slots[i]);
        view->resize(m_width, after);
        if (QLayout* layout = view->layout()) layout->activate();
        if (m_top[i] < scrollY) m_shift += after - before;
        if (after != before) measure();
        built = true;
    }
    if (built) relayout();
}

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
        for (int i : std::as_const(m_shown))
            if (i < int(m_slots.size())) m_slots[i].height = -1;
        schedule();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void MessageList::scrollToEnd(bool animated, int durationMs) {
    relayout();
    QScrollBar* bar = verticalScrollBar();
    const int duration = animated ? Motion::scaled(durationMs) : 0;
    if (duration <= 0) {
        if (m_scroll) m_scroll->stop();
        bar->setValue(bar->maximum());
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
    m_scroll->disconnect(this);
    m_scroll->setDuration(duration);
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
    if (!focus || !viewport()->isAncestorOf(focus)) return;
    QWidget* view = focus;
    while (view && view->parentWidget() != viewport()) view = view->parentWidget();
    if (!view) return;
    const QRect inViewport(focus->mapTo(viewport(), QPoint(0, 0)), focus->size());
    QScrollBar* bar = verticalScrollBar();
    // The widget that lost the focus is handed to others after this: it is
    // released by the next layout, not by this one.
    m_holdReleases = true;
    if (inViewport.top() < 0) bar->setValue(bar->value() + inViewport.top() - kSpacing);
    else if (inViewport.bottom() > viewport()->height())
        bar->setValue(bar->value() + inViewport.bottom() - viewport()->height() + kSpacing);
    m_holdReleases = false;
    if (m_releaseBeyond > 0) schedule();
}
