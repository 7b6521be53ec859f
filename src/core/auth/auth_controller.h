#pragma once

#include "core/async/late_answer_guard.h"
#include "core/auth/auth_state.h"
#include "core/auth/ms_tokens.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <QList>

#include <functional>
#include <optional>

class AccessRulesSource;
class AdDirectoryService;
class ApiClient;
class AuthRepository;
class Clock;
class MsalService;
class Preferences;
class SessionParticipant;
class QWidget;

// Owns the sign-in state of the main process and is the only place that
// changes it.
class AuthController : public QObject {
    Q_OBJECT
public:
    struct Deps {
        AuthRepository& auth;
        MsalService& msal;
        // Started, stopped, opened and forgotten with the session, in this order.
        QList<SessionParticipant*> participants;
        AccessRulesSource& accessRules;
        AdDirectoryService& directory;
        ApiClient& api;
        Preferences& preferences;
        Clock& clock;
    };

    explicit AuthController(Deps deps, QObject* parent = nullptr);

    const AuthState& state() const { return m_state; }

    // Restores a stored back-end session; true when it held.
    QCoro::Task<bool> bootstrap();
    // Interactive sign-in over `context` (the dialog's parent); true on success.
    QCoro::Task<bool> signIn(QWidget* context);
    QCoro::Task<void> signOut();
    // Every 401 of the back end's client lands here, with the session token
    // the refused request carried: it ends the session only when that is the
    // current session's token, so a late answer to a request of an earlier
    // session (or sent without one) ends nothing.
    void sessionExpired(const std::optional<QString>& sentToken);
    // The current session's token was refused.
    void sessionExpired();

    // Moves with every silent start, sign-in, sign-out, expiry and failed
    // sign-in, as soon as it begins: what a caller started under one value
    // belongs to a session that is over once it differs.
    quint64 sessionGeneration() const { return m_generation; }

    // Microsoft tokens for features. The cached ones while they are trusted
    // (3000 s after they were obtained), else a silent renewal, else (for the
    // two with a context) the sign-in dialog, unless `stillWanted` (when
    // given) says no once the renewal failed. Only while someone is signed
    // in, and only for that session: tokens that arrive after it ended are
    // neither published nor handed out.
    QCoro::Task<std::optional<QString>> obterGraphToken(QWidget* context, std::function<bool()> stillWanted = {});
    QCoro::Task<std::optional<MsTokens>> obterTokensMicrosoft(QWidget* context,
                                                              std::function<bool()> stillWanted = {});
    QCoro::Task<std::optional<MsTokens>> tokensSemInteracao();

    static constexpr int kTokenLifetimeSeconds = 3000;
    static constexpr const char* kDepartmentKey = "ad_department";
    // Whose department "ad_department" is, so it never grants rights to the next person.
    static constexpr const char* kDepartmentOwnerKey = "ad_department_user";

    static inline const QString kCancelado = QStringLiteral("Cancelado");
    static inline const QString kSessionExpired = QStringLiteral("Sessão expirada. Entre novamente.");

Q_SIGNALS:
    void stateChanged(const AuthState& state);

private:
    QCoro::Task<DornellUser> resolveUser(DornellUser user, std::optional<QString> graphToken);
    QCoro::Task<QString> resolveDepartment(std::optional<QString> graphToken, QString email);
    // Every participant's own session, started together and not awaited.
    void openParticipantSessions(quint64 session, const MsTokens& tokens);
    QCoro::Task<void> openParticipantSession(SessionParticipant* participant, quint64 session, MsTokens tokens);
    // Never fails.
    QCoro::Task<void> forgetParticipantSessions();
    void startParticipants();
    void stopParticipants();
    // What a sign-in that failed after the back-end login leaves behind,
    // cleared in the background. Never fails.
    QCoro::Task<void> dropFailedSignIn(quint64 generation, std::optional<QString> token);
    // Ends `token`'s session: held and stored no more (only while it is still
    // the one held, so a newer session is never the one removed), and logged
    // out at the back end in the background.
    void endBackendSession(const QString& token);
    void publish(AuthState state);
    bool tokensFresh() const;
    bool isCurrent(quint64 session) const { return session == m_generation && m_state.user.has_value(); }
    void publishTokens(const MsTokens& tokens);
    bool refuseUntrustedBackend();

    Deps d;
    AuthState m_state;
    // Bumped by every silent start, sign-in, sign-out, expiry and failed
    // sign-in: a result that finds the generation moved on belongs to a
    // session that no longer exists.
    quint64 m_generation = 0;
    // The generation the last sign-out began; while it is still the current
    // one the person is leaving, though still in the state.
    std::optional<quint64> m_signingOut;
    LateAnswerGuard m_guard;  // this still here after a wait; last: goes first
};
