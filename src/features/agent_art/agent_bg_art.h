#pragma once

#include "features/agents/dornell_agent.h"

#include <QPixmap>
#include <QWidget>

class AnimationLoop;
class QPainter;

// The decoration behind an assistant's chat screen, in its accent colour, on
// an 18 s loop: a hairline grid with pulsing dots for zarvo, still hexagon
// outlines for selka, nothing for the others. It fills the space it is given
// and lets every pointer event through to what lies under it. The loop runs
// only while it is on screen, and each frame repaints only the pulsing dots
// whose alpha moved.
class AgentBgArt final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 18000;
    static constexpr int kDots = 20;

    AgentBgArt(DornellAgent agent, bool dark, QWidget* parent = nullptr);

    const DornellAgent& agent() const { return m_agent; }
    void setAgent(DornellAgent agent);
    bool dark() const { return m_dark; }
    void setDark(bool dark);

    bool isRunning() const;
    double phase() const;

    // The whole decoration for an area of `size` at loop time `t`.
    static void paint(QPainter& painter, const QSizeF& size, const DornellAgent& agent, double t, bool dark);
    // Centre of pulsing dot `i` in an area of `size`.
    static QPointF dotCentre(int i, const QSizeF& size);
    // One period of zarvo's grid, at `dpr`: tiled from the area's corner, it
    // gives the pixels of the whole grid drawn line by line. The last period
    // of an area a whole number of periods wide (`lastColumn`) or high
    // (`lastRow`) has no hairline beyond it to spill into its edge. Null when
    // a period is no whole number of device pixels at that ratio.
    static QPixmap gridTile(const QColor& accent, bool dark, qreal dpr, bool lastColumn = false, bool lastRow = false);
    // Zarvo's grid over `area` of a widget of `size`, from tiles made for the
    // painter's ratio and kept in `tiles` (four, null until needed); false,
    // painting nothing, at a ratio without tiles.
    static bool paintGridTiled(QPainter& p, const QRegion& area, const QSize& size, const QColor& accent, bool dark,
                               QPixmap* tiles);
    static constexpr int kGridStep = 40;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void frame();
    const QPixmap& stillLayer();
    void paintStill(QPainter& p, const QRegion& region);

    DornellAgent m_agent;
    bool m_dark;
    AnimationLoop* m_loop;
    QPixmap m_still;  // hexagons (or the grid at an odd ratio), drawn once per size, colour and theme
    QPixmap m_tiles[4];  // the grid's period, inside and at the edges, drawn once per colour, theme and ratio
    int m_dotAlpha[kDots] = {};  // as last painted, so only dots that change repaint
};
