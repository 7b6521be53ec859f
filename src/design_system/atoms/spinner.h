#pragma once

#include <QColor>
#include <QObject>
#include <QRectF>

class AnimationLoop;
class QPainter;
class QWidget;

// The indeterminate circular progress: an arc whose head and tail chase each
// other around a turning circle. A host widget owns one, turns it on while
// busy and draws it from its paintEvent; it repaints the host on each frame
// while the host is on screen.
class Spinner final : public QObject {
    Q_OBJECT
public:
    // One stretch-and-shrink of the arc; four of them make a whole number of
    // turns, so the loop is four cycles long.
    static constexpr int cycleMs = 1333;
    static constexpr int loopMs = 4 * cycleMs;

    explicit Spinner(QWidget* host);

    void setRunning(bool running);
    bool isRunning() const;
    // 0..1 through the four-cycle loop.
    double phase() const;

    // The arc at `phase`, as a `stroke`-wide round-capped line inside the
    // square `bounds` (its width is the circle's outer diameter).
    static void paint(QPainter& painter, const QRectF& bounds, const QColor& color, double phase,
                      qreal stroke);
    void paint(QPainter& painter, const QRectF& bounds, const QColor& color, qreal stroke) const;

    // The arc's start (degrees clockwise from 3 o'clock) and its sweep at `phase`.
    struct Arc {
        double startDegrees;
        double sweepDegrees;
    };
    static Arc arcAt(double phase);

private:
    AnimationLoop* m_loop;
};
