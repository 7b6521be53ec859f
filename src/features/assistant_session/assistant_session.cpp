/*
 * Keeps one session token in step across memory, the secure store and the client's Cookie header.
 * Store accesses and validations are suspension points where another call may run, so a ticket
 * taken before one tells whether its result still counts. m_forgets voids logins and restores
 * under way; m_tokenChanges voids a pending removal in dropRefused() once a newer token is in use.
 */
#include "features/assistant_session/assistant_session.h"

#include "core/http/http_client.h"
#include "platform/secure_store.h"


AssistantSession::AssistantSession(SecureStore& store, HttpClient& http, QString tokenKey)
    : m_store(store), m_http(http), m_key(std::move(tokenKey)) {}

void AssistantSession::useToken(const QString& token) {
    m_token = token;
    m_tokenChanges.dropPending();
    m_http.setDefaultHeader("Cookie", "session_token=" + token.toUtf8());
}

QCoro::Task<bool> AssistantSession::adopt(QString token, AnswerTicket since) {
    if (!since) {
        // Forgotten meanwhile (sign-out): the cookie this answer set goes too.
        m_http.resetCookies();
        co_return false;
    }
    // Written before use: if the store throws, the current token, header and flag stay as they
    // were.
    co_await m_store.write(m_key, token);
    if (!since) {
        // The forget ran while the token was being written: take it back out.
        try {
            co_await m_store.remove(m_key);
        } catch (...) {
        }
        co_return false;
    }
    useToken(token);
    m_open = true;
    co_return true;
}

QCoro::Task<bool> AssistantSession::restore(Validation validate) {
    if (m_open) co_return true;
    // Taken before the first await, so a forget during either the read or the validation voids the
    // result.
    const AnswerTicket since = m_forgets.ticket();

    const std::optional<QString> stored = co_await m_store.read(m_key);
    if (!stored || stored->isEmpty() || !since) co_return false;

    // Stays set when the validation says no, until a login replaces it.
    useToken(*stored);
    bool valid = false;
    try {
        valid = co_await validate();
    } catch (const ApiError&) {
        co_return false;
    }
    if (!valid || !since) co_return false;
    m_open = true;
    co_return true;
}

QCoro::Task<void> AssistantSession::dropRefused(std::optional<QString> sent) {
    if (sent != m_token) co_return;  // a session opened after that request stays
    m_open = false;
    m_token.reset();
    m_tokenChanges.dropPending();
    // Taken after dropPending(), which would have voided it at once; from here a later token
    // change or forget does.
    const AnswerTicket unchanged = m_tokenChanges.ticket();
    m_http.removeDefaultHeader("Cookie");
    m_http.resetCookies();
    if (!sent) co_return;
    try {
        const std::optional<QString> stored = co_await m_store.read(m_key);
        if (unchanged && stored == sent) co_await m_store.remove(m_key);
    } catch (...) {
    }
}

QCoro::Task<void> AssistantSession::forget() {
    m_forgets.dropPending();
    m_open = false;
    m_token.reset();
    m_tokenChanges.dropPending();
    m_http.removeDefaultHeader("Cookie");
    m_http.resetCookies();
    try {
        co_await m_store.remove(m_key);
    } catch (...) {
    }
}
