#pragma once

#include "core/models/dornell_user.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <optional>

// The observable sign-in state of the main process.
struct AuthState {
    std::optional<DornellUser> user;
    bool loading = false;
    std::optional<QString> error;
    std::optional<QString> graphToken;
    std::optional<QDateTime> graphTokenExpiraEm;
    std::optional<QString> msIdToken;

    bool signedIn() const { return user.has_value(); }

    // The same state with `loading` set; the user and tokens are kept and
    // the error text is dropped.
    AuthState withLoading(bool value) const {
        AuthState s = *this;
        s.loading = value;
        s.error.reset();
        return s;
    }
    // New Microsoft tokens: user kept, not loading, no error text.
    AuthState withTokens(QString token, QDateTime expiry, std::optional<QString> idToken) const {
        AuthState s = withLoading(false);
        s.graphToken = std::move(token);
        s.graphTokenExpiraEm = std::move(expiry);
        s.msIdToken = std::move(idToken);
        return s;
    }
    static AuthState signedOut(std::optional<QString> error = std::nullopt) {
        AuthState s;
        s.error = std::move(error);
        return s;
    }
};

Q_DECLARE_METATYPE(AuthState)
