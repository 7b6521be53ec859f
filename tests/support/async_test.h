#pragma once

#include "core/async/detached.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QEventLoop>
#include <QTimer>
#include <QtTest/QTest>

#include <chrono>
#include <exception>
#include <optional>
#include <source_location>

namespace async_test {

// How long one runTask may take before the test stops with the call site's
// name: long enough for the slowest real road, short enough that a hang
// shows as a failure instead of CTest's time-out. TESSURO_TEST_TASK_LIMIT_MS
// overrides it.
inline std::chrono::milliseconds taskLimit() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TESSURO_TEST_TASK_LIMIT_MS", &ok);
    return std::chrono::milliseconds(ok && ms > 0 ? ms : 20000);
}

struct Completion {
    bool done = false;
    QEventLoop* loop = nullptr;
    void finish() {
        done = true;
        if (loop) loop->quit();
    }
};

// Runs `wrapper` in an event loop of the test's own (product code never does
// this). A task still pending at the limit cannot be abandoned safely (its
// frame points into this stack), so the test stops there, naming the call.

inline void runUntilDone(QCoro::Task<void> wrapper, Completion& completion, std::chrono::milliseconds limit,
                         const std::source_location& where) {
    if (!completion.done) {
        QEventLoop loop;
        completion.loop = &loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
            qFatal("runTask: the task started at %s:%u did not finish within %lld ms", where.file_name(),
                   unsigned(where.line()), static_cast<long long>(limit.count()));
        });
        deadline.start(limit);
        loop.exec();
        completion.loop = nullptr;
    }
    Q_UNUSED(wrapper);
}

}  // namespace async_test

// Lets the detached tasks still running end, up to `limit`; a fixture calls
// it before it frees what they read. Names what is left when they do not.
inline bool waitForDetachedTasks(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    if (QTest::qWaitFor([] { return runningDetachedTasks().isEmpty(); }, int(limit.count()))) return true;
    qWarning() << "detached tasks still running:" << runningDetachedTasks();
    return false;
}

// Runs a coroutine to completion inside a test and rethrows its exception
// (QCoro::waitFor alone hangs on one). Stops the test, naming the call site,
// when the task takes longer than `limit`.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = async_test::taskLimit(),
          std::source_location where = std::source_location::current()) {
    std::exception_ptr error;
    std::optional<T> value;
    async_test::Completion completion;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        completion.finish();
    };
    async_test::runUntilDone(wrapper(), completion, limit, where);
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

inline void runTask(QCoro::Task<void> task, std::chrono::milliseconds limit = async_test::taskLimit(),
                    std::source_location where = std::source_location::current()) {
    std::exception_ptr error;
    async_test::Completion completion;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        completion.finish();
    };
    async_test::runUntilDone(wrapper(), completion, limit, where);
    if (error) std::rethrow_exception(error);
}
