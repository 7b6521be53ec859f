#pragma once

#include "core/async/late_answer_guard.h"
#include "features/chat_atendimento/data/signed_in_person.h"

#include <QCoro/QCoroTask>

#include <optional>

class ApiClient;

// The floating ball's signed-in person: whoever the session token stored by
// the main window belongs to, as the back end validates it. The ball never
// signs in, renews or stores anything; it reads the store again before
// every showing (`refresh`), so a sign-out or another person's sign-in in the
// main window is seen before the ball draws. A 401 drops the person (and the
// token held) at once; the stored token stays the main window's business.
class StoredSessionPerson final : public SignedInPerson {
    Q_OBJECT
public:
    explicit StoredSessionPerson(ApiClient& api, QObject* parent = nullptr);
    ~StoredSessionPerson() override;

    QString email() const override { return m_email; }
    bool checking() const override { return validating(); }
    // Reads the stored token before a showing. Another token than the one
    // held drops the person at once and is validated in the background: a
    // showing waits for the store, never for the network (a show request
    // must answer within the launcher's wait even when the back end is
    // slow). A store that cannot be read is nobody signed in.
    QCoro::Task<void> refresh();
    // Reads the stored token again after a knock on the ball's port, which
    // any local program can send as often as it likes: one read runs at a
    // time and at most one more waits behind it for every knock that came
    // meanwhile, and a read that fails (a locked or slow store) keeps the
    // person. Not awaited.
    void recheck();
    // Whether a validation is on its way.
    bool validating() const { return m_validation != 0; }
    // Whether a knock's read runs.
    bool rechecking() const { return m_rechecking; }

Q_SIGNALS:
    // A validation ended, with or without a person.
    void validated();

private:
    // One read of the store; `unreadableIsNobody` at a showing.
    QCoro::Task<void> readStore(bool unreadableIsNobody);
    QCoro::Task<void> runRechecks();
    QCoro::Task<void> validate(QString token, quint64 generation);
    void setPerson(std::optional<QString> token, QString email);
    void setValidation(quint64 generation);

    ApiClient& m_api;
    // The token `m_email` stands for: validated, refused, or being validated.
    std::optional<QString> m_token;
    QString m_email;
    // Bumped by every new stored token and by a refusal: names the held
    // session, so a validation knows whether it still speaks for it.
    quint64 m_generation = 0;
    quint64 m_validation = 0;  // the generation whose validation runs, 0: none
    // Reads in the order they began: of two that overlap, the later one that
    // decides anything decides (a knock's failed read decides nothing).
    quint64 m_readsBegun = 0;
    quint64 m_readDecided = 0;
    bool m_rechecking = false;     // a knock's read runs
    bool m_recheckWaiting = false;  // a knock came while it ran
    LateAnswerGuard m_answers;
};
