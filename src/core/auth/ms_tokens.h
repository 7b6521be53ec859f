#pragma once

#include <QString>

#include <optional>

// The Microsoft tokens of one sign-in or renewal.
struct MsTokens {
    QString accessToken;                  // never empty
    std::optional<QString> idToken;       // OpenID Connect id token
    std::optional<QString> refreshToken;

    bool operator==(const MsTokens&) const = default;
};
