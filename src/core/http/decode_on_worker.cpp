#include "core/http/decode_on_worker.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QRunnable>
#include <QThreadPool>
#include <exception>
#include <memory>

#include "core/http/chosen_answer.h"

namespace {

struct Decoded {
    ApiResponse response;
    std::exception_ptr failure;
};

// Handed back through a shared pointer: a future's result is copied out, and
// a parsed answer is too large to copy.
using DecodedPtr = std::shared_ptr<Decoded>;

class DecodeTask final : public QRunnable {
public:
    DecodeTask(ApiResponse response, json::KeepMember keep, QPromise<DecodedPtr> promise)
        : m_response(std::move(response)), m_keep(std::move(keep)), m_promise(std::move(promise)) {}

    void run() override {
        m_promise.start();
        auto decoded = std::make_shared<Decoded>();
        decoded->response = std::move(m_response);
        try {
            decodeChosenMembers(decoded->response, m_keep);
        } catch (...) {
            decoded->failure = std::current_exception();
        }
        m_promise.addResult(std::move(decoded));
        m_promise.finish();
    }

private:
    ApiResponse m_response;
    json::KeepMember m_keep;
    QPromise<DecodedPtr> m_promise;
};

}  // namespace

QCoro::Task<ApiResponse> decodeOnWorker(ApiResponse response, json::KeepMember keep) {
    QPromise<DecodedPtr> promise;
    QFuture<DecodedPtr> future = promise.future();
    QThreadPool::globalInstance()->start(new DecodeTask(std::move(response), std::move(keep), std::move(promise)));
    const DecodedPtr decoded = co_await future;
    if (decoded->failure) std::rethrow_exception(decoded->failure);
    co_return std::move(decoded->response);
}
