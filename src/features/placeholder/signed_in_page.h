#pragma once

#include <QWidget>

class AuthController;
class QLabel;

// Stands in for the home screen until it is built: who is signed in, with
// which rights, and a way to sign out.
class SignedInPage : public QWidget {
    Q_OBJECT
public:
    explicit SignedInPage(AuthController& auth, QWidget* parent = nullptr);

    QString summary() const;

private:
    void refresh();

    AuthController& m_auth;
    QLabel* m_greeting;
    QLabel* m_details;
};
