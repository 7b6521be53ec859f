#pragma once

#include <QObject>

#include <functional>

class QVariantAnimation;
class QWidget;

// The clock of a looping drawing (a spinner, a sweeping bar): a phase running
// from 0 to 1 over and over, only while it is wanted and its host is on screen.
// Each frame calls `onFrame` (by default a repaint of the whole host). When
// it stops (unwanted or hidden) it keeps its phase and later goes on from there.
//
// The period is not scaled by Motion::animationScale(): a loop has no final
// state for a shortened animation to reach.
class AnimationLoop final : public QObject {
    Q_OBJECT
public:
    AnimationLoop(QWidget* host, int periodMs, std::function<void()> onFrame = nullptr);

    void setWanted(bool wanted);
    bool isWanted() const { return m_wanted; }
    bool isRunning() const;
    // 0 until it first runs; frozen where it was while stopped.
    double phase() const;
    int periodMs() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();

    QWidget* m_host;
    QVariantAnimation* m_animation;
    bool m_wanted = false;
};
