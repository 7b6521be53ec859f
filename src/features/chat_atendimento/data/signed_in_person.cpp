/*
 * Keeps a copy of the signed-in e-mail and renews it before changed() goes out, so slots that call
 * email() read the new one.
 */
#include "features/chat_atendimento/data/signed_in_person.h"

#include "core/auth/auth_controller.h"
#include "core/auth/person_change.h"

AuthSignedInPerson::AuthSignedInPerson(AuthController& auth, QObject* parent)
    : SignedInPerson(parent), m_auth(auth), m_email(signedInEmail(auth.state())) {
    onPersonChange(this, auth, [this](const AuthState& state) {
        m_email = signedInEmail(state);
        Q_EMIT changed();
    });
}
