#pragma once

#include <QCoro/QCoroTask>
#include <QtTest/QTest>

// Runs a coroutine to completion inside a test (the test's own event loop;
// product code never does this).
template <typename T>
T runTask(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}
inline void runTask(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }
