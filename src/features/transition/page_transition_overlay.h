#pragma once

#include "features/transition/page_transition.h"

#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

// Plays one page transition over its parent: the page below as it was when
// the navigation happened, the incoming page as it was when it was built,
// painted together on every tick of the display. The live page lies under the
// overlay and takes over when the overlay is gone.
//
// Played backwards, `page` is the one leaving and `below` the one coming in:
// the leaving page's frames run from v = 1 (or where they stood) back to 0.
class PageTransitionOverlay : public QWidget {
    Q_OBJECT
public:
    PageTransitionOverlay(PageTransitionKind kind, QPixmap below, QPixmap page, PageTransitionPainter painter,
                          std::chrono::milliseconds duration, QWidget* parent);  // scaled by Motion

    PageTransitionKind kind() const { return m_kind; }
    double value() const { return m_value; }
    bool isRunning() const;
    bool isReversed() const { return m_reversed; }
    const QPixmap& page() const { return m_page; }

    // Before start(): run from v = `from` back to 0, in the share of the
    // duration that distance takes.
    void playBackwards(double from = 1);
    // With animations switched off (a zero duration) it ends at once.
    void start();
    // Stops the clock and shows the frame at v.
    void setValue(double v);
    // Jumps to the end; finished() follows.
    void finish();

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PageTransitionKind m_kind;
    QPixmap m_below;
    QPixmap m_page;
    PageTransitionPainter m_painter;
    QVariantAnimation* m_animation;
    double m_value = 0;
    double m_from = 0;
    bool m_reversed = false;
    bool m_done = false;
};
