/*
 * Runs a D-Bus session bus and a gnome-keyring-daemon as child processes on temporary folders,
 * giving tests a secret service apart from the user's own. `start` brings up the bus, reads the
 * address it prints, passes that to the keyring and then polls until the default collection is
 * unlocked. The functions that return text answer with an empty string on success and otherwise
 * with the reason. The address stays in `m_address`; this process's own environment is not
 * changed.
 */
#include "support/private_keyring.h"

#include "support/child_process.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

namespace {
const QString kSecretsName = QStringLiteral("org.freedesktop.secrets");
}

PrivateKeyring::~PrivateKeyring() {
    // The keyring goes first, as it is a client of the bus.
    stopChild(m_keyring);
    stopChild(m_bus);
}

QString PrivateKeyring::missing() {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
        return QStringLiteral("dbus-daemon or gnome-keyring-daemon is not installed (scripts/install-deps.sh installs them)");
    // QtKeychain reaches the secret service through libsecret, loaded at run time.
    QLibrary libsecret(QStringLiteral("secret-1"), 0);
    // Version 0 asks for libsecret-1.so.0, so the development package's unversioned link is not
    // needed. The library stays loaded after `libsecret` goes out of scope.
    if (!libsecret.load()) return QStringLiteral("libsecret is missing: ") + libsecret.errorString();
    return {};
}

QString PrivateKeyring::start() {
    const QString dbusDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString keyringDaemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (!m_root.isValid()) return QStringLiteral("no temporary folder: ") + m_root.errorString();
    for (const char* sub : {"home", "data", "config", "cache", "runtime"}) QDir(m_root.path()).mkpath(sub);
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(m_root.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These would lead the children to the user's own bus, keyring and SSH agent. The rest, such
    // as PATH, is inherited.
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "GNOME_KEYRING_CONTROL", "SSH_AUTH_SOCK"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_root.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root.filePath(QStringLiteral("runtime")));

    // Whatever the bus starts on demand inherits the same private folders.
    m_bus.setProcessEnvironment(env);
    dieWithParent(m_bus);
    // `--nofork` keeps the daemon the very process that `m_bus` watches, and `--print-address=1`
    // sends the address to standard output, where it is read below.
    m_bus.start(dbusDaemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                             QStringLiteral("--print-address=1"),
                             QStringLiteral("--address=unix:path=") + m_root.filePath(QStringLiteral("bus"))});
    if (!m_bus.waitForStarted(5000)) return QStringLiteral("dbus-daemon did not start: ") + m_bus.errorString();
    const QDeadlineTimer addressDeadline(5000);
    // One wait may bring only part of the line, so this repeats until a whole one is there, the
    // bus exits or the five seconds are used up. If nothing was printed, the empty address is
    // reported below.
    while (!m_bus.canReadLine() && m_bus.state() == QProcess::Running && !addressDeadline.hasExpired())
        m_bus.waitForReadyRead(int(addressDeadline.remainingTime()));
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    if (m_address.isEmpty())
        return QStringLiteral("dbus-daemon printed no address: ") + QString::fromUtf8(m_bus.readAllStandardError());

    // Known only now that the bus has answered, so the keyring must start second.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    m_keyring.setProcessEnvironment(env);
    dieWithParent(m_keyring);
    // `--foreground` keeps it a direct child, `--unlock` makes it take the password from standard
    // input, and `--components=secrets` leaves its other services out.
    m_keyring.start(keyringDaemon,
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted(5000))
        return QStringLiteral("gnome-keyring-daemon did not start: ") + m_keyring.errorString();
    // The password, read up to end of input: a bare newline is the empty
    // password (no input at all leaves the login keyring uncreated).
    m_keyring.write("\n");
    // The daemon would go on waiting for the rest of the password if the channel stayed open.
    m_keyring.closeWriteChannel();
    return waitForDefaultCollection();
}

QString PrivateKeyring::waitForDefaultCollection() {
    auto bus = QDBusConnection::connectToBus(m_address, QStringLiteral("keyring-probe"));
    // Qt keeps connections by name: left open, this one would be handed out again by a later
    // `connectToBus` under the same name, whatever address that gave.
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("keyring-probe")); });
    if (!bus.isConnected()) return QStringLiteral("cannot connect to the private bus: ") + bus.lastError().message();

    QString lastAnswer = QStringLiteral("org.freedesktop.secrets never appeared");
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // A keyring that has exited cannot become ready, so its error output is reported without
        // waiting out the ten seconds.
        if (m_keyring.state() == QProcess::NotRunning) break;
        // Asked first because a call to a name nobody owns can make the bus start a service for
        // it.
        if (bus.interface()->isServiceRegistered(kSecretsName)) {
            QDBusInterface service(kSecretsName, QStringLiteral("/org/freedesktop/secrets"),
                                   QStringLiteral("org.freedesktop.Secret.Service"), bus);
            const QDBusReply<QDBusObjectPath> alias = service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
            // The secret service answers "/" when no collection has the alias, which is a valid
            // reply but not yet a usable one.
            if (alias.isValid() && alias.value().path() != QStringLiteral("/")) {
                QDBusInterface collection(kSecretsName, alias.value().path(),
                                          QStringLiteral("org.freedesktop.Secret.Collection"), bus);
                // A property that cannot be read comes back as an invalid QVariant, which is not
                // equal to false, so the loop goes on.
                if (collection.property("Locked") == QVariant(false)) return {};
                lastAnswer = QStringLiteral("the default collection is locked");
            } else {
                lastAnswer = alias.isValid() ? QStringLiteral("no default collection")
                                             : QStringLiteral("ReadAlias failed: ") + alias.error().message();
            }
        }
        // Runs the event loop while it waits, unlike a plain sleep, so the process state checked
        // above can change.
        QTest::qWait(25);
    }
    // The two-text form of `arg` fills both places in one pass, so a "%2" inside the first text is
    // left alone.
    return QStringLiteral("the keyring is not ready (%1); gnome-keyring-daemon said: %2")
        .arg(lastAnswer, QString::fromUtf8(m_keyring.readAllStandardError()).trimmed());
}
