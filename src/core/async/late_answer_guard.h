#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QtGlobal>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class AuthController;
class QObject;

// What a wait was started for. Taken from a LateAnswerGuard before the wait
// (a request, a worker, a dialog) and asked after it: it no longer holds once
// the guard's owner went, once the owner dropped what was pending (a reload,
// a reset, a closed page), or, for a guard that follows the sign-in, once the
// person signed out or another signed in. A default ticket never holds.
// Window thread only.
class AnswerTicket {
public:
    AnswerTicket() = default;

    bool holds() const;
    explicit operator bool() const { return holds(); }

private:
    friend class LateAnswerGuard;

    std::weak_ptr<const quint64> m_round;  // the guard's round; expires with the guard
    quint64 m_taken = 0;
    QPointer<const QObject> m_auth;  // set when the guard follows the sign-in
    bool m_followsSession = false;
    quint64 m_session = 0;
};

// The one way a long-lived object tells a late answer from a wanted one.
// Declare it as the owner's last member, so that it goes first and no answer
// resumed by another member's destructor finds the owner half gone.
template <typename Awaitable>
auto guarded(const AnswerTicket& ticket, Awaitable&& awaitable);

class LateAnswerGuard {
public:
    LateAnswerGuard() = default;
    // Tickets also stop holding when `auth`'s sign-in session moves on (a
    // sign-out, another person's sign-in, an expiry) or when `auth` goes.
    explicit LateAnswerGuard(const AuthController* auth) { followSession(auth); }
    ~LateAnswerGuard() = default;
    LateAnswerGuard(const LateAnswerGuard&) = delete;
    LateAnswerGuard& operator=(const LateAnswerGuard&) = delete;

    void followSession(const AuthController* auth);

    AnswerTicket ticket() const;
    // Every ticket taken so far stops holding; later ones hold again.
    void dropPending() { ++*m_round; }
    // `guarded(ticket(), awaitable)`: the ticket is taken once the awaited
    // call has started, so a ticket taken before the call is the stricter.
    template <typename Awaitable>
    auto wait(Awaitable&& awaitable) const {
        return guarded(ticket(), std::forward<Awaitable>(awaitable));
    }

private:
    std::shared_ptr<quint64> m_round = std::make_shared<quint64>(0);
    QPointer<const QObject> m_auth;
    bool m_followsSession = false;
};

namespace late_answer_detail {

template <typename Awaitable>
using Awaited = QCoro::detail::awaitable_return_type_t<Awaitable>;

template <typename Value, typename Awaitable>
QCoro::Task<std::optional<Value>> guardedValue(AnswerTicket ticket, Awaitable awaitable) {
    std::optional<Value> result;
    std::exception_ptr failure;
    try {
        Value value = co_await std::move(awaitable);
        result.emplace(std::move(value));
    } catch (...) {
        failure = std::current_exception();
    }
    // Whoever waited is gone or moved on: neither its answer nor its failure is theirs.
    if (!ticket) co_return std::nullopt;
    if (failure) std::rethrow_exception(failure);
    co_return result;
}

template <typename Awaitable>
QCoro::Task<bool> guardedVoid(AnswerTicket ticket, Awaitable awaitable) {
    std::exception_ptr failure;
    try {
        co_await std::move(awaitable);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ticket) co_return false;
    if (failure) std::rethrow_exception(failure);
    co_return true;
}

}  // namespace late_answer_detail

// A wait with its ticket checked as part of it: awaiting it gives the
// awaited value in an optional (`true` for a wait without one) while the
// ticket holds, and nothing (`false`) once it stopped holding, when a
// failure of the wait is dropped too. What is awaited is moved in, so a
// call's task may be handed straight in:
//     const std::optional<Reply> reply = co_await guarded(ticket, m_repo->load(id));
//     if (!reply) co_return;  // `this` may be gone: touch nothing of it
template <typename Awaitable>
auto guarded(const AnswerTicket& ticket, Awaitable&& awaitable) {
    static_assert(!std::is_lvalue_reference_v<Awaitable>, "move what is awaited into the guarded wait");
    using Moved = std::remove_cvref_t<Awaitable>;
    using Value = late_answer_detail::Awaited<Moved>;
    if constexpr (std::is_void_v<Value>)
        return late_answer_detail::guardedVoid<Moved>(ticket, std::move(awaitable));
    else
        return late_answer_detail::guardedValue<Value, Moved>(ticket, std::move(awaitable));
}
