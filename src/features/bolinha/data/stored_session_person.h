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
    // Reads the stored token. Another token than the one held drops the
    // person at once and is validated in the background: a showing waits
    // for the store, never for the network (a show request must answer
    // within the launcher's wait even when the back end is slow).
    QCoro::Task<void> refresh();
    // Whether a validation is on its way.
    bool validating() const { return m_validation != 0; }

Q_SIGNALS:
    // A validation ended, with or without a person.
    void validated();

private:
    QCoro::Task<void> validate(QString token, quint64 generation);
    void setPerson(std::optional<QString> token, QString email);

    ApiClient& m_api;
    // The token `m_email` stands for: validated, refused, or being validated.
    std::optional<QString> m_token;
    QString m_email;
    // Bumped by every new stored token and by a refusal: names the held
    // session, so a validation knows whether it still speaks for it.
    quint64 m_generation = 0;
    quint64 m_validation = 0;  // the generation whose validation runs, 0: none
    LateAnswerGuard m_readAnswers;  // of two reads that overlap, the later one decides
    LateAnswerGuard m_answers;
};
