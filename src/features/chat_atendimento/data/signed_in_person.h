#pragma once

#include <QObject>
#include <QString>

class AuthController;

// Who is signed in, as the service-desk panel needs it: the e-mail (empty
// while nobody is) and a signal when it changes. The main window serves it
// from its AuthController; the floating ball serves its own.
class SignedInPerson : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString email() const = 0;
    // Whether a session found is still being checked (nobody is signed in
    // meanwhile); the main window's person is never checked.
    virtual bool checking() const { return false; }
    // The sign-in whose session the person's answers belong to, for a
    // LateAnswerGuard to follow; none where this process signs nobody in.
    virtual const AuthController* session() const { return nullptr; }

Q_SIGNALS:
    // The e-mail is another one (sign-out included).
    void changed();
    void checkingChanged();
};

// The main window's: the e-mail of AuthState's user.
class AuthSignedInPerson final : public SignedInPerson {
    Q_OBJECT
public:
    explicit AuthSignedInPerson(AuthController& auth, QObject* parent = nullptr);
    QString email() const override { return m_email; }
    const AuthController* session() const override { return &m_auth; }

private:
    const AuthController& m_auth;
    QString m_email;
};

// Hands `holder` the person's e-mail now and each time it changes.
template <typename Holder>
void ownedByPerson(Holder* holder, SignedInPerson& person) {
    holder->setOwner(person.email());
    QObject::connect(&person, &SignedInPerson::changed, holder, [holder, &person] { holder->setOwner(person.email()); });
}

// Runs `reset` on `holder` each time the person changes.
template <typename Holder>
void resetOnPersonChange(Holder* holder, SignedInPerson& person) {
    QObject::connect(&person, &SignedInPerson::changed, holder, [holder] { holder->reset(); });
}
