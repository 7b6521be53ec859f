#pragma once

#include "platform/ball_window.h"

#include <QElapsedTimer>
#include <QList>

#include <chrono>
#include <optional>

// The ball's window as a rectangle, every call taking `latency` (0: at
// once). Moves are recorded with the time they started, and how many ran
// at the same time.
class FakeBallWindow final : public BallWindow {
public:
    QCoro::Task<QRect> bounds() override;
    QCoro::Task<void> setBounds(QRect bounds) override;
    QCoro::Task<void> move(QPoint topLeft) override;
    QCoro::Task<void> resize(QSize size) override;
    QCoro::Task<void> setAlwaysOnTop() override;
    QCoro::Task<void> show() override;
    QCoro::Task<void> focus() override;
    QCoro::Task<void> hide() override;

    void definirToolWindow() override { toolWindow = true; }
    bool estaEmAlgumMonitor() override { return onSomeMonitor; }
    bool estaMinimizada() override { return minimized; }
    void restaurar() override {
        minimized = false;
        ++restores;
    }
    bool composited() override { return compositor; }

    std::chrono::milliseconds latency{0};
    std::optional<std::chrono::milliseconds> moveLatency;  // moves only; else `latency`
    QRect rect{0, 0, 200, 200};
    bool visible = false;
    bool minimized = false;
    bool onSomeMonitor = true;
    bool toolWindow = false;
    bool compositor = true;
    // Ignore sizes larger than this (a window system that will not shrink).
    std::optional<QSize> minimumHonoured;

    struct Move {
        qint64 startedMs;
        QPoint to;
    };
    QList<Move> moves;
    QList<qint64> moveStartsNs;
    QList<QRect> boundsSet;
    int inFlight = 0;
    int mostInFlight = 0;
    int raises = 0;
    int shows = 0;
    int focuses = 0;
    int restores = 0;
    QElapsedTimer clock;

private:
    QCoro::Task<void> wait();
};

class FakeDisplays final : public Displays {
public:
    QCoro::Task<QList<QRect>> workAreas() override;
    QCoro::Task<QRect> primaryWorkArea() override;
    QCoro::Task<QPoint> cursorPosition() override;

    std::chrono::milliseconds latency{0};
    QList<QRect> areas{QRect(0, 0, 1920, 1040)};
    int primary = 0;
    QPoint cursor{0, 0};
    bool unreadable = false;
    int areaReads = 0;

private:
    QCoro::Task<void> wait();
};
