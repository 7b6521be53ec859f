#include "features/chat_atendimento/data/signed_in_person.h"

#include "core/auth/auth_controller.h"

AuthSignedInPerson::AuthSignedInPerson(AuthController& auth, QObject* parent)
    : SignedInPerson(parent), m_email(auth.state().user ? auth.state().user->email : QString()) {
    connect(&auth, &AuthController::stateChanged, this, [this](const AuthState& state) {
        const QString now = state.user ? state.user->email : QString();
        if (now == m_email) return;
        m_email = now;
        Q_EMIT changed();
    });
}
