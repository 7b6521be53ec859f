#include "features/bolinha/data/stored_session_person.h"

#include "core/async/detached.h"
#include "core/auth/auth_repository.h"
#include "core/http/api_client.h"
#include "platform/logging.h"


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
    qCInfo(lcApp) << (m_email.isEmpty() ? "floating ball: nobody is signed in; the panel's data is dropped"
                                        : "floating ball: a person is signed in");
    Q_EMIT changed();
}

QCoro::Task<void> StoredSessionPerson::refresh() {
    m_readAnswers.dropPending();
    const AnswerTicket ticket = m_readAnswers.ticket();
    std::optional<QString> stored;
    try {
        stored = co_await m_api.readStoredToken();
    } catch (...) {
        stored.reset();  // an unreadable store is nobody signed in
    }
    // Of two reads that overlap, the later one decides.
    if (!ticket) co_return;
    if (stored && stored->isEmpty()) stored.reset();
    if (stored == m_token) co_return;  // the same session as before, or its check on its way
    // Another session, or none: nothing of the one before may show.
    const quint64 generation = ++m_generation;
    m_api.setSessionToken(std::nullopt);
    setPerson(stored, QString());
    if (!stored) co_return;
    m_validation = generation;
    detached(validate(*stored, generation), QStringLiteral("floating ball session check"));
}

QCoro::Task<void> StoredSessionPerson::validate(QString token, quint64 generation) {
    const AnswerTicket ticket = m_answers.ticket();
    m_api.setSessionToken(token);
    AuthRepository auth(m_api);
    const std::optional<DornellUser> user = co_await auth.validate();
    if (!ticket) co_return;
    // Unless a later read, or a 401 (remembered as refused by the handler
    // above), took over.
    if (generation == m_generation) {
        if (user) {
            setPerson(token, user->email);
        } else {
            // No answer, or one that is not a session: the next showing asks again.
            m_api.setSessionToken(std::nullopt);
            setPerson(std::nullopt, QString());
        }
    }
    if (m_validation == generation) {
        m_validation = 0;
        Q_EMIT validated();
    }
}
