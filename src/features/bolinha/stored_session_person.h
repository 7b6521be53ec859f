#pragma once

#include "features/atendimento/signed_in_person.h"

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
    // Reads the stored token; validates it when it is not the one already read.
    QCoro::Task<void> refresh();

private:
    void setPerson(std::optional<QString> token, QString email);

    ApiClient& m_api;
    std::optional<QString> m_token;  // the token `m_email` was validated with
    QString m_email;
    quint64 m_generation = 0;
};
