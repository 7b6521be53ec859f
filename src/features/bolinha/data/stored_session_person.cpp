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

void StoredSessionPerson::setValidation(quint64 generation) {
    const bool was = validating();
    m_validation = generation;
    if (was != validating()) Q_EMIT checkingChanged();
}

QCoro::Task<void> StoredSessionPerson::refresh() { return readStore(true); }

void StoredSessionPerson::recheck() {
    if (m_rechecking) {
        m_recheckWaiting = true;  // joins the one read that waits
        return;
    }
    m_rechecking = true;
    detached(runRechecks(), QStringLiteral("floating ball session read"));
}

QCoro::Task<void> StoredSessionPerson::runRechecks() {
    const AnswerTicket alive = m_answers.ticket();
    do {
        m_recheckWaiting = false;
        co_await readStore(false);
        if (!alive) co_return;
    } while (m_recheckWaiting);
    m_rechecking = false;
}

QCoro::Task<void> StoredSessionPerson::readStore(bool unreadableIsNobody) {
    const AnswerTicket alive = m_answers.ticket();
    const quint64 read = ++m_readsBegun;
    std::optional<QString> stored;
    bool unreadable = false;
    try {
        stored = co_await m_api.readStoredToken();
    } catch (...) {
        unreadable = true;
    }
    if (!alive) co_return;
    if (unreadable && !unreadableIsNobody) {
        // A store that is locked or slow says nothing about who is signed in.
        qCInfo(lcApp) << "floating ball: the session store could not be read; the person is kept";
        co_return;
    }
    if (read < m_readDecided) co_return;  // a later read has spoken
    m_readDecided = read;
    if (unreadable) stored.reset();  // at a showing, an unreadable store is nobody signed in
    if (stored && stored->isEmpty()) stored.reset();
    if (stored == m_token) co_return;  // the same session as before, or its check on its way
    // Another session, or none: nothing of the one before may show.
    const quint64 generation = ++m_generation;
    m_api.setSessionToken(std::nullopt);
    setValidation(stored ? generation : 0);
    setPerson(stored, QString());
    if (!stored) co_return;
    detached(validate(*stored, generation), QStringLiteral("floating ball session check"));
}

QCoro::Task<void> StoredSessionPerson::validate(QString token, quint64 generation) {
    const AnswerTicket ticket = m_answers.ticket();
    m_api.setSessionToken(token);
    AuthRepository auth(m_api);
    const std::optional<DornellUser> user = co_await auth.validate();
    if (!ticket) co_return;
    const bool last = m_validation == generation;
    if (last) setValidation(0);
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
    if (last) Q_EMIT validated();
}
