#include "features/bolinha/stored_session_person.h"

#include "core/auth/auth_repository.h"
#include "core/http/api_client.h"
#include "platform/logging.h"

#include <QPointer>

StoredSessionPerson::StoredSessionPerson(ApiClient& api, QObject* parent) : SignedInPerson(parent), m_api(api) {
    m_api.onSessionExpired = [this](const std::optional<QString>& sent) {
        if (!sent || sent != m_api.sessionToken()) return;  // an older session's late answer
        qCInfo(lcApp) << "floating ball: the session was refused; its data is dropped";
        ++m_generation;
        m_api.setSessionToken(std::nullopt);
        // Remembered as refused, so the same stored token is not tried again.
        setPerson(sent, QString());
    };
}

StoredSessionPerson::~StoredSessionPerson() { m_api.onSessionExpired = nullptr; }

void StoredSessionPerson::setPerson(std::optional<QString> token, QString email) {
    m_token = std::move(token);
    if (m_email == email) return;
    m_email = std::move(email);
    Q_EMIT changed();
}

QCoro::Task<void> StoredSessionPerson::refresh() {
    QPointer<StoredSessionPerson> self(this);
    const quint64 generation = ++m_generation;
    std::optional<QString> stored;
    try {
        stored = co_await m_api.readStoredToken();
    } catch (...) {
        stored.reset();  // an unreadable store is nobody signed in
    }
    if (!self || generation != m_generation) co_return;
    if (stored && stored->isEmpty()) stored.reset();
    if (!stored) {
        m_api.setSessionToken(std::nullopt);
        setPerson(std::nullopt, QString());
        co_return;
    }
    if (stored == m_token) co_return;  // the same session as before
    // Another session: nothing of the one before may show while it is checked.
    setPerson(std::nullopt, QString());
    m_api.setSessionToken(stored);
    AuthRepository auth(m_api);
    const std::optional<DornellUser> user = co_await auth.validate();
    if (!self || generation != m_generation) co_return;
    if (!user) m_api.setSessionToken(std::nullopt);
    setPerson(stored, user ? user->email : QString());
}
