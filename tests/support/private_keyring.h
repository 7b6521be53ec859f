#pragma once

// A real secret service for tests: gnome-keyring, unlocked with an empty
// password, on a private D-Bus session that the test starts and stops.
// Keyring files, runtime sockets and the bus live in a temporary folder, so
// nothing reaches the keyring of whoever runs the tests.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// dbus-daemon and gnome-keyring-daemon, both children of this process.
class PrivateKeyring {
public:
    ~PrivateKeyring();

    // What is missing to run one (the daemons, libsecret), as a sentence;
    // empty when nothing is.
    static QString missing();

    // The bus's address, for DBUS_SESSION_BUS_ADDRESS.
    QString address() const { return m_address; }

    // Empty when the keyring answers with an unlocked default collection;
    // otherwise what went wrong, with the daemons' own words.
    QString start();

private:
    QString waitForDefaultCollection();

    QTemporaryDir m_root{QDir::tempPath() + QStringLiteral("/tessuro-keyring-XXXXXX")};  // socket paths stay short
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
};
