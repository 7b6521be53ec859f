/*
 * Narrows the controller's state signals to those where the signed-in e-mail differs from the last
 * one, which the connected lambda keeps.
 */
#include "core/auth/person_change.h"

#include "core/auth/auth_controller.h"

QString signedInEmail(const AuthState& state) { return state.user ? state.user->email : QString(); }

void onPersonChange(QObject* context, AuthController& auth, std::function<void(const AuthState&)> changed) {
    QObject::connect(&auth, &AuthController::stateChanged, context,
                     [email = signedInEmail(auth.state()), changed = std::move(changed)](const AuthState& state) mutable {
                         const QString now = signedInEmail(state);
                         if (now.compare(email, Qt::CaseInsensitive) == 0) return;
                         // Stored before the call, so a state change raised inside `changed` is
                         // compared with the new person.
                         email = now;
                         changed(state);
                     });
}
