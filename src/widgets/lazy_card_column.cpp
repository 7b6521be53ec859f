#include "widgets/lazy_card_column.h"

#include <QEvent>
#include <QScrollBar>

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
}

// The cards go with the column's widget, after this destructor: they must
// not report to it then.
LazyCardColumn::~LazyCardColumn() {
    for (QWidget* card : std::as_const(m_watched)) disconnect(card, nullptr, this, nullptr);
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
        m_topsDirty = true;
    }
    const int viewHeight = std::max(1, viewport()->height());
    const qsizetype n = m_heights.size();
    // Cards are made from a screen above the view to two below it; measuring
    // them may move what follows, which a further pass settles.
    qsizetype first = 0, last = 0;
    for (int pass = 0; pass < 3; ++pass) {
        if (m_topsDirty) recomputeTops();
        const int top = verticalScrollBar()->value();
        const int from = top - viewHeight;
        const int to = top + 2 * viewHeight;
        first = std::upper_bound(m_tops.cbegin() + 1, m_tops.cend(), from) - m_tops.cbegin() - 1;
        last = std::upper_bound(m_tops.cbegin(), m_tops.cend() - 1, to) - m_tops.cbegin();
        first = std::clamp<qsizetype>(first, 0, n);
        last = std::clamp<qsizetype>(last, first, n);
        bool moved = false;
        for (qsizetype i = first; i < last; ++i) {
            QWidget* card = m_cards[i];
            if (!card) {
                card = m_cardOf(i);
                if (!card) continue;
                m_cards[i] = card;
                if (card->parentWidget() != m_column) card->setParent(m_column);
                if (!m_watched.contains(card)) {
                    m_watched.insert(card);
                    card->installEventFilter(this);
                    connect(card, &QObject::destroyed, this, &LazyCardColumn::forget);
                }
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
    const int total = n > 0 ? m_tops[n] - m_spacing + m_margin : 0;
    m_column->resize(viewport()->width(), std::max(0, total));
    placed(m_placed, changed);
    m_laying = false;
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

void LazyCardColumn::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    relayout();
}

bool LazyCardColumn::focusNextPrevChild(bool next) {
    const bool moved = QScrollArea::focusNextPrevChild(next);
    // The focused card scrolled into view may bring the next ones near.
    relayout();
    return moved;
}
