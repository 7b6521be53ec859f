#pragma once

#include "core/async/late_answer_guard.h"
#include "core/auth/auth_controller.h"

#include <QObject>

#include <memory>

// The session an EF view was opened in: once the person signed out, or
// another signed in, it no longer holds and nothing more is sent for it.
// Without a controller (a view built alone) it always holds. A copy outlives
// the view that took it (an action still running after its dialog closed),
// so the guard it asks is its own, shared by its copies.
class SessionMark {
public:
    SessionMark() = default;
    explicit SessionMark(const AuthController* auth)
        : m_auth(auth), m_guard(std::make_shared<const LateAnswerGuard>(auth)), m_opened(m_guard->ticket()) {}

    bool holds() const { return !m_guard || m_opened; }

    // Runs `ended` on `context` at the first change of the sign-in state
    // after which this mark no longer holds.
    template <typename Ended>
    void onEnd(QObject* context, Ended ended) const {
        if (!m_auth) return;
        QObject::connect(m_auth, &AuthController::stateChanged, context,
                         [mark = *this, ended = std::move(ended)](const AuthState&) {
                             if (!mark.holds()) ended();
                         });
    }

private:
    const AuthController* m_auth = nullptr;
    std::shared_ptr<const LateAnswerGuard> m_guard;
    AnswerTicket m_opened;
};
