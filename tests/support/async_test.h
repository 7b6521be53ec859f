#pragma once

#include <QCoro/QCoroTask>
#include <QtTest/QTest>

#include <exception>
#include <optional>

// Runs a coroutine to completion inside a test (the test's own event loop;
// product code never does this). Exceptions come out of runTask, which
// QCoro::waitFor alone does not do reliably.
template <typename T>
T runTask(QCoro::Task<T> task) {
    std::exception_ptr error;
    std::optional<T> value;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper());
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

inline void runTask(QCoro::Task<void> task) {
    std::exception_ptr error;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper());
    if (error) std::rethrow_exception(error);
}
