#pragma once

#include "app/services.h"
#include "dev_server.h"
#include "support/fakes.h"

#include <QHash>
#include <QString>

#include <memory>

class AuthController;
class TrayService;

// What most screen and container tests stand on: the stand-in back end on
// loopback (http for the back end, TLS with its test CA for the assistants),
// the configuration pointing at it, the service container over fakes, and a
// user signed in through the real road (the Microsoft dialog scripted, the
// back end's login, the rights). The destructor takes it all down in
// dependency order and lets the deferred deletions run, so nothing outlives it.
class SignedInFixture {
public:
    // An administrator in the stand-in's seed.
    static inline const QString kAdmin = QStringLiteral("carolina.menezes@grupodornell.com.br");

    // `config` adds keys to (or replaces keys of) the configuration pointing at the stand-in.
    explicit SignedInFixture(const QHash<QString, QString>& config = {});
    ~SignedInFixture();
    SignedInFixture(const SignedInFixture&) = delete;
    SignedInFixture& operator=(const SignedInFixture&) = delete;

    // Whether the stand-in listens on both ports; a test checks it first.
    bool ready() const { return m_ready; }

    DevServer& server() { return *m_server; }
    FakePlatform& fakes() { return *m_fakes; }
    Services& services() { return *m_services; }
    AuthController& auth();
    // A new container over the same fakes, with the tray service the
    // program's start gives it. Before anything used the first one.
    void useTray(TrayService& tray);

    // The Microsoft dialog's answer from now on: `email`'s tokens, or the
    // user closing the window when it is empty. Counts the dialogs opened.
    void answerDialogAs(const QString& email);
    int dialogsOpened() const { return m_dialogs; }

    // Signs `email` in through the dialog; whether a user is signed in after.
    bool signIn(const QString& email = kAdmin);
    // A back-end session of `email` stored on this computer, for a silent
    // start; returns its token.
    QString storeSession(const QString& email = kAdmin);
    // Stores a session and takes it up as the program's start does.
    bool signInSilently(const QString& email = kAdmin);

private:
    std::unique_ptr<DevServer> m_server;
    std::unique_ptr<FakePlatform> m_fakes;
    std::unique_ptr<Services> m_services;
    bool m_ready = false;
    QString m_dialogAccount;
    int m_dialogs = 0;
    int m_sessions = 0;
};
