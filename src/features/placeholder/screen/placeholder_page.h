#pragma once

#include <QWidget>

#include <functional>

class AuthController;
class ChatButton;
class QLabel;
class QPushButton;

// Stands for a screen that is not built yet: its name and its route, centred,
// and a back arrow at the top left that, like Esc, calls `onBack`.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString& title, const QString& location, std::function<void()> onBack,
                    QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString location() const { return m_location; }
    ChatButton* backButton() const { return m_back; }

private:
    QString m_title;
    QString m_location;
    std::function<void()> m_onBack;
    ChatButton* m_back;
};

// The sign-in page until the login screen is plugged in: one button that
// signs in with Microsoft, and the error of the last attempt.
class PlaceholderLoginPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderLoginPage(AuthController& auth, std::function<void()> onSignedIn, QWidget* parent = nullptr);

    QPushButton* signInButton() const { return m_button; }
    QLabel* errorLabel() const { return m_error; }

private:
    void signIn();
    void showState();

    AuthController& m_auth;
    std::function<void()> m_onSignedIn;
    QPushButton* m_button;
    QLabel* m_error;
};

// A path that matches no route.
class NotFoundPage : public QWidget {
    Q_OBJECT
public:
    NotFoundPage(const QString& location, std::function<void()> onBack, QWidget* parent = nullptr);

    QPushButton* backButton() const { return m_back; }

private:
    QPushButton* m_back;
};
