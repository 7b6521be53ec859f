#pragma once

#include <QColor>
#include <QObject>
#include <QRectF>

#include <functional>
#include <optional>

class AnimationLoop;
class QPainter;
class QWidget;

// A thin linear progress bar, drawn by its host: a rounded track and a fill,
// either up to a known fraction or, while there is none, sweeping across.
// The host owns one, turns the sweep on while nothing is known and draws it
// from its paintEvent; the sweep repaints the host (or calls `onFrame`) on each
// frame while the host is on screen.
class IndeterminateBar final : public QObject {
    Q_OBJECT
public:
    enum class Pattern {
        // A rounded segment a third of the track long, easing across it (1500 ms).
        Glide,
        // Two segments whose ends run across the track on curves of their own (1800 ms).
        Chase,
    };
    static int periodMs(Pattern pattern);

    IndeterminateBar(QWidget* host, Pattern pattern, std::function<void()> onFrame = nullptr);

    Pattern pattern() const { return m_pattern; }
    void setRunning(bool running);
    bool isRunning() const;
    double phase() const;

    // The track, then the fill: up to `fraction` (0..1) or, without one, the
    // sweep where it is now.
    void paint(QPainter& painter, const QRectF& bar, const QColor& track, const QColor& fill,
               std::optional<double> fraction) const;
    static void paint(QPainter& painter, const QRectF& bar, const QColor& track, const QColor& fill,
                      std::optional<double> fraction, Pattern pattern, double phase);

    // The stretches of the track the sweep covers at `phase`, as fractions
    // [from, to] of its length; `from` may be negative while a segment enters.
    struct Stretch {
        double from;
        double to;
    };
    static QList<Stretch> sweepAt(Pattern pattern, double phase);

private:
    Pattern m_pattern;
    AnimationLoop* m_loop;
};
