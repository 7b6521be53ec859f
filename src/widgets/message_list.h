#pragma once

#include "design_system/atoms/recent_heights.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>

class QTimer;
class QVariantAnimation;

// The scrolling column of the chat: one view per key, built the first time
// it comes near the visible part and then kept (and updated in place by the
// owner) until its key leaves the list. Views not built yet count with an
// estimated height, so a long conversation opens by building only what shows.
// With setReleaseBeyond() views far out of view are deleted and built again
// from the model when they come near, so a long scroll does not keep every
// view it passed.
//
// Views are laid out at the column's width with their heightForWidth. While
// the list sits at its end it stays there as views are added or grow.
class MessageList final : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Key = quint64;
    using Builder = std::function<QWidget*(Key key, QWidget* parent)>;
    using Estimator = std::function<int(Key key, int width)>;

    static constexpr int kSpacing = 14;
    static constexpr int kMarginX = 24;
    static constexpr int kMarginY = 20;
    // Views are built this far beyond the visible part.
    static constexpr int kOverscan = 400;
    // How much further than the build reach a view must be to be released,
    // so a scroll back and forth by a little does not build it again.
    static constexpr int kReleaseSlack = 600;
    static constexpr int kScrollMs = 250;

    MessageList(Builder builder, Estimator estimator, QWidget* parent = nullptr);

    // The keys in display order. Views of keys that left are deleted; new
    // keys are built when they come into view.
    void setKeys(const QList<Key>& keys);
    const QList<Key>& keys() const { return m_keys; }
    // The view of `key` when it has been built.
    QWidget* viewFor(Key key) const;
    // Builds it if needed.
    QWidget* ensureView(Key key);
    int builtCount() const { return m_built; }
    // Whether `key`'s view has been built before; inside the builder, true
    // when the view is being built again after its release.
    bool builtBefore(Key key) const;
    // A built view changed its height.
    void viewChanged(Key key);

    // Animates to the end (ease-out, 250 ms unless told); at once when not animated.
    void scrollToEnd(bool animated = true, int durationMs = kScrollMs);
    bool atEnd() const;
    // Lays out now rather than on the next turn of the event loop.
    void layoutNow();
    // Builds views up to `pixels` beyond the built part, nearest the visible
    // part first, while the event loop is idle, at most about `sliceMs` at a
    // time, so a scroll finds them built. 0 (the default) builds none ahead.
    void setBuildAhead(int pixels, int sliceMs = 4);
    // Deletes the views lying more than `pixels` beyond the visible part
    // (never closer than the build reach plus kReleaseSlack), keeping their
    // measured heights so nothing moves; a view holding the focus or the
    // mouse stays. The owner builds the view from its model when it comes
    // near again. 0 (the default) keeps every view.
    void setReleaseBeyond(int pixels);
    // The distance actually used, 0 when views are kept.
    int releaseDistance() const;
    int contentWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Slot {
        Key key = 0;
        QPointer<QWidget> view;
        int height = -1;  // measured at m_width, -1 when not measured
        int estimate = -1;
        int estimateWidth = -1;
        // Heights the view measured at its last widths, used while it is released.
        RecentHeights<int, 3> measured;
        bool builtOnce = false;
    };
    int heightOf(Slot& slot);
    // Offsets of every slot from the top, and the content's height.
    int measure();
    void schedule();
    void relayout();
    void showFocused(QWidget* focus);
    // The unbuilt slot nearest the visible part (the list scrolled to
    // `scrollY`) within the build-ahead reach, or -1.
    int nextToBuildAhead(int scrollY) const;
    void buildAhead();
    // Deletes the built views outside [top, bottom] of the content that may go.
    void releaseOutside(int top, int bottom);

    Builder m_builder;
    Estimator m_estimator;
    QList<Key> m_keys;
    std::vector<Slot> m_slots;     // in display order
    QHash<Key, int> m_place;       // key -> index in m_slots
    std::vector<int> m_top;        // each slot's top, from the last measure()
    QList<int> m_shown;            // slots whose views are shown
    int m_built = 0;
    int m_width = -1;
    bool m_pending = false;
    bool m_inLayout = false;
    bool m_stickToEnd = true;
    int m_ahead = 0;
    int m_sliceMs = 4;
    int m_releaseBeyond = 0;
    // Set while the list scrolls from inside a focus change, when the widget
    // losing the focus may still be in use by whoever is told next.
    bool m_holdReleases = false;
    QTimer* m_idle = nullptr;
    // How far views built ahead above the visible part moved it; the next
    // layout scrolls by as much so what shows stays put.
    int m_shift = 0;
    QVariantAnimation* m_scroll = nullptr;
};
