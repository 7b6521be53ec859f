#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <utility>

namespace async_detail {

// Logs only the failure's own message: callers' texts never carry secrets.
void logDetachedFailure(const QString& what, const char* message);

// Counted from the task's start to the end of its frame, however it ends.
class DetachedRun {
public:
    explicit DetachedRun(QString what);
    ~DetachedRun();
    DetachedRun(const DetachedRun&) = delete;
    DetachedRun& operator=(const DetachedRun&) = delete;

private:
    QString m_what;
};

template <typename T>
QCoro::Task<void> awaitDetached(QCoro::Task<T> task, QString what) {
    const DetachedRun run(what);
    try {
        co_await task;
    } catch (const std::exception& e) {
        logDetachedFailure(what, e.what());
    } catch (...) {
        logDetachedFailure(what, nullptr);
    }
}

}  // namespace async_detail

// The detached tasks not ended yet, counted by what they are: a test waits
// for what it started to end before it frees what that reads.
QHash<QString, int> runningDetachedTasks();

// Starts `task` for nobody to await: it runs to completion on the event loop,
// its result is dropped, and whatever it throws is logged under `what`.
// The one way to drop a task outside widgets; a widget that continues after
// a task uses QCoro::connect(task, widget, ...) instead.
template <typename T>
void detached(QCoro::Task<T> task, QString what) {
    // The awaiting task is dropped too: QCoro frees its frame when it finishes.
    static_cast<void>(async_detail::awaitDetached(std::move(task), std::move(what)));
}
