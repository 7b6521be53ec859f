/*
 * Runs KeychainSecureStore against a scripted in-memory backend that can be absent, slow or
 * failing, and at the end against whatever store the computer really has. Each test moves the
 * backend into the store but keeps a reference to it, so it can change the script midway and see
 * what truly reached the backend. The store's first operation puts one question to the backend, a
 * read, and the answer decides whether the run uses the service or memory, so scripted failures
 * are queued with that extra read in mind.
 */
#include "platform/app_error.h"
#include "platform/secure_store.h"
#include "support/async_test.h"
#include "support/failure_of.h"

#include <QCoroTimer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

using Outcome = KeychainReply::Outcome;

// A credential store that keeps entries in memory, can be told that no
// service exists, and fails the operations it is told to.
class ScriptedKeychain final : public KeychainBackend {
public:
    // What the service holds. Tests look here to tell a value that was persisted from one the
    // store merely remembers.
    QHash<QString, QString> entries;
    // Takes precedence over failNext: while it is set, queued failures are not used up.
    bool noService = false;
    QList<QByteArray> failNext;  // "read", "write", "remove": the next one of that kind fails
    // Kinds in the order their delay ran out, refused and failed operations included.
    QList<QByteArray> calls;
    // Looked at when a call begins, so changing it does not affect a call that is already
    // sleeping.
    std::chrono::milliseconds delay{0};

    // The key is taken by value because the coroutine may sleep before using it, when a reference
    // to the caller's temporary would be dangling.
    QCoro::Task<KeychainReply> read(QString key) override {
        co_await answerAfterDelay();
        if (const auto failure = outcome("read")) co_return KeychainReply{*failure, {}};
        if (!entries.contains(key)) co_return KeychainReply{Outcome::NotFound, {}};
        co_return KeychainReply{Outcome::Done, entries.value(key)};
    }
    QCoro::Task<KeychainReply> write(QString key, QString value) override {
        co_await answerAfterDelay();
        if (const auto failure = outcome("write")) co_return KeychainReply{*failure, {}};
        entries.insert(key, value);
        co_return KeychainReply{};
    }
    QCoro::Task<KeychainReply> remove(QString key) override {
        co_await answerAfterDelay();
        if (const auto failure = outcome("remove")) co_return KeychainReply{*failure, {}};
        // QHash::remove reports whether the key was there, which tells a real removal from
        // NotFound.
        if (!entries.remove(key)) co_return KeychainReply{Outcome::NotFound, {}};
        co_return KeychainReply{};
    }

private:
    QCoro::Task<void> answerAfterDelay() {
        // With no delay even a zero timer is skipped, so the operation answers without a turn of
        // the event loop.
        if (delay.count() > 0) co_await QCoro::sleepFor(delay);
    }
    // Logs the call before deciding, so refused calls are counted too. removeOne takes out a
    // single match: one queued "read" fails one read and the next gets through. An empty result
    // means the operation should go on to the entries.
    std::optional<Outcome> outcome(const QByteArray& kind) {
        calls << kind;
        if (noService) return Outcome::NoService;
        if (failNext.removeOne(kind)) return Outcome::Failed;
        return std::nullopt;
    }
};

}  // namespace

class TestSecureStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutAnyServiceSecretsStayInMemory() {
        auto backend = std::make_unique<ScriptedKeychain>();
        // Taken before the move. Only ownership changes hands, so the reference stays good for as
        // long as the store lives.
        ScriptedKeychain& keychain = *backend;
        keychain.noService = true;
        KeychainSecureStore store(std::move(backend));

        runTask(store.write(QStringLiteral("tessuro_jwt"), QStringLiteral("abc")));
        QVERIFY(store.memoryOnly());
        QCOMPARE(runTask(store.read(QStringLiteral("tessuro_jwt"))), std::optional<QString>(QStringLiteral("abc")));
        runTask(store.remove(QStringLiteral("tessuro_jwt")));
        QCOMPARE(runTask(store.read(QStringLiteral("tessuro_jwt"))), std::nullopt);
        // Asked once, at the start; never again.
        QCOMPARE(keychain.calls, (QList<QByteArray>{"read"}));
    }

    void oneFailureIsThatOperationsFailureOnly() {
        auto backend = std::make_unique<ScriptedKeychain>();
        ScriptedKeychain& keychain = *backend;
        KeychainSecureStore store(std::move(backend));
        runTask(store.write(QStringLiteral("tessuro_jwt"), QStringLiteral("abc")));
        QCOMPARE(keychain.entries.value(QStringLiteral("tessuro_jwt")), QStringLiteral("abc"));

        // Queued after the first write on purpose: the store's opening question is itself a read
        // and would have used this failure up.
        keychain.failNext << "read";
        QVERIFY(failureOf<AppError>(store.read(QStringLiteral("tessuro_jwt"))));
        QCOMPARE(runTask(store.read(QStringLiteral("tessuro_jwt"))), std::optional<QString>(QStringLiteral("abc")));

        keychain.failNext << "write";
        QCOMPARE(messageOf(store.write(QStringLiteral("tessuro_jwt"), QStringLiteral("def"))),
                 QStringLiteral("Não foi possível guardar a credencial no cofre de senhas do sistema."));
        // The scripted failure comes before the insert, so the earlier value must still be there.
        QCOMPARE(keychain.entries.value(QStringLiteral("tessuro_jwt")), QStringLiteral("abc"));

        keychain.failNext << "remove";
        QVERIFY(failureOf<AppError>(store.remove(QStringLiteral("tessuro_jwt"))));

        // Still the system's store: what is written now is persisted there.
        QVERIFY(!store.memoryOnly());
        runTask(store.write(QStringLiteral("ms_refresh_token"), QStringLiteral("rt")));
        QCOMPARE(keychain.entries.value(QStringLiteral("ms_refresh_token")), QStringLiteral("rt"));
        runTask(store.remove(QStringLiteral("tessuro_jwt")));
        QVERIFY(!keychain.entries.contains(QStringLiteral("tessuro_jwt")));
        // A missing entry is no failure.
        QCOMPARE(runTask(store.read(QStringLiteral("tessuro_jwt"))), std::nullopt);
        // The entry is already gone, so the backend answers NotFound and the store has to finish
        // normally.
        runTask(store.remove(QStringLiteral("tessuro_jwt")));
    }

    void firstOperationsShareOneQuestion() {
        auto backend = std::make_unique<ScriptedKeychain>();
        ScriptedKeychain& keychain = *backend;
        keychain.delay = 50ms;
        keychain.entries.insert(QStringLiteral("a"), QStringLiteral("1"));
        KeychainSecureStore store(std::move(backend));

        // A QCoro task starts running when it is created, so both operations are under way within
        // the same 50 ms, before either is waited for.
        QCoro::Task<std::optional<QString>> first = store.read(QStringLiteral("a"));
        QCoro::Task<void> second = store.write(QStringLiteral("b"), QStringLiteral("2"));
        QCOMPARE(runTask(std::move(first)), std::optional<QString>(QStringLiteral("1")));
        runTask(std::move(second));
        // One shared question, then the read of "a" and the write of "b". If each operation asked
        // for itself there would be four calls.
        QCOMPARE(keychain.calls, (QList<QByteArray>{"read", "read", "write"}));
        QCOMPARE(keychain.entries.value(QStringLiteral("b")), QStringLiteral("2"));
    }

    // A prompt nobody sees never answers: the first question gives up and the
    // run keeps secrets in memory; a later operation that hangs is that
    // operation's failure, and the next one works again.
    void aStoreThatDoesNotAnswerHoldsNothingUp() {
        {
            auto backend = std::make_unique<ScriptedKeychain>();
            ScriptedKeychain& keychain = *backend;
            keychain.delay = 300ms;
            KeychainSecureStore store(std::move(backend), 40ms);
            runTask(store.write(QStringLiteral("tessuro_jwt"), QStringLiteral("abc")));
            QVERIFY(store.memoryOnly());
            QCOMPARE(runTask(store.read(QStringLiteral("tessuro_jwt"))), std::optional<QString>(QStringLiteral("abc")));
            QTest::qWait(400);  // the late answer lands before the backend goes
        }
        {
            auto backend = std::make_unique<ScriptedKeychain>();
            ScriptedKeychain& keychain = *backend;
            KeychainSecureStore store(std::move(backend), 40ms);
            // The delay is still zero, so the opening question is answered within 40 ms and the
            // store settles on the service.
            runTask(store.write(QStringLiteral("tessuro_jwt"), QStringLiteral("abc")));
            QVERIFY(!store.memoryOnly());
            keychain.delay = 300ms;
            QCOMPARE(messageOf(store.write(QStringLiteral("tessuro_jwt"), QStringLiteral("def"))),
                     QStringLiteral("Não foi possível guardar a credencial no cofre de senhas do sistema."));
            // Giving up does not stop the backend's coroutine: it wakes after about 300 ms and
            // still inserts "def", which is why the read below finds the value whose write was
            // reported as failed.
            QTest::qWait(400);
            keychain.delay = 0ms;
            QCOMPARE(runTask(store.read(QStringLiteral("tessuro_jwt"))), std::optional<QString>(QStringLiteral("def")));
        }
    }

    // The system's own store, whatever this computer has: a secret service,
    // or none (then the run keeps it in memory). Either way a sign-in works.
    void theSystemsStoreRoundTrips() {
        // The process id keeps the entries of two runs at the same time apart.
        KeychainSecureStore store(QStringLiteral("Tessuro-test-") + QString::number(QCoreApplication::applicationPid()));
        const QString key = QStringLiteral("roundtrip");
        runTask(store.write(key, QStringLiteral("valor")));
        QCOMPARE(runTask(store.read(key)), std::optional<QString>(QStringLiteral("valor")));
        runTask(store.remove(key));
        QCOMPARE(runTask(store.read(key)), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_secure_store.moc"
