#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <utility>

namespace async_detail {

// Logs only the failure's own message: callers' texts never carry secrets.
void logDetachedFailure(const QString& what, const char* message);

template <typename T>
QCoro::Task<void> awaitDetached(QCoro::Task<T> task, QString what) {
    try {
        co_await task;
    } catch (const std::exception& e) {
        logDetachedFailure(what, e.what());
    } catch (...) {
        logDetachedFailure(what, nullptr);
    }
}

}  // namespace async_detail

// Starts `task` for nobody to await: it runs to completion on the event loop,
// its result is dropped, and whatever it throws is logged under `what`.
// The one way to drop a task outside widgets; a widget that continues after
// a task uses QCoro::connect(task, widget, ...) instead.
template <typename T>
void detached(QCoro::Task<T> task, QString what) {
    // The awaiting task is dropped too: QCoro frees its frame when it finishes.
    static_cast<void>(async_detail::awaitDetached(std::move(task), std::move(what)));
}
