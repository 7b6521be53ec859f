#pragma once

#include "core/auth/ms_tokens.h"
#include "core/auth/oauth2_webview.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;
class SecureStore;
class RenewalFlight;

// The Microsoft sign-in as the rest of the program sees it: interactive
// tokens, silent renewal with the stored refresh token, and forgetting it.
//
// The interactive part is a replaceable function. By default it is
// OAuth2WebviewWindows::getTokens (the sign-in browser and the code exchange);
// a test of a caller hands in a scripted flow instead, for example
//     msal.setInteractiveFlow([](QWidget*) -> QCoro::Task<std::optional<MsTokens>> {
//         co_return MsTokens{QStringLiteral("at"), QStringLiteral("id"), QStringLiteral("rt")};
//     });
// Whatever the flow returns goes through the same storing of the refresh
// token; renewal and logout stay real (point the settings at the stand-in).
class MsalService {
public:
    static inline const QString refreshTokenKey = QStringLiteral("ms_refresh_token");

    using InteractiveFlow = std::function<QCoro::Task<std::optional<MsTokens>>(QWidget* context)>;

    explicit MsalService(SecureStore& store,
                         MsSignInSettings settings = MsSignInSettings::fromEnvironment());
    ~MsalService();
    MsalService(const MsalService&) = delete;
    MsalService& operator=(const MsalService&) = delete;

    void setInteractiveFlow(InteractiveFlow flow);
    const MsSignInSettings& settings() const { return m_settings; }

    // The interactive flow over `context`; nothing when cancelled or failed.
    // Throws WebAuthUnavailableError when the sign-in browser cannot be opened.
    QCoro::Task<std::optional<MsTokens>> acquireTokens(QWidget* context);
    // The access token of acquireTokens, or nothing.
    QCoro::Task<std::optional<QString>> acquireToken(QWidget* context);
    // New tokens from the stored refresh token, without any window. A refusal
    // by the identity platform forgets the stored token; an unreachable or
    // failing endpoint keeps it for the next try.
    //
    // Callers at the same time share one renewal. A renewal belongs to the
    // sign-in session it started in: when that session ends meanwhile (logout,
    // or an interactive sign-in, perhaps of another person) it yields nothing
    // and stores nothing. The rotated refresh token replaces, and a refusal
    // deletes, the stored one only while it is still the one that was sent.
    QCoro::Task<std::optional<MsTokens>> renovarSilenciosamente();
    // Forgets the stored refresh token; ends the session of any renewal under way.
    QCoro::Task<void> logout();

private:
    // Stores a present, non-empty refresh token; returns the same tokens.
    QCoro::Task<MsTokens> guardar(MsTokens tokens);
    QCoro::Task<std::optional<MsTokens>> renew(quint64 session);

    SecureStore& m_store;
    MsSignInSettings m_settings;
    InteractiveFlow m_flow;
    // Bumped by logout and by every interactive sign-in.
    quint64 m_session = 0;
    std::shared_ptr<RenewalFlight> m_flight;  // the renewal under way, if any
};
