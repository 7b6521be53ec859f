#pragma once

#include <coroutine>
#include <memory>

// Where a request's frame waits for its reply. Shared with the frame, so a
// wait whose reply went unfinished (its client or manager destroyed) is known
// as such once the reply is gone.
struct ReplyWait {
    std::coroutine_handle<> waiter;
    bool finished = false;
    bool abandoned = false;
};

struct AwaitReply {
    std::shared_ptr<ReplyWait> wait;
    bool await_ready() const noexcept { return wait->finished || wait->abandoned; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { wait->waiter = waiter; }
    void await_resume() const noexcept {}
};
