// The secure store against a real secret service: gnome-keyring, unlocked with
// an empty password, on a private D-Bus session that this test starts and
// stops. Keyring files, runtime sockets and the bus live in a temporary
// folder, so nothing reaches the keyring of whoever runs the tests.
#include "platform/secure_store.h"
#include "support/async_test.h"
#include "support/child_process.h"
#include "support/private_keyring.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace {

constexpr const char* kChildFlag = "--secure-store-child";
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
        const QString missing = PrivateKeyring::missing();
        if (!missing.isEmpty()) QSKIP(qPrintable(missing));
        m_keyring = std::make_unique<PrivateKeyring>();
        const QString failure = m_keyring->start();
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
