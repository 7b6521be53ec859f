#pragma once

#include "core/async/late_answer_guard.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class HttpClient;
class SecureStore;

// The session an assistant's own back end grants in exchange for the
// Microsoft token: kept in the secure store under the assistant's key and
// sent on every request of the assistant's HTTP client as the
// "session_token" cookie. Each assistant's repository owns one and says, in
// its own words, how logins and validations are asked and answered.
class AssistantSession {
public:
    // Sends the validation of the token just set as the cookie and says
    // whether the back end took it. May throw ApiError (taken as "no").
    using Validation = std::function<QCoro::Task<bool>()>;

    AssistantSession(SecureStore& store, HttpClient& http, QString tokenKey);
    AssistantSession(const AssistantSession&) = delete;
    AssistantSession& operator=(const AssistantSession&) = delete;

    // Opened or validated in this process, and not forgotten or refused since.
    bool isOpen() const { return m_open; }
    // What the Cookie header carries now (nothing without a session token).
    const std::optional<QString>& token() const { return m_token; }
    // Taken when a login is sent; it stops holding at the next forget.
    AnswerTicket loginTicket() const { return m_forgets.ticket(); }

    // Stores and uses the token a login sent with `since` answered with, unless
    // the session was forgotten meanwhile: then nothing of that answer stays
    // (its cookies, its stored token) and the result is false.
    QCoro::Task<bool> adopt(QString token, AnswerTicket since);
    // Sets the stored token as the cookie and validates it. False without a
    // stored token, when the validation says no or fails in transport, or
    // when a forget ran meanwhile; a failing store throws.
    QCoro::Task<bool> restore(Validation validate);
    // A request that carried `sent` was refused. The session ends only while
    // `sent` is still the current one; the stored token goes only while it
    // is still that one. Never fails.
    QCoro::Task<void> dropRefused(std::optional<QString> sent);
    // Drops every trace: flag, cookie header, cookie jar and stored token.
    // A login or validation still under way then comes to nothing. Never fails.
    QCoro::Task<void> forget();

private:
    void useToken(const QString& token);

    SecureStore& m_store;
    HttpClient& m_http;
    QString m_key;
    bool m_open = false;
    std::optional<QString> m_token;
    // Last, so that they go first. Dropped whenever the session token changes
    // hands, and by every forget.
    LateAnswerGuard m_tokenChanges;
    LateAnswerGuard m_forgets;
};
