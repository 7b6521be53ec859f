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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void frame();
    const QPixmap& stillLayer();

    DornellAgent m_agent;
    bool m_dark;
    AnimationLoop* m_loop;
    QPixmap m_still;  // grid or hexagons, drawn once per size, colour and theme
    int m_dotAlpha[kDots] = {};  // as last painted, so only dots that change repaint
};
