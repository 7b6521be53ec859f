#include "core/auth/auth_controller.h"

#include "core/async/detached.h"
#include "core/config/env.h"
#include "core/auth/ad_directory_service.h"
#include "core/auth/auth_repository.h"
#include "core/auth/msal_service.h"
#include "core/http/api_client.h"
#include "platform/logging.h"
#include "core/auth/session_participant.h"
#include "core/rights/access_rules_source.h"
#include "platform/clock.h"
#include "platform/preferences.h"


AuthController::AuthController(Deps deps, QObject* parent) : QObject(parent), d(deps) {}

void AuthController::publish(AuthState state) {
    m_state = std::move(state);
    Q_EMIT stateChanged(m_state);
}

bool AuthController::refuseUntrustedBackend() {
    if (d.api.baseAllowed()) return false;
    // Nothing goes to such an address, not even the Microsoft token.
    ++m_generation;
    d.api.setSessionToken(std::nullopt);
    publish(AuthState::signedOut(UntrustedBackendError::kMessage));
    return true;
}

QCoro::Task<bool> AuthController::bootstrap() {
    if (refuseUntrustedBackend()) co_return false;
    const quint64 generation = ++m_generation;
    publish(m_state.withLoading(true));
    try {
        // The one read of the store: from here on the token is held in memory.
        const std::optional<QString> stored = co_await d.api.readStoredToken();
        if (generation != m_generation) co_return false;  // a sign-in or a sign-out took over
        d.api.setSessionToken(stored);
        const std::optional<DornellUser> user = co_await d.auth.validate();
        if (generation != m_generation) co_return false;
        if (!user) {
            // Kept in the store for the next start (the back end may only
            // have been unreachable), but no request of this run carries it.
            d.api.setSessionToken(std::nullopt);
            publish(AuthState::signedOut());
            co_return false;
        }
        const DornellUser resolved = co_await resolveUser(*user, std::nullopt);
        if (generation != m_generation) co_return false;
        AuthState signedIn;
        signedIn.user = resolved;
        publish(signedIn);
        startParticipants();
        co_return true;
    } catch (const std::exception& e) {
        qCInfo(lcApp) << "silent start failed:" << e.what();
        if (generation == m_generation) {
            d.api.setSessionToken(std::nullopt);
            publish(AuthState::signedOut());
        }
        co_return false;
    }
}

QCoro::Task<bool> AuthController::signIn(QWidget* context) {
    if (refuseUntrustedBackend()) co_return false;
    const quint64 attempt = ++m_generation;
    publish(m_state.withLoading(true));
    bool loggedIn = false;
    std::optional<QString> sessionToken;
    QString failure;
    try {
        const std::optional<MsTokens> tokens = co_await d.msal.acquireTokens(context);
        if (attempt != m_generation) co_return false;
        if (!tokens) {
            AuthState cancelled = m_state.withLoading(false);
            cancelled.error = kCancelado;
            publish(cancelled);
            co_return false;
        }
        const BackendLogin login = co_await d.auth.login(tokens->accessToken);
        loggedIn = true;
        sessionToken = login.sessionToken;
        if (attempt != m_generation) {
            // Signed out or taken over while logging in: this session is not
            // wanted, and was never held nor stored.
            if (sessionToken) endBackendSession(*sessionToken);
            co_return false;
        }
        // Held at once; stored for the next start.
        if (sessionToken) co_await d.api.persistToken(*sessionToken);
        if (attempt != m_generation) {
            // Taken over while it was stored: a sign-out has ended it already.
            if (sessionToken && d.api.sessionToken() == sessionToken) endBackendSession(*sessionToken);
            co_return false;
        }
        openParticipantSessions(attempt, *tokens);
        const DornellUser resolved = co_await resolveUser(login.user, tokens->accessToken);
        if (attempt != m_generation) co_return false;

        AuthState signedIn;
        signedIn.user = resolved;
        signedIn = signedIn.withTokens(tokens->accessToken,
                                       d.clock.now().addSecs(kTokenLifetimeSeconds), tokens->idToken);
        publish(signedIn);
        startParticipants();
        co_return true;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (attempt != m_generation) co_return false;  // a newer sign-in or a sign-out owns the state
    ++m_generation;
    publish(AuthState::signedOut(failure));
    // A failure the user sees must not turn into a silent sign-in at the next
    // start: the session the login stored goes (held no more at once), and
    // the assistants' sessions opened with it and the back end's logout
    // follow in the background, after the failure is on screen.
    if (!loggedIn) co_return false;
    if (sessionToken) detached(d.api.dropToken(*sessionToken), QStringLiteral("failed sign-in token"));
    detached(dropFailedSignIn(m_generation, sessionToken), QStringLiteral("failed sign-in drop"));
    co_return false;
}

void AuthController::startParticipants() {
    for (SessionParticipant* participant : d.participants) participant->sessionStarted();
}

void AuthController::stopParticipants() {
    for (SessionParticipant* participant : d.participants) participant->sessionStopped();
}

void AuthController::openParticipantSessions(quint64 session, const MsTokens& tokens) {
    // Started together, none awaited; every failure is dropped.
    for (SessionParticipant* participant : d.participants)
        detached(openParticipantSession(participant, session, tokens), QStringLiteral("participant session"));
}

QCoro::Task<void> AuthController::openParticipantSession(SessionParticipant* participant, quint64 session,
                                                         MsTokens tokens) {
    const AnswerTicket self = m_guard.ticket();
    const QString name = participant->participantName();
    try {
        // The previous person's session goes first, so nothing of it carries over.
        co_await participant->forgetSession();
        // Not started for a session that is already gone; one that ends while
        // this runs forgets it (the participant drops an answer that arrives
        // after the forget).
        if (!self || session != m_generation) co_return;
        co_await participant->openSession(std::move(tokens));
    } catch (const std::exception& e) {
        qCInfo(lcApp).noquote() << name << "not opened:" << e.what();
    }
}

QCoro::Task<void> AuthController::forgetParticipantSessions() {
    const AnswerTicket self = m_guard.ticket();
    const QList<SessionParticipant*> participants = d.participants;
    for (SessionParticipant* participant : participants) {
        if (!self) co_return;  // the participants went with the controller
        try {
            co_await participant->forgetSession();
        } catch (...) {
        }
    }
}

QCoro::Task<void> AuthController::dropFailedSignIn(quint64 generation, std::optional<QString> token) {
    const AnswerTicket self = m_guard.ticket();
    AuthRepository& auth = d.auth;
    try {
        // Only while no newer sign-in began: its sessions are not ours to forget.
        if (self && generation == m_generation) co_await forgetParticipantSessions();
    } catch (...) {
    }
    if (!self || !token || token->isEmpty()) co_return;
    try {
        co_await auth.logoutSession(*token);
    } catch (...) {
    }
}

void AuthController::endBackendSession(const QString& token) {
    // dropToken changes what is held before it returns; only the store's
    // removal and the logout run on.
    detached(d.api.dropToken(token), QStringLiteral("session token drop"));
    if (!token.isEmpty()) detached(d.auth.logoutSession(token), QStringLiteral("session logout"));
}

QCoro::Task<DornellUser> AuthController::resolveUser(DornellUser user, std::optional<QString> graphToken) {
    const QString email = user.email.toLower();
    const RightsTriple rights = co_await d.auth.me();

    QStringList keys;
    const auto add = [&keys](const QString& key) {
        if (!keys.contains(key)) keys << key;
    };
    add(QStringLiteral("zarvo"));
    for (const QString& key : rights.permissions) add(key);
    if (Env::q7Whitelist().contains(email)) add(QStringLiteral("q7"));
    if (Env::noticesWhitelist().contains(email)) add(QStringLiteral("avisos"));

    const QString department = co_await resolveDepartment(graphToken, email);
    if (!department.isEmpty()) {
        const AccessRules rules = co_await d.accessRules.getAccessRules();
        for (const QString& key : rules.grantsForDepartment(department)) add(key);
    }
    co_return user.copyWith(department, rights.isAdmin, keys, rights.vozDisponivel);
}

QCoro::Task<QString> AuthController::resolveDepartment(std::optional<QString> graphToken, QString email) {
    if (graphToken) {
        try {
            const QString department = co_await d.directory.myDepartment(*graphToken);
            d.preferences.setValue(QLatin1String(kDepartmentKey), department);
            d.preferences.setValue(QLatin1String(kDepartmentOwnerKey), email);
            co_return department;
        } catch (const std::exception& e) {
            qCInfo(lcApp) << "directory department unavailable:" << e.what();
        }
    }
    // The stored department counts only for the person it was stored for.
    if (d.preferences.value(QLatin1String(kDepartmentOwnerKey)).value_or(QString()) != email) co_return QString();
    co_return d.preferences.value(QLatin1String(kDepartmentKey)).value_or(QString());
}

QCoro::Task<void> AuthController::signOut() {
    m_signingOut = ++m_generation;
    // The program may end while this waits: nothing of a controller gone is touched.
    const AnswerTicket self = m_guard.ticket();
    stopParticipants();
    // The held token goes before this first suspends (the logout names it).
    try {
        co_await d.auth.logout();
    } catch (...) {
    }
    if (!self) co_return;
    try {
        co_await d.msal.logout();
    } catch (...) {
    }
    if (!self) co_return;
    co_await forgetParticipantSessions();
    if (!self) co_return;
    publish(AuthState::signedOut());
}

void AuthController::sessionExpired() { sessionExpired(d.api.sessionToken()); }

void AuthController::sessionExpired(const std::optional<QString>& sentToken) {
    if (!m_state.user) return;
    // The sign-out under way ends this session itself, as a plain one: a
    // request sent without a token since it began is refused, not expired.
    if (m_signingOut == m_generation) return;
    const std::optional<QString> current = d.api.sessionToken();
    if (sentToken != current) return;  // an answer to another session's request
    ++m_generation;
    stopParticipants();
    // The logout names the expired session's own token; no request carries
    // it from here on.
    if (current) endBackendSession(*current);
    publish(AuthState::signedOut(kSessionExpired));
}

bool AuthController::tokensFresh() const {
    return m_state.graphToken && m_state.graphTokenExpiraEm && *m_state.graphTokenExpiraEm > d.clock.now();
}

void AuthController::publishTokens(const MsTokens& tokens) {
    publish(m_state.withTokens(tokens.accessToken, d.clock.now().addSecs(kTokenLifetimeSeconds), tokens.idToken));
}

QCoro::Task<std::optional<MsTokens>> AuthController::tokensSemInteracao() {
    if (!m_state.user) co_return std::nullopt;
    if (tokensFresh() && m_state.msIdToken) co_return MsTokens{*m_state.graphToken, m_state.msIdToken, std::nullopt};
    const quint64 session = m_generation;
    const AnswerTicket self = m_guard.ticket();
    const std::optional<MsTokens> renewed = co_await d.msal.renovarSilenciosamente();
    if (!self || !renewed || !isCurrent(session)) co_return std::nullopt;
    publishTokens(*renewed);
    co_return renewed;
}

QCoro::Task<std::optional<MsTokens>> AuthController::obterTokensMicrosoft(QWidget* context,
                                                                         std::function<bool()> stillWanted) {
    if (!m_state.user) co_return std::nullopt;
    const quint64 session = m_generation;
    const AnswerTicket self = m_guard.ticket();
    if (std::optional<MsTokens> silent = co_await tokensSemInteracao()) co_return silent;
    if (!self || !isCurrent(session)) co_return std::nullopt;
    // Whoever asked may have given up during the renewal: no dialog for nobody.
    if (stillWanted && !stillWanted()) co_return std::nullopt;
    const std::optional<MsTokens> tokens = co_await d.msal.acquireTokens(context);
    if (!self || !tokens || !isCurrent(session)) co_return std::nullopt;
    publishTokens(*tokens);
    co_return tokens;
}

QCoro::Task<std::optional<QString>> AuthController::obterGraphToken(QWidget* context,
                                                                    std::function<bool()> stillWanted) {
    if (tokensFresh()) co_return *m_state.graphToken;
    const std::optional<MsTokens> tokens = co_await obterTokensMicrosoft(context, std::move(stillWanted));
    if (!tokens) co_return std::nullopt;
    co_return tokens->accessToken;
}
