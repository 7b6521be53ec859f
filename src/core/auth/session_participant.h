#pragma once

#include "core/auth/ms_tokens.h"

#include <QCoro/QCoroTask>
#include <QString>

// Something that lives as long as a signed-in session: an assistant's own
// session, the periodic inventory report. Features register theirs with the
// service container; the authentication controller calls them without
// knowing what they are.
class SessionParticipant {
public:
    virtual ~SessionParticipant() = default;

    // Named in the log when opening fails.
    virtual QString participantName() const = 0;
    // Someone is signed in (interactive sign-in or silent start).
    virtual void sessionStarted() {}
    // The session ended (sign-out or expiry).
    virtual void sessionStopped() {}
    // An interactive sign-in obtained Microsoft tokens: open this
    // participant's own session with them. May fail; the failure is logged.
    virtual QCoro::Task<void> openSession(MsTokens tokens) {
        Q_UNUSED(tokens);
        co_return;
    }
    // Drops whatever session this participant holds (sign-out, a failed
    // sign-in, before the next person's session opens). A session whose
    // opening is still running when this is called is dropped as well.
    virtual QCoro::Task<void> forgetSession() { co_return; }
};
