#pragma once

// Frame timing for the benchmarks: a window that times each of its
// repaints, and percentiles of a list of times.

#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace frametiming {

// The UI thread's own processor time, which a busy machine does not inflate.
inline double threadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// A window that times each of its repaints, on the clock and in the UI
// thread's processor time.
class TimedWindow : public QWidget {
public:
    std::vector<double> frames;
    std::vector<double> cpu;

    void clear() {
        frames.clear();
        cpu.clear();
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::UpdateRequest) return QWidget::event(e);
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadCpuMs();
        const bool done = QWidget::event(e);
        frames.push_back(clock.nsecsElapsed() / 1e6);
        cpu.push_back(threadCpuMs() - cpuStart);
        return done;
    }
};

// Percentiles of `ms`; with `seconds` the rate too, else the fastest.
inline void report(const char* name, std::vector<double> ms, double seconds) {
    if (ms.empty()) {
        std::printf("%-44s no frames\n", name);
        return;
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
    if (seconds > 0)
        std::printf("%-44s %4zu frames (%3.0f/s)  p50 %6.3f  p95 %6.3f  p99 %6.3f  max %6.3f ms\n", name,
                    ms.size(), ms.size() / seconds, at(0.5), at(0.95), at(0.99), ms.back());
    else
        std::printf("%-44s %4zu times   min %6.3f  p50 %6.3f  p95 %6.3f  max %6.3f ms\n", name, ms.size(),
                    ms.front(), at(0.5), at(0.95), ms.back());
}

}  // namespace frametiming
