#pragma once

#include <QCoroTask>

#include <type_traits>
#include <utility>

#include "core/async/on_worker.h"
#include "core/http/http_client.h"

// Reads an answer's records on a worker, which owns the answer and frees it
// there: thousands of records take frames to read and as long to free. `read`
// takes the answer (its own: it may move members out) and returns the
// records, or throws, rethrown here; what it needs of the window's thread,
// such as the clock's time, it captures.
template <typename Read>
QCoro::Task<std::invoke_result_t<Read&, ApiResponse&>> readOnWorker(ApiResponse response, Read read) {
    using Records = std::invoke_result_t<Read&, ApiResponse&>;
    auto work = [response = std::move(response), read = std::move(read)]() mutable {
        ApiResponse owned = std::move(response);
        return read(owned);
    };
    QCoro::Task<Records> reading = onWorker(std::move(work));
    Records records = co_await reading;
    co_return records;
}
