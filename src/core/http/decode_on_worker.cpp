#include "core/http/decode_on_worker.h"

#include "core/async/on_worker.h"
#include "core/http/chosen_answer.h"

QCoro::Task<ApiResponse> decodeOnWorker(ApiResponse response, json::KeepMember keep) {
    // The work and its task are locals: GCC 12 destroys a temporary of an
    // awaited expression twice.
    auto work = [response = std::move(response), keep = std::move(keep)]() mutable {
        decodeChosenMembers(response, keep);
        return std::move(response);
    };
    QCoro::Task<ApiResponse> decoding = onWorker(std::move(work));
    ApiResponse decoded = co_await decoding;
    co_return decoded;
}
