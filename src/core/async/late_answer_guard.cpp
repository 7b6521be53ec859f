/*
 * Decides whether a ticket still holds by comparing the round, and for a following guard the
 * session generation, noted when it was taken with the current ones.
 */
#include "core/async/late_answer_guard.h"

#include "core/auth/auth_controller.h"

namespace {

quint64 sessionOf(const QPointer<const QObject>& auth) {
    return static_cast<const AuthController*>(auth.data())->sessionGeneration();
}

}  // namespace

bool AnswerTicket::holds() const {
    const std::shared_ptr<const quint64> round = m_round.lock();
    // A ticket taken at round 0 fails once dropPending() makes it 1; the lock comes back null when
    // the guard is gone.
    if (!round || *round != m_taken) return false;
    if (!m_followsSession) return true;
    return m_auth && sessionOf(m_auth) == m_session;
}

void LateAnswerGuard::followSession(const AuthController* auth) {
    m_auth = auth;
    m_followsSession = auth != nullptr;
}

AnswerTicket LateAnswerGuard::ticket() const {
    AnswerTicket ticket;
    ticket.m_round = m_round;
    ticket.m_taken = *m_round;
    ticket.m_followsSession = m_followsSession;
    ticket.m_auth = m_auth;
    if (m_followsSession && m_auth) ticket.m_session = sessionOf(m_auth);
    return ticket;
}
