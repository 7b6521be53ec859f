#pragma once

// What the screen benchmarks share: frame-time percentiles, and scrolling a
// list (a message list, a table) from one end to the other one step a frame.

#include "support/frame_timing.h"
#include "widgets/message_list.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QScrollBar>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace scrollbench {

inline void percentiles(const char* what, QList<double> ms) {
    std::sort(ms.begin(), ms.end());
    auto at = [&ms](double p) { return ms.isEmpty() ? 0.0 : ms[qMin(ms.size() - 1, qsizetype(p * ms.size()))]; };
    std::printf("%-34s frames %4lld  p50 %6.2f ms  p95 %6.2f ms  p99 %6.2f ms  max %6.2f ms\n", what,
                static_cast<long long>(ms.size()), at(0.5), at(0.95), at(0.99), ms.isEmpty() ? 0.0 : ms.last());
}

// Each frame: the scroll step (layout, views built on the way), then the
// paint of what a scroll dirties, the list's viewport. With `periodMs` the
// frames come at that rate and the event loop runs between them, as it does
// under a real scroll; what it runs past the next frame's start is printed
// as the lateness it would give that frame. The frame's cost in the UI
// thread's processor time is printed too: a busy machine inflates the clock.
// With `periodMs`, so is the processor time of the whole period, the frame and
// the idle turns after it (work made ahead between frames counts: any of it
// that runs long delays the next frame). `maxFrames` > 0 stops there.
inline void scroll(QAbstractScrollArea* list, int step, const char* what, int periodMs = 0, int maxFrames = 0) {
    QScrollBar* bar = list->verticalScrollBar();
    QList<double> total, layout, late, cpu, period;
    QElapsedTimer frame;
    auto done = [&] {
        return (maxFrames > 0 && total.size() >= maxFrames) ||
               (step < 0 ? bar->value() <= 0 : bar->value() >= bar->maximum());
    };
    while (!done()) {
        frame.start();
        const double cpuStart = frametiming::threadCpuMs();
        bar->setValue(bar->value() + step);
        layout.append(frame.nsecsElapsed() / 1e6);
        list->viewport()->repaint();
        total.append(frame.nsecsElapsed() / 1e6);
        cpu.append(frametiming::threadCpuMs() - cpuStart);
        if (periodMs <= 0) continue;
        // The loop waits for the next frame as an idle window does, blocked
        // rather than polling, so the period's processor time is the work alone.
        if (const qint64 left = periodMs - frame.elapsed(); left > 0) {
            QEventLoop wait;
            QTimer::singleShot(int(left), Qt::PreciseTimer, &wait, &QEventLoop::quit);
            wait.exec();
        }
        late.append(qMax(0.0, frame.nsecsElapsed() / 1e6 - periodMs));
        period.append(frametiming::threadCpuMs() - cpuStart);
    }
    percentiles(what, total);
    percentiles("  in the UI thread's processor time", cpu);
    percentiles("  of which the scroll step", layout);
    if (periodMs <= 0) return;
    percentiles("  idle work past the next frame", late);
    percentiles("  the period's processor time", period);
}

// Repaints of the whole window with nothing moving, then a scroll to the top
// (building views) and back to the end (views built); `periodMs` as in scroll().
inline void run(QWidget& window, MessageList* list, int periodMs = 0) {
    QList<double> still;
    QElapsedTimer frame;
    for (int i = 0; i < 60; ++i) {
        frame.start();
        window.repaint();
        still.append(frame.nsecsElapsed() / 1e6);
    }
    percentiles("repaint, nothing moved", still);
    scroll(list, -120, "scroll up, building views", periodMs);
    scroll(list, 120, "scroll down, views built", periodMs);
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:") || line.startsWith("VmHWM:")) std::printf("%s\n", line.simplified().constData());
}

}  // namespace scrollbench
