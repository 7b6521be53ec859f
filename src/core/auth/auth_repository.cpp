/*
 * Turns the back end's answers to login, token validation, rights and logout into typed values,
 * with each request going through the one ApiClient passed in. Bodies are read leniently, field by
 * field, and the methods differ in what a bad answer means: login and me throw AppError, validate
 * answers with nothing, and the two logouts swallow the failure. No session state is kept here;
 * login only hands the token to its caller, while logout reads and clears the one the client
 * holds.
 */
#include "core/auth/auth_repository.h"

#include "core/http/api_client.h"
#include "platform/logging.h"

namespace {
DornellUser plainUser(QString email, QString name) {
    DornellUser user;
    user.email = std::move(email);
    user.name = std::move(name);
    return user;
}

const QString kBadLogin = QStringLiteral("O servidor não devolveu os dados do usuário no login.");
const QString kBadRights = QStringLiteral("O servidor devolveu uma resposta inválida ao consultar suas permissões.");
}  // namespace

AuthRepository::AuthRepository(ApiClient& api) : m_api(api) {}

QCoro::Task<BackendLogin> AuthRepository::login(QString accessToken) {
    Json body = Json::object();
    body["accessToken"] = json::fromQString(accessToken);
    const ApiResponse r = co_await m_api.post(QStringLiteral("/api/auth/login"), body);
    const Json& user = lenient::member(r.data, "user");
    const Json& email = lenient::member(user, "email");
    // One check after both lookups, so a missing user, a user that is not an object and an e-mail
    // that is not text end in the same error.
    if (!user.is_object() || !email.is_string()) throw AppError(kBadLogin);
    const QString mail = json::toQString(email.get<std::string>());
    const QString name = lenient::textForm(user, "display_name", mail);
    BackendLogin login{plainUser(mail, name), std::nullopt};
    // A token that is missing or not text leaves sessionToken empty, and the login still succeeds.
    if (lenient::member(r.data, "token").is_string()) login.sessionToken = lenient::text(r.data, "token");
    co_return login;
}

QCoro::Task<std::optional<DornellUser>> AuthRepository::validate() {
    try {
        const ApiResponse r = co_await m_api.post(QStringLiteral("/api/auth/validate-token"));
        if (r.status != 200 || !r.data.is_object()) co_return std::nullopt;
        QString email = lenient::textForm(r.data, "email");
        // The e-mail falls back to "username", and the name to "name" and then to the e-mail: an
        // answer with only "username": "ana" gives a user whose e-mail and name are both "ana".
        if (email.isEmpty()) email = lenient::textForm(r.data, "username");
        if (email.isEmpty()) co_return std::nullopt;
        QString name = lenient::textForm(r.data, "display_name");
        if (name.isEmpty()) name = lenient::textForm(r.data, "name");
        if (name.isEmpty()) name = email;
        co_return plainUser(email, name);
    } catch (const AppError&) {
        co_return std::nullopt;
    }
}

QCoro::Task<RightsTriple> AuthRepository::me() {
    // Declared outside the try so that only a failed request becomes empty rights; the throw for a
    // malformed body stays out of that catch's reach.
    ApiResponse r;
    try {
        r = co_await m_api.get(QStringLiteral("/api/auth/me"));
    } catch (const ApiError&) {
        co_return RightsTriple{};
    }
    if (!r.data.is_object()) throw AppError(kBadRights);
    RightsTriple rights;
    rights.isAdmin = lenient::isTrue(r.data, "is_admin");
    for (const Json& key : lenient::array(r.data, "permissions")) rights.permissions << lenient::textFormOf(key);
    rights.vozDisponivel = lenient::isTrue(r.data, "voz_disponivel");
    co_return rights;
}

QCoro::Task<void> AuthRepository::logout() {
    // Gone before the logout is sent, so nothing sent meanwhile carries it and
    // a sign-in that follows keeps its own.
    ApiRequestOptions options;
    // Read before clearToken, because afterwards the client no longer holds the token that the
    // logout request has to name.
    options.bearer = m_api.sessionToken().value_or(QString());
    try {
        co_await m_api.clearToken();
    } catch (const AppError& e) {
        qCInfo(lcApp) << "stored session token not cleared:" << e.what();
    }
    try {
        co_await m_api.post(QStringLiteral("/api/auth/logout"), {}, options);
    } catch (const AppError&) {
    }
}

// The token is taken by value, so the coroutine owns its copy even when the caller does not wait
// for it.
QCoro::Task<void> AuthRepository::logoutSession(QString token) {
    ApiRequestOptions options;
    options.bearer = std::move(token);
    try {
        co_await m_api.post(QStringLiteral("/api/auth/logout"), {}, options);
    } catch (const AppError&) {
    }
}
