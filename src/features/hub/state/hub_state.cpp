/*
 * Keeps values that signal changed only when set brings a different one. resetOnPersonChange ties
 * such a value to the sign-in through onPersonChange, which compares e-mails and then calls set
 * with the first value, so listeners hear of a reset as of any other change.
 */
#include "features/hub/state/hub_state.h"

#include "core/auth/auth_controller.h"

namespace {

QString signedInEmail(const AuthState& state) { return state.user ? state.user->email : QString(); }

// Runs `reset` on `holder` each time the signed-in e-mail differs from the last one seen.
template <typename Holder, typename Reset>
void onPersonChange(Holder* holder, AuthController& auth, Reset reset) {
    // The last e-mail lives in the connected function itself, hence mutable, and the connection
    // ends with holder.
    QObject::connect(&auth, &AuthController::stateChanged, holder,
                     [holder, reset, email = signedInEmail(auth.state())](const AuthState& state) mutable {
                         const QString now = signedInEmail(state);
                         if (now == email) return;
                         email = now;
                         reset(holder);
                     });
}

}  // namespace

SharedFlag::SharedFlag(bool initial, QObject* parent) : QObject(parent), m_value(initial), m_initial(initial) {}

void SharedFlag::set(bool value) {
    if (value == m_value) return;
    m_value = value;
    Q_EMIT changed(m_value);
}

void SharedFlag::resetOnPersonChange(AuthController& auth) {
    onPersonChange(this, auth, [](SharedFlag* flag) { flag->set(flag->m_initial); });
}

// m_initial copies m_value, not the moved-from argument, which relies on m_value being declared
// first.
SharedText::SharedText(QString initial, QObject* parent)
    : QObject(parent), m_value(std::move(initial)), m_initial(m_value) {}

void SharedText::set(const QString& value) {
    if (value == m_value) return;
    m_value = value;
    Q_EMIT changed(m_value);
}

void SharedText::resetOnPersonChange(AuthController& auth) {
    onPersonChange(this, auth, [](SharedText* text) { text->set(text->m_initial); });
}
