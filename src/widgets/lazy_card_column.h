#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QSet>

#include <functional>

// A scrolling column of cards of which only those near the view exist as
// placed widgets: the owner makes (or keeps) the card of a position when it
// comes near, and the rest of the column stands as estimated heights. For
// long lists whose cards are costly to lay out (hundreds of wrapped texts).
class LazyCardColumn : public QScrollArea {
    Q_OBJECT
public:
    // The card at a position, parented to `column()`; called only for
    // positions near the view. The owner keeps it (and may delete it: the
    // column then forgets it).
    using CardOf = std::function<QWidget*(qsizetype index)>;
    // Gives back the card of a position far out of view: the owner forgets
    // it and deletes it (now or later) and returns true, or returns false to
    // keep it (a card with something under way, which it then pins).
    using ReleaseCard = std::function<bool(qsizetype index, QWidget* card)>;

    explicit LazyCardColumn(CardOf cardOf, QWidget* parent = nullptr);
    ~LazyCardColumn() override;

    QWidget* column() const { return m_column; }
    void setMargin(int margin);
    int margin() const { return m_margin; }
    void setSpacing(int spacing);

    // A new list of `count` positions: cards are asked for again as they near
    // the view; heights already measured for a card are kept.
    void setCount(qsizetype count);
    qsizetype count() const { return m_cards.size(); }
    // Places the cards near the view now.
    void relayout();
    // The cards placed, in order.
    QList<QWidget*> placedCards() const { return m_placed; }
    // Where position `index` starts in the column, measured or estimated now.
    int topOf(qsizetype index);
    // Measures `card` again (it changed without a new size hint) and places anew.
    void remeasure(QWidget* card);
    // For a column that is one part of a longer scrolling page: it does not
    // scroll itself but stands at its whole height inside `outer`, and the
    // view is the part of `outer`'s viewport it shows.
    void scrollWith(QAbstractScrollArea* outer);
    // Cards up to `screens` further below the placed ones are made, measured
    // and laid out hidden, one an idle turn of the event loop, so that a
    // scroll finds them ready instead of building them within its frame.
    void setPrepareAhead(int screens);
    // Of the cards near the view but not in it, at most `cards` are made
    // within one placing; the others follow in idle turns, `cards` a turn
    // (at least one). Cards in view are always made at once. A search that
    // brings a dozen unmade cards near then makes only those the user sees.
    // Tab or Shift+Tab from inside the column makes the ones left at once, so
    // the keyboard finds the next card. Negative (the default): every card
    // near the view is made at once.
    void setMakeOutsideViewPerTurn(int cards);
    // Cards lying more than `pixels` beyond the reach where cards are made
    // (a screen above the view, two and the prepared ones below) are given
    // back through `release`; their measured heights stay, so nothing moves,
    // and `CardOf` makes them again when they come near. What a card holds
    // that must survive is kept by the owner, not by the card. A card with
    // the focus or a grab is never given back. 0 (the default) keeps every card.
    void setReleaseBeyond(int pixels, ReleaseCard release);
    // The column is no Tab stop of its own (it would show no ring): the
    // keyboard goes through its cards' stops. A list whose cards may hold
    // none makes it one, drawn with the focus ring, whose keys scroll it.
    void setScrollStop();
    // Tab runs from `start` through the placed cards' stops in their order
    // (cards are made in whatever order the scroll brings them); the chain is
    // set while the focus is on `start` or in the column.
    void chainFocusFrom(QWidget* start);

protected:
    // How far below its place a card stands now (a card sliding in).
    virtual int offsetOf(QWidget* card, int height) const {
        Q_UNUSED(card);
        Q_UNUSED(height);
        return 0;
    }
    // Whether the card's height is the one to estimate the unmade cards by.
    virtual bool isTypical(QWidget* card) const {
        Q_UNUSED(card);
        return true;
    }
    // After every placing: the cards placed, and whether they differ from
    // the last placing's.
    virtual void placed(const QList<QWidget*>& cards, bool changed) {
        Q_UNUSED(cards);
        Q_UNUSED(changed);
    }

    // Gives the column a new standing height in its page and sees, in the
    // next turn, that the page's layouts have taken it up.
    void setStandingHeight(int height);

    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int measure(QWidget* card, int width);
    void recomputeTops();
    void forget(QObject* card);
    void chainFocus();
    bool keyboardIsHere() const;
    QWidget* make(qsizetype index);
    void resizeColumn();
    void prepareNext();
    void releaseFar();
    int viewTop() const;
    int viewHeight() const;

    CardOf m_cardOf;
    QWidget* m_column;
    int m_margin = 0;
    int m_spacing = 0;
    // Per position: its card once asked for, and its height (0 until
    // measured: the estimate stands in); m_tops holds where each starts.
    QList<QWidget*> m_cards;
    QList<int> m_heights;
    QList<int> m_tops;
    bool m_topsDirty = true;
    QHash<QWidget*, int> m_measured;  // at m_measuredWidth
    QSet<QWidget*> m_watched;
    int m_measuredWidth = -1;
    int m_estimate = 0;
    QList<QWidget*> m_placed;
    bool m_laying = false;
    QPointer<QAbstractScrollArea> m_outer;
    QPointer<QWidget> m_focusStart;
    bool m_chainsFocus = false;
    bool m_chainDirty = false;
    qsizetype m_lastPlaced = 0;  // the position after the last placed one
    int m_prepareAhead = 0;
    bool m_preparePending = false;
    bool m_settlePending = false;
    int m_outsidePerTurn = -1;
    bool m_deferred = false;  // cards near the view were left unmade by the last placing
    bool m_idleTurn = false;
    bool m_makeAllNear = false;  // this placing makes every card near the view
    int m_releaseBeyond = 0;
    ReleaseCard m_release;
};

// Runs now whatever layouts above `widget` are out of date, innermost first,
// so that a part that grew in a page is in place before anyone measures.
void settleLayoutsAbove(QWidget* widget);
