#pragma once

#include "core/models/dornell_user.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <optional>

class ApiClient;

// What the back end says of the signed-in user's rights.
struct RightsTriple {
    bool isAdmin = false;
    QStringList permissions;
    bool vozDisponivel = false;
};

// A back-end login's answer.
struct BackendLogin {
    DornellUser user;
    // Nothing when the answer held none.
    std::optional<QString> sessionToken;
};

// The back end's sign-in and session calls under "/api/auth/".
class AuthRepository {
public:
    explicit AuthRepository(ApiClient& api);

    // Logs in with the Microsoft access token. The session token it answers
    // with is neither held nor stored here: the sign-in takes it up only
    // while it is still wanted. Throws when the answer holds no user with an
    // e-mail.
    QCoro::Task<BackendLogin> login(QString accessToken);
    // The user of the stored session, or nothing when it is not valid.
    QCoro::Task<std::optional<DornellUser>> validate();
    // HTTP failures give no rights; an answer that is not an object throws.
    QCoro::Task<RightsTriple> me();
    // The held and stored token go at once, then the back end's logout names
    // it (its failures ignored).
    QCoro::Task<void> logout();
    // Logout of one given session (an expired one): the request carries that
    // token, and the stored token is not touched.
    QCoro::Task<void> logoutSession(QString token);

private:
    ApiClient& m_api;
};
