#include "core/auth/msal_service.h"

#include "core/auth/web_auth_loader.h"

#include "platform/logging.h"
#include "platform/secure_store.h"

#include <QCoroSignal>
#include <QObject>

#include <exception>

// One renewal under way and what it came to, for every caller waiting on it.
class RenewalFlight : public QObject {
    Q_OBJECT
public:
    quint64 session = 0;
    bool done = false;
    std::optional<MsTokens> result;
Q_SIGNALS:
    void finished();
};

MsalService::MsalService(SecureStore& store, MsSignInSettings settings)
    : m_store(store), m_settings(std::move(settings)) {
    setInteractiveFlow({});
}

MsalService::~MsalService() = default;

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
        // A new sign-in, perhaps of another person: renewals under way
        // belong to the one before.
        ++m_session;
        MsTokens stored = co_await guardar(std::move(*tokens));
        co_return stored;
    } catch (const WebAuthUnavailableError&) {
        throw;  // the login screen says why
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
    if (m_flight && m_flight->session == m_session) {
        const std::shared_ptr<RenewalFlight> flight = m_flight;
        if (!flight->done) co_await qCoro(flight.get(), &RenewalFlight::finished);
        // A copy: GCC 12 moves from a member named in co_return.
        std::optional<MsTokens> shared = flight->result;
        co_return shared;
    }
    const auto flight = std::make_shared<RenewalFlight>();
    flight->session = m_session;
    m_flight = flight;
    try {
        flight->result = co_await renew(flight->session);
    } catch (const std::exception&) {
        flight->result.reset();
    }
    flight->done = true;
    if (m_flight == flight) m_flight.reset();
    Q_EMIT flight->finished();
    std::optional<MsTokens> result = flight->result;
    co_return result;
}

QCoro::Task<std::optional<MsTokens>> MsalService::renew(quint64 session) {
    const QString key = refreshTokenKey;
    const std::optional<QString> sent = co_await m_store.read(key);
    if (!sent || sent->isEmpty() || session != m_session) co_return std::nullopt;

    MsRenewal renewal = co_await OAuth2WebviewWindows::renovar(*sent, m_settings);
    if (session != m_session) co_return std::nullopt;  // that session is over

    if (renewal.outcome == MsRenewal::Outcome::Rejected) {
        const std::optional<QString> current = co_await m_store.read(key);
        if (session == m_session && current == sent) co_await m_store.remove(key);
        co_return std::nullopt;
    }
    if (!renewal.tokens) co_return std::nullopt;

    const std::optional<QString>& rotated = renewal.tokens->refreshToken;
    if (rotated && !rotated->isEmpty()) {
        try {
            const std::optional<QString> current = co_await m_store.read(key);
            if (session == m_session && current == sent) co_await m_store.write(key, *rotated);
        } catch (const std::exception& e) {
            // The tokens in hand are good; the next renewal may need the dialog.
            qCInfo(lcApp) << "rotated refresh token not stored:" << e.what();
        }
    }
    co_return renewal.tokens;
}

QCoro::Task<void> MsalService::logout() {
    ++m_session;
    co_await m_store.remove(refreshTokenKey);
}

QCoro::Task<MsTokens> MsalService::guardar(MsTokens tokens) {
    if (tokens.refreshToken && !tokens.refreshToken->isEmpty()) {
        bool stored = false;
        try {
            co_await m_store.write(refreshTokenKey, *tokens.refreshToken);
            stored = true;
        } catch (const std::exception& e) {
            qCInfo(lcApp) << "refresh token not stored:" << e.what();
        }
        // The sign-in holds; a refresh token left from before it must not
        // renew into that earlier session.
        if (!stored) {
            try {
                co_await m_store.remove(refreshTokenKey);
            } catch (const std::exception&) {
            }
        }
    }
    co_return tokens;
}

#include "msal_service.moc"
