#include "widgets/lazy_card_column.h"

#include "design_system/atoms/focus_ring.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int kFallbackEstimate = 160;
}

LazyCardColumn::LazyCardColumn(CardOf cardOf, QWidget* parent)
    : QScrollArea(parent), m_cardOf(std::move(cardOf)), m_column(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setWidget(m_column);
    setFocusPolicy(Qt::NoFocus);
}

void LazyCardColumn::setScrollStop() {
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::attach(this, 8);
}

// The cards go with the column's widget, after this destructor: they must
// not report to it then.
LazyCardColumn::~LazyCardColumn() {
    for (QWidget* card : std::as_const(m_watched)) disconnect(card, nullptr, this, nullptr);
    // Deleting the cards below moves the focus; the handler must not see a
    // column that is already half gone.
    disconnect(qApp, nullptr, this, nullptr);
}

void LazyCardColumn::setMargin(int margin) {
    m_margin = margin;
    m_topsDirty = true;
    m_measuredWidth = -1;
    relayout();
}

void LazyCardColumn::setSpacing(int spacing) {
    m_spacing = spacing;
    m_topsDirty = true;
    relayout();
}

void LazyCardColumn::setCount(qsizetype count) {
    m_cards.fill(nullptr, count);
    m_heights.fill(0, count);
    m_topsDirty = true;
    relayout();
}

int LazyCardColumn::measure(QWidget* card, int width) {
    auto known = m_measured.constFind(card);
    if (known != m_measured.constEnd()) return *known;
    const int h = card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
    m_measured.insert(card, h);
    return h;
}

void LazyCardColumn::recomputeTops() {
    const int guess = m_estimate > 0 ? m_estimate : kFallbackEstimate;
    const qsizetype n = m_heights.size();
    m_tops.resize(n + 1);
    int* tops = m_tops.data();
    const int* heights = m_heights.constData();
    int y = m_margin;
    for (qsizetype i = 0; i < n; ++i) {
        tops[i] = y;
        y += (heights[i] > 0 ? heights[i] : guess) + m_spacing;
    }
    tops[n] = y;
    m_topsDirty = false;
}

void LazyCardColumn::relayout() {
    if (m_laying) return;
    m_laying = true;
    const int width = std::max(1, viewport()->width() - 2 * m_margin);
    if (width != m_measuredWidth) {
        m_measuredWidth = width;
        m_measured.clear();
        m_heights.fill(0, m_heights.size());
        // The estimate was a card's height at the old width (a card measured
        // before the column had its width is far too tall).
        m_estimate = 0;
        m_topsDirty = true;
    }
    const int viewHeight = this->viewHeight();
    const qsizetype n = m_heights.size();
    // Cards are made from a screen above the view to two below it; measuring
    // them may move what follows, which further passes settle.
    qsizetype first = 0, last = 0;
    // An idle turn makes at least one, or the deferred cards would never come.
    int outsideLeft = m_outsidePerTurn < 0 || m_makeAllNear
                          ? -1
                          : (m_idleTurn ? std::max(1, m_outsidePerTurn) : m_outsidePerTurn);
    m_deferred = false;
    for (int pass = 0; pass < 6; ++pass) {
        if (m_topsDirty) recomputeTops();
        const int top = viewTop();
        const int from = top - viewHeight;
        const int to = top + 2 * viewHeight;
        first = std::upper_bound(m_tops.cbegin() + 1, m_tops.cend(), from) - m_tops.cbegin() - 1;
        last = std::upper_bound(m_tops.cbegin(), m_tops.cend() - 1, to) - m_tops.cbegin();
        first = std::clamp<qsizetype>(first, 0, n);
        last = std::clamp<qsizetype>(last, first, n);
        bool moved = false;
        m_deferred = false;
        for (qsizetype i = first; i < last; ++i) {
            QWidget* card = m_cards[i];
            if (!card) {
                const bool inView = m_tops[i + 1] > top && m_tops[i] < top + viewHeight;
                if (!inView && outsideLeft >= 0) {
                    if (outsideLeft == 0) {
                        m_deferred = true;
                        continue;
                    }
                    --outsideLeft;
                }
                if (!(card = make(i))) continue;
            }
            const int h = measure(card, width);
            if (m_estimate == 0 && isTypical(card)) {
                m_estimate = h;
                moved = true;
            }
            if (m_heights[i] != h) {
                m_heights[i] = h;
                moved = true;
            }
        }
        if (!moved) break;
        m_topsDirty = true;
    }
    if (m_topsDirty) recomputeTops();

    QList<QWidget*> now;
    now.reserve(last - first);
    for (qsizetype i = first; i < last; ++i) {
        QWidget* card = m_cards[i];
        if (!card) continue;
        card->setGeometry(m_margin, m_tops[i] + offsetOf(card, m_heights[i]), width, m_heights[i]);
        if (card->isHidden()) card->show();
        now << card;
    }
    for (QWidget* card : std::as_const(m_placed))
        if (!now.contains(card)) card->hide();
    const bool changed = now != m_placed;
    m_placed = now;
    m_lastPlaced = last;
    resizeColumn();
    if (m_chainsFocus && changed) {
        m_chainDirty = true;
        if (keyboardIsHere()) chainFocus();
    }
    placed(m_placed, changed);
    m_laying = false;
    if (changed) releaseFar();
    if (!m_preparePending && (m_deferred || (m_prepareAhead > 0 && last < n))) {
        m_preparePending = true;
        QTimer::singleShot(0, this, &LazyCardColumn::prepareNext);
    }
}

int LazyCardColumn::topOf(qsizetype index) {
    if (m_topsDirty) recomputeTops();
    return m_tops.value(std::clamp<qsizetype>(index, 0, m_cards.size()), m_margin);
}

// Inside an outer scroll the view is the part of its viewport over the column.
int LazyCardColumn::viewTop() const {
    if (!m_outer) return verticalScrollBar()->value();
    QWidget* outerView = m_outer->viewport();
    return outerView->isAncestorOf(m_column) ? -m_column->mapTo(outerView, QPoint(0, 0)).y() : 0;
}

int LazyCardColumn::viewHeight() const {
    return std::max(1, m_outer ? m_outer->viewport()->height() : viewport()->height());
}

QWidget* LazyCardColumn::make(qsizetype index) {
    QWidget* card = m_cardOf(index);
    if (!card) return nullptr;
    m_cards[index] = card;
    if (card->parentWidget() != m_column) card->setParent(m_column);
    // Hidden until placed: one made while the column is not shown yet would
    // otherwise show with it, wherever it stands, a card made for a first
    // guess of the heights and then left out included.
    if (!m_placed.contains(card)) card->hide();
    if (!m_watched.contains(card)) {
        m_watched.insert(card);
        card->installEventFilter(this);
        connect(card, &QObject::destroyed, this, &LazyCardColumn::forget);
    }
    return card;
}

void LazyCardColumn::resizeColumn() {
    const qsizetype n = m_heights.size();
    const int total = std::max(0, n > 0 ? m_tops[n] - m_spacing + m_margin : 0);
    m_column->resize(viewport()->width(), total);
    if (m_outer && height() != total) setStandingHeight(total);
}

void LazyCardColumn::setStandingHeight(int height) {
    setFixedHeight(height);
    if (m_settlePending) return;
    m_settlePending = true;
    QTimer::singleShot(0, this, [this] {
        m_settlePending = false;
        settleLayoutsAbove(this);
    });
}

void settleLayoutsAbove(QWidget* widget) {
    if (!widget->isVisible()) return;
    // Activating a layout that is in place does nothing; one whose request
    // was lost between nested layouts runs now. A page that sizes its
    // content to fit learns the new size from a posted request: it is asked
    // now, so its scroll range is the new one. What all this moves may ask
    // once more.
    for (int pass = 0; pass < 3; ++pass) {
        bool ran = false;
        for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
            if (QLayout* layout = w->layout()) ran = layout->activate() || ran;
            auto* page = qobject_cast<QScrollArea*>(w);
            if (page && page->widgetResizable() && page->widget() && page->widget()->isAncestorOf(widget)) {
                const QSize before = page->widget()->size();
                QEvent request(QEvent::LayoutRequest);
                QCoreApplication::sendEvent(page, &request);
                ran = ran || page->widget()->size() != before;
            }
            if (w->isWindow()) break;
        }
        if (!ran) return;
    }
}

void LazyCardColumn::setPrepareAhead(int screens) { m_prepareAhead = std::max(0, screens); }

void LazyCardColumn::setReleaseBeyond(int pixels, ReleaseCard release) {
    m_releaseBeyond = std::max(0, pixels);
    m_release = std::move(release);
}

// Cards far from the view go back to their owner; the heights they measured
// stand in for them.
void LazyCardColumn::releaseFar() {
    if (m_releaseBeyond <= 0 || !m_release || m_topsDirty) return;
    const int top = viewTop(), height = viewHeight();
    const int keepFrom = top - height - m_releaseBeyond;
    const int keepTo = top + (2 + m_prepareAhead) * height + m_releaseBeyond;
    QWidget* const held[] = {QApplication::focusWidget(), QWidget::mouseGrabber(), QWidget::keyboardGrabber()};
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        QWidget* card = m_cards[i];
        if (!card || (m_tops[i + 1] > keepFrom && m_tops[i] < keepTo) || m_placed.contains(card)) continue;
        bool pinned = false;
        for (QWidget* w : held) pinned = pinned || (w && (w == card || card->isAncestorOf(w)));
        if (pinned) continue;
        QPointer<QWidget> alive(card);
        if (!m_release(i, card)) continue;
        // Deleted later: it is out of the column now.
        if (alive) {
            disconnect(card, nullptr, this, nullptr);
            card->removeEventFilter(this);
            card->hide();
            forget(card);
        }
    }
}

void LazyCardColumn::setMakeOutsideViewPerTurn(int cards) { m_outsidePerTurn = cards < 0 ? -1 : cards; }

// One card below the placed ones, made, measured and laid out hidden, so that
// the scroll finds it ready; only what lies below the view moves.
void LazyCardColumn::prepareNext() {
    m_preparePending = false;
    if (m_laying || m_measuredWidth < 0 || !isVisible()) return;
    // The cards near the view left unmade come first, placed as they are made.
    if (m_deferred) {
        m_idleTurn = true;
        relayout();
        m_idleTurn = false;
        return;
    }
    if (m_prepareAhead <= 0) return;
    if (m_topsDirty) recomputeTops();
    const qsizetype n = m_heights.size();
    const int to = viewTop() + (2 + m_prepareAhead) * viewHeight();
    const qsizetype end =
        std::clamp<qsizetype>(std::upper_bound(m_tops.cbegin(), m_tops.cend() - 1, to) - m_tops.cbegin(), 0, n);
    qsizetype i = std::clamp<qsizetype>(m_lastPlaced, 0, n);
    while (i < end && m_cards[i]) ++i;
    if (i >= end) return;
    QWidget* card = make(i);
    if (!card) return;
    // Its own layout's first request, answered now, is no change to measure again for.
    QCoreApplication::sendPostedEvents(card, QEvent::LayoutRequest);
    card->ensurePolished();
    const int h = measure(card, m_measuredWidth);
    if (m_heights[i] != h) {
        m_heights[i] = h;
        recomputeTops();
        resizeColumn();
    }
    card->setGeometry(m_margin, m_tops[i], m_measuredWidth, h);
    if (QLayout* layout = card->layout()) layout->activate();
    m_preparePending = true;
    QTimer::singleShot(0, this, &LazyCardColumn::prepareNext);
}

void LazyCardColumn::scrollWith(QAbstractScrollArea* outer) {
    m_outer = outer;
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const auto again = [this] { relayout(); };
    connect(outer->verticalScrollBar(), &QScrollBar::valueChanged, this, again);
    // The page's content grew or shrank: the column may have moved in it.
    connect(outer->verticalScrollBar(), &QScrollBar::rangeChanged, this, again);
    outer->viewport()->installEventFilter(this);
    relayout();
}

void LazyCardColumn::chainFocusFrom(QWidget* start) {
    m_focusStart = start;
    if (!m_chainsFocus) {
        // Chaining costs a frame's worth on a long list: it is done when the
        // keyboard comes to the column, not on every scroll.
        connect(qApp, &QApplication::focusChanged, this, [this] {
            if (m_chainDirty && keyboardIsHere()) chainFocus();
        });
    }
    m_chainsFocus = true;
    m_chainDirty = true;
    if (keyboardIsHere()) chainFocus();
}

bool LazyCardColumn::keyboardIsHere() const {
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == m_focusStart || m_column->isAncestorOf(focus));
}

void LazyCardColumn::chainFocus() {
    m_chainDirty = false;
    QWidget* previous = m_focusStart;
    for (QWidget* card : std::as_const(m_placed)) {
        QList<QWidget*> stops;
        if (card->focusPolicy() & Qt::TabFocus) stops << card;
        for (QWidget* child : card->findChildren<QWidget*>())
            if (child->focusPolicy() & Qt::TabFocus) stops << child;
        for (QWidget* stop : std::as_const(stops)) {
            if (previous) QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

void LazyCardColumn::remeasure(QWidget* card) {
    m_measured.remove(card);
    if (!m_laying) relayout();
}

void LazyCardColumn::forget(QObject* gone) {
    auto* card = static_cast<QWidget*>(gone);
    m_measured.remove(card);
    m_watched.remove(card);
    m_placed.removeAll(card);
    for (QWidget*& c : m_cards)
        if (c == card) c = nullptr;
}

bool LazyCardColumn::eventFilter(QObject* watched, QEvent* event) {
    // Only a resize asks for the outer area: while that area is being
    // destroyed its viewport still gets events, and it is no longer one.
    if (event->type() == QEvent::Resize) {
        if (m_outer && watched == m_outer->viewport()) relayout();
        return QScrollArea::eventFilter(watched, event);
    }
    // A card that changed its size hint is measured again.
    if (event->type() == QEvent::LayoutRequest && watched->isWidgetType()) {
        auto* card = static_cast<QWidget*>(watched);
        if (m_measured.remove(card) > 0 && !m_laying) relayout();
    }
    return QScrollArea::eventFilter(watched, event);
}

void LazyCardColumn::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    relayout();
}

void LazyCardColumn::moveEvent(QMoveEvent* event) {
    QScrollArea::moveEvent(event);
    if (m_outer) relayout();
}

void LazyCardColumn::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    relayout();
}

bool LazyCardColumn::focusNextPrevChild(bool next) {
    // The keyboard goes to the next card: the ones left unmade near the view come now.
    if (m_deferred && !m_laying) {
        m_makeAllNear = true;
        relayout();
        m_makeAllNear = false;
    }
    const bool moved = QScrollArea::focusNextPrevChild(next);
    // The focused card scrolled into view may bring the next ones near.
    relayout();
    return moved;
}
