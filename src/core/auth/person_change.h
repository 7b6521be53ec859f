#pragma once

#include <QString>

#include <functional>

class AuthController;
class QObject;
struct AuthState;

// The signed-in person's e-mail; empty while nobody is signed in.
QString signedInEmail(const AuthState& state);

// Calls `changed` with the new state each time the signed-in person changes:
// a sign-out, or a sign-in of someone else than before (e-mails compared
// without case). A refreshed session of the same person is no change. The
// call stops with `context`.
void onPersonChange(QObject* context, AuthController& auth, std::function<void(const AuthState&)> changed);
