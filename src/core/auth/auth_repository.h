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

// The back end's sign-in and session calls under "/api/auth/".
class AuthRepository {
public:
    explicit AuthRepository(ApiClient& api);

    // Logs in with the Microsoft access token; stores the session token the
    // back end returns. Throws when the answer holds no user with an e-mail.
    QCoro::Task<DornellUser> login(QString accessToken);
    // The user of the stored session, or nothing when it is not valid.
    QCoro::Task<std::optional<DornellUser>> validate();
    // HTTP failures give no rights; an answer that is not an object throws.
    QCoro::Task<RightsTriple> me();
    // Back-end logout (failures ignored), then the stored token is deleted.
    QCoro::Task<void> logout();
    // Logout of one given session (an expired one): the request carries that
    // token, and the stored token is not touched.
    QCoro::Task<void> logoutSession(QString token);

private:
    ApiClient& m_api;
};
