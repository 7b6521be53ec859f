#pragma once

#include <QPointer>
#include <QtGlobal>

#include <memory>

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

private:
    std::shared_ptr<quint64> m_round = std::make_shared<quint64>(0);
    QPointer<const QObject> m_auth;
    bool m_followsSession = false;
};
