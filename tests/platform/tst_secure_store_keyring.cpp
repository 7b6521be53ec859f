// The secure store against a real secret service: gnome-keyring, unlocked with
// an empty password, on a private D-Bus session that this test starts and
// stops. Keyring files, runtime sockets and the bus live in a temporary
// folder, so nothing reaches the keyring of whoever runs the tests.
#include "platform/secure_store.h"
#include "support/async_test.h"
#include "support/child_process.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QLibrary>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace {

constexpr const char* kChildFlag = "--secure-store-child";
const QString kSecretsName = QStringLiteral("org.freedesktop.secrets");

void stop(QProcess& process) { stopChild(process); }

// dbus-daemon and gnome-keyring-daemon, both children of this process.
class PrivateKeyring {
public:
    ~PrivateKeyring() {
        stop(m_keyring);
        stop(m_bus);
    }

    QString address() const { return m_address; }

    // Empty when the keyring answers with an unlocked default collection;
    // otherwise what went wrong, with the daemons' own words.
    QString start(const QString& dbusDaemon, const QString& keyringDaemon) {
        if (!m_root.isValid()) return QStringLiteral("no temporary folder: ") + m_root.errorString();
        for (const char* sub : {"home", "data", "config", "cache", "runtime"}) QDir(m_root.path()).mkpath(sub);
        QFile::setPermissions(m_root.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
        m_bus.start(dbusDaemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                 QStringLiteral("--print-address=1"),
                                 QStringLiteral("--address=unix:path=") + m_root.filePath(QStringLiteral("bus"))});
        if (!m_bus.waitForStarted(5000)) return QStringLiteral("dbus-daemon did not start: ") + m_bus.errorString();
        const QDeadlineTimer addressDeadline(5000);
        while (!m_bus.canReadLine() && m_bus.state() == QProcess::Running && !addressDeadline.hasExpired())
            m_bus.waitForReadyRead(int(addressDeadline.remainingTime()));
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        if (m_address.isEmpty())
            return QStringLiteral("dbus-daemon printed no address: ") + QString::fromUtf8(m_bus.readAllStandardError());

        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        m_keyring.setProcessEnvironment(env);
        dieWithParent(m_keyring);
        m_keyring.start(keyringDaemon,
                        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        if (!m_keyring.waitForStarted(5000))
            return QStringLiteral("gnome-keyring-daemon did not start: ") + m_keyring.errorString();
        // The password, read up to end of input: a bare newline is the empty
        // password (no input at all leaves the login keyring uncreated).
        m_keyring.write("\n");
        m_keyring.closeWriteChannel();
        return waitForDefaultCollection();
    }

private:
    QString waitForDefaultCollection() {
        auto bus = QDBusConnection::connectToBus(m_address, QStringLiteral("keyring-probe"));
        const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("keyring-probe")); });
        if (!bus.isConnected()) return QStringLiteral("cannot connect to the private bus: ") + bus.lastError().message();

        QString lastAnswer = QStringLiteral("org.freedesktop.secrets never appeared");
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (m_keyring.state() == QProcess::NotRunning) break;
            if (bus.interface()->isServiceRegistered(kSecretsName)) {
                QDBusInterface service(kSecretsName, QStringLiteral("/org/freedesktop/secrets"),
                                       QStringLiteral("org.freedesktop.Secret.Service"), bus);
                const QDBusReply<QDBusObjectPath> alias = service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
                if (alias.isValid() && alias.value().path() != QStringLiteral("/")) {
                    QDBusInterface collection(kSecretsName, alias.value().path(),
                                              QStringLiteral("org.freedesktop.Secret.Collection"), bus);
                    if (collection.property("Locked") == QVariant(false)) return {};
                    lastAnswer = QStringLiteral("the default collection is locked");
                } else {
                    lastAnswer = alias.isValid() ? QStringLiteral("no default collection")
                                                 : QStringLiteral("ReadAlias failed: ") + alias.error().message();
                }
            }
            QTest::qWait(25);
        }
        return QStringLiteral("the keyring is not ready (%1); gnome-keyring-daemon said: %2")
            .arg(lastAnswer, QString::fromUtf8(m_keyring.readAllStandardError()).trimmed());
    }

    QTemporaryDir m_root{QDir::tempPath() + QStringLiteral("/tessuro-keyring-XXXXXX")};  // socket paths stay short
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
};

// What a second process of this executable found under `key`.
struct ChildRead {
    bool ok = false;
    std::optional<QString> value;
    QString diagnostics;
};

ChildRead readInAnotherProcess(const QString& service, const QString& key) {
    QProcess child;
    dieWithParent(child);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag), service, key});
    ChildRead result;
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished(3000);
        result.diagnostics = QStringLiteral("the reading process did not finish");
        return result;
    }
    const QByteArray out = child.readAllStandardOutput().trimmed();
    result.diagnostics = QString::fromUtf8(child.readAllStandardError());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return result;
    result.ok = true;
    if (out.startsWith("value:")) result.value = QString::fromUtf8(QByteArray::fromBase64(out.mid(6)));
    return result;
}

// The child's side: read one key of one service and print it.
int runChild(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    KeychainSecureStore store(QString::fromLocal8Bit(argv[2]));
    const auto value = runTask(store.read(QString::fromLocal8Bit(argv[3])));
    QTextStream out(stdout);
    if (value) out << "value:" << value->toUtf8().toBase64() << '\n';
    else out << "absent\n";
    return 0;
}

}  // namespace

class TestSecureStoreKeyring : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        const QString dbusDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        const QString keyringDaemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (dbusDaemon.isEmpty() || keyringDaemon.isEmpty())
            QSKIP("dbus-daemon or gnome-keyring-daemon is not installed (scripts/install-deps.sh installs them)");
        // QtKeychain reaches the secret service through libsecret, loaded at run time.
        QLibrary libsecret(QStringLiteral("secret-1"), 0);
        QVERIFY2(libsecret.load(), qPrintable(QStringLiteral("libsecret is missing: ") + libsecret.errorString()));

        m_keyring = std::make_unique<PrivateKeyring>();
        const QString failure = m_keyring->start(dbusDaemon, keyringDaemon);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Before anything in this process opens the session bus; the children inherit it.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_keyring->address().toUtf8());
        m_service = QStringLiteral("TessuroTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    void cleanupTestCase() { m_keyring.reset(); }

    // A first start: nothing stored yet, then the sign-in stores a token that
    // the next run of the app must find, and a sign-out that it must not.
    void secretSurvivesTheProcessUntilRemoved() {
        const QString key = QStringLiteral("tessuro_jwt");
        const QString token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + QString(1500, QLatin1Char('x')) +
                              QStringLiteral(".ção-é-😀");
        KeychainSecureStore store(m_service);

        QCOMPARE(runTask(store.read(key)), std::nullopt);
        runTask(store.write(key, token));
        QCOMPARE(runTask(store.read(key)), std::optional<QString>(token));

        ChildRead next = readInAnotherProcess(m_service, key);
        QVERIFY2(next.ok, qPrintable(next.diagnostics));
        QCOMPARE(next.value, std::optional<QString>(token));

        // A new value replaces the stored one.
        const QString renewed = QStringLiteral("renovado-") + QUuid::createUuid().toString();
        runTask(store.write(key, renewed));
        next = readInAnotherProcess(m_service, key);
        QVERIFY2(next.ok, qPrintable(next.diagnostics));
        QCOMPARE(next.value, std::optional<QString>(renewed));

        // Another service name is another set of entries.
        next = readInAnotherProcess(m_service + QStringLiteral("-other"), key);
        QVERIFY2(next.ok, qPrintable(next.diagnostics));
        QCOMPARE(next.value, std::nullopt);

        runTask(store.remove(key));
        QCOMPARE(runTask(store.read(key)), std::nullopt);
        next = readInAnotherProcess(m_service, key);
        QVERIFY2(next.ok, qPrintable(next.diagnostics));
        QCOMPARE(next.value, std::nullopt);

        // Removing what is not there is not a failure, and the store still persists.
        runTask(store.remove(key));
        runTask(store.write(key, token));
        next = readInAnotherProcess(m_service, key);
        QVERIFY2(next.ok, qPrintable(next.diagnostics));
        QCOMPARE(next.value, std::optional<QString>(token));
        runTask(store.remove(key));
    }

private:
    std::unique_ptr<PrivateKeyring> m_keyring;
    QString m_service;
};

int main(int argc, char** argv) {
    if (argc >= 2 && qstrcmp(argv[1], kChildFlag) == 0) return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestSecureStoreKeyring test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_secure_store_keyring.moc"
