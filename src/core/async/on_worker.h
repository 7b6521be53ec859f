#pragma once

#include <QCoroFuture>
#include <QCoroSignal>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace async_detail {

template <typename T>
struct WorkerOutcome {
    std::optional<T> value;
    std::exception_ptr failure;
};

// Handed back through a shared pointer: a future's result is copied out,
// and what a worker makes (a parsed answer, a picture) is too large to copy.
template <typename T>
using WorkerOutcomePtr = std::shared_ptr<WorkerOutcome<T>>;

template <typename T, typename Work>
class WorkerRun final : public QRunnable {
public:
    WorkerRun(Work work, QPromise<WorkerOutcomePtr<T>> promise)
        : m_work(std::move(work)), m_promise(std::move(promise)) {}

    void run() override {
        m_promise.start();
        auto outcome = std::make_shared<WorkerOutcome<T>>();
        try {
            outcome->value.emplace(m_work());
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        m_promise.addResult(std::move(outcome));
        m_promise.finish();
    }

private:
    Work m_work;
    QPromise<WorkerOutcomePtr<T>> m_promise;
};

}  // namespace async_detail

// The program's one road off the window's thread: runs `work` once on Qt's
// global thread pool (or on `pool`, which must outlive the wait: a pool of
// one thread runs its works one at a time) and resumes the awaiting task on
// its own thread, from its event loop, with what `work` returned, or
// rethrows what it threw. `work` owns what it reads (copies, moved values)
// and touches nothing the event loop does; an owner that may go meanwhile is
// checked after the await, as after any other.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work&>> onWorker(Work work, QThreadPool* pool = nullptr) {
    using T = std::invoke_result_t<Work&>;
    QPromise<async_detail::WorkerOutcomePtr<T>> promise;
    QFuture<async_detail::WorkerOutcomePtr<T>> future = promise.future();
    (pool ? pool : QThreadPool::globalInstance())
        ->start(new async_detail::WorkerRun<T, Work>(std::move(work), std::move(promise)));
    // The caller's call returns before anything after the work runs, even
    // when the work is done first: the rest resumes from the event loop.
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await qCoro(&turn, &QTimer::timeout);
    const async_detail::WorkerOutcomePtr<T> outcome = co_await future;
    if (outcome->failure) std::rethrow_exception(outcome->failure);
    T value = std::move(*outcome->value);
    co_return value;
}
