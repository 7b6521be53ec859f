#include "platform/first_frame_report.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace {

class ExposeWatcher : public QObject {
public:
    explicit ExposeWatcher(QWindow* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window->isExposed()) {
            window->removeEventFilter(this);
            // The window's own handling of this expose paints and flushes the
            // frame; the report comes right after it.
            QTimer::singleShot(0, this, [this] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("first-frame %lld\n",
                            static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                std::fflush(stdout);
                deleteLater();
            });
        }
        return false;
    }
};

}  // namespace

void FirstFrameReport::watch(QWidget* window) {
    if (!window || qEnvironmentVariable("TESSURO_REPORT_FIRST_FRAME") != QLatin1String("1")) return;
    window->winId();  // the native window exists from here on
    new ExposeWatcher(window->windowHandle());
}
