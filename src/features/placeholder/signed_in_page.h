#pragma once

#include <QWidget>

class AuthController;
class QLabel;
class UpdateBanner;
class UpdateController;

// Stands in for the home screen until it is built: who is signed in, with
// which rights, a way to sign out, and, given the update controller, the
// update banner across its top, so an optional update can be installed.
class SignedInPage : public QWidget {
    Q_OBJECT
public:
    explicit SignedInPage(AuthController& auth, QWidget* parent = nullptr);
    SignedInPage(AuthController& auth, UpdateController& updates, QWidget* parent = nullptr);

    QString summary() const;
    // Null without an update controller.
    UpdateBanner* updateBanner() const { return m_banner; }

private:
    void refresh();

    AuthController& m_auth;
    QLabel* m_greeting;
    QLabel* m_details;
    UpdateBanner* m_banner = nullptr;
};
