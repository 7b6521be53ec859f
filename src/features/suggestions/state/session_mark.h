#pragma once

#include "core/auth/auth_controller.h"

#include <QObject>

#include <functional>

// The session an EF view was opened in: once the person signed out, or
// another signed in, it no longer holds and nothing more is sent for it.
// Without a controller (a view built alone) it always holds.
class SessionMark {
public:
    SessionMark() = default;
    explicit SessionMark(const AuthController* auth)
        : m_auth(auth), m_generation(auth ? auth->sessionGeneration() : 0) {}

    bool holds() const { return !m_auth || m_auth->sessionGeneration() == m_generation; }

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
    quint64 m_generation = 0;
};
