#include "platform/first_frame_report.h"

#include <QEvent>
#include <QObject>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = static_cast<QWidget*>(watched);
        const QWindow* window = widget->window()->windowHandle();
        if (event->type() == QEvent::Paint && window && window->isExposed()) {
            widget->removeEventFilter(this);
            // The widget is painted as part of its window's frame, which is
            // flushed before control returns to the event loop. The report is
            // posted ahead of whatever was queued before the frame (the
            // start-up's background work), so it is printed right after it.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return false;
    }

    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) return QObject::event(event);
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        // This runs on the window's thread: its own CPU time beside the
        // process's tells the window's work from the helper threads'.
        timespec thread{};
#ifdef CLOCK_THREAD_CPUTIME_ID
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread);
#endif
        std::printf("first-frame %lld %lld %lld\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                    static_cast<long long>(std::clock()) * (1000000000LL / CLOCKS_PER_SEC),
                    static_cast<long long>(thread.tv_sec) * 1000000000LL + thread.tv_nsec);
        std::fflush(stdout);
        deleteLater();
        return true;
    }
};

}  // namespace

void FirstFrameReport::watch(QWidget* widget) {
    if (!widget || qEnvironmentVariable("TESSURO_REPORT_FIRST_FRAME") != QLatin1String("1")) return;
    new PaintWatcher(widget);
}
