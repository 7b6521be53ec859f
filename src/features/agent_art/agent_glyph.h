#pragma once

#include "features/agents/dornell_agent.h"

#include <QPixmap>
#include <QWidget>

class AnimationLoop;
class QPainter;

// An assistant's emblem (circuit, bloom or lattice) in its accent colours,
// size x size, with an optional slow 14 s loop. The loop runs only while
// animated and on screen; turning the animation off freezes the emblem in
// the pose it had, and turning it on again resumes from there. A glyph that
// never ran shows the still pose. It takes no pointer events: clicks and
// hover belong to what it sits in.
class AgentGlyph final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 14000;

    AgentGlyph(DornellAgent agent, int size, bool animate, QWidget* parent = nullptr);

    const DornellAgent& agent() const { return m_agent; }
    void setAgent(DornellAgent agent);
    int side() const { return m_size; }
    void setSide(int size);
    bool animate() const { return m_animate; }
    void setAnimate(bool animate);
    // Cut the emblem to the avatar's rounded square (corner radius 0.28 x size).
    void setRoundedClip(bool clip);
    bool roundedClip() const { return m_roundedClip; }

    bool isRunning() const;
    // Where in its loop the emblem stands (0 to 1).
    double phase() const;

    // How many poses of a loop differ visibly at this size: a quarter pixel
    // of the ring's or the petals' travel, a few alpha steps of the dots.
    // The glyph repaints only when its loop moves on to the next one.
    static int posesPerLoop(AgentGlyphKind kind, int size);

    // The emblem drawn into `square`: the still pose when `moving` is false,
    // else the pose at `t` of the loop.
    static void paint(QPainter& painter, const QRectF& square, const DornellAgent& agent, double t,
                      bool moving);

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void frame();

    DornellAgent m_agent;
    int m_size;
    bool m_animate;
    bool m_roundedClip = false;
    // Once the loop has run, the emblem keeps its moving pose, frozen or not.
    bool m_posed = false;
    int m_pose = -1;  // the pose last painted
    // The emblem as last drawn, and its pose: what scrolls or fades under it
    // repaints it far more often than its loop moves on.
    QPixmap m_picture;
    int m_picturePose = -1;
    AnimationLoop* m_loop;
};
