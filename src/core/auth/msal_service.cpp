#include "core/auth/msal_service.h"

#include "platform/secure_store.h"

#include <exception>

MsalService::MsalService(SecureStore& store, MsSignInSettings settings)
    : m_store(store), m_settings(std::move(settings)) {
    setInteractiveFlow({});
}

void MsalService::setInteractiveFlow(InteractiveFlow flow) {
    if (!flow) {
        flow = [this](QWidget* context) {
            return OAuth2WebviewWindows::getTokens(context, m_settings);
        };
    }
    m_flow = std::move(flow);
}

QCoro::Task<std::optional<MsTokens>> MsalService::acquireTokens(QWidget* context) {
    try {
        // A copy, so that the flow lives as long as this call even when it
        // is replaced meanwhile.
        const InteractiveFlow flow = m_flow;
        std::optional<MsTokens> tokens = co_await flow(context);
        if (!tokens) co_return std::nullopt;
        co_return co_await guardar(std::move(*tokens));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> MsalService::acquireToken(QWidget* context) {
    const std::optional<MsTokens> tokens = co_await acquireTokens(context);
    if (!tokens) co_return std::nullopt;
    co_return tokens->accessToken;
}

QCoro::Task<std::optional<MsTokens>> MsalService::renovarSilenciosamente() {
    try {
        const std::optional<QString> stored = co_await m_store.read(refreshTokenKey);
        if (!stored || stored->isEmpty()) co_return std::nullopt;

        MsRenewal renewal = co_await OAuth2WebviewWindows::renovar(*stored, m_settings);
        if (renewal.tokens) co_return co_await guardar(std::move(*renewal.tokens));
        if (renewal.outcome == MsRenewal::Outcome::Rejected) co_await m_store.remove(refreshTokenKey);
        co_return std::nullopt;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> MsalService::logout() { co_await m_store.remove(refreshTokenKey); }

QCoro::Task<MsTokens> MsalService::guardar(MsTokens tokens) {
    if (tokens.refreshToken && !tokens.refreshToken->isEmpty())
        co_await m_store.write(refreshTokenKey, *tokens.refreshToken);
    co_return tokens;
}
