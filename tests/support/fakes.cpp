/*
 * Keeps secrets, preferences, paths and process starts in plain members that a test sets
 * beforehand and reads afterwards. The slow store delays and then goes on to its inner memory
 * store, so the inner one's switches work through it too. `FakePlatform::services` bundles the
 * fakes for the code under test.
 */
#include "support/fakes.h"

#include "platform/app_error.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>

namespace {
const QString kStoreFailure = QStringLiteral("The secure store did not answer.");
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) {
    ++reads;
    if (holding) {
        const std::shared_ptr<Wake> released = m_released;
        co_await qCoro(released.get(), &Wake::rang);
    }
    // Looked at after the wait, so a test can also make a held read fail by setting `failing`
    // before `release`.
    if (failing) throw AppError(kStoreFailure);
    auto it = values.constFind(key);
    co_return it == values.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

void MemorySecureStore::release() {
    // Cleared before the signal, so a read begun in answer to it does not wait for a signal
    // already sent.
    holding = false;
    Q_EMIT m_released->rang();
}

QCoro::Task<void> MemorySecureStore::write(QString key, QString value) {
    // Thrown inside a coroutine, so the error is kept in the task and comes out where that is
    // awaited.
    if (failing) throw AppError(kStoreFailure);
    values.insert(key, value);
    co_return;
}

QCoro::Task<void> MemorySecureStore::remove(QString key) {
    if (failing) throw AppError(kStoreFailure);
    values.remove(key);
    co_return;
}

QCoro::Task<std::optional<QString>> SlowSecureStore::read(QString key) {
    co_await QCoro::sleepFor(readDelay);
    const std::optional<QString> value = co_await inner.read(key);
    co_return value;
}

QCoro::Task<void> SlowSecureStore::remove(QString key) {
    // Zero skips the timer here, whereas `read` awaits one even for zero.
    if (removeDelay.count() > 0) co_await QCoro::sleepFor(removeDelay);
    co_await inner.remove(key);
}

std::optional<QString> MemoryPreferences::value(const QString& key) const {
    auto it = values.constFind(key);
    return it == values.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QStringList MemoryPreferences::keysStartingWith(const QString& prefix) const {
    QStringList out;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (it.key().startsWith(prefix)) out.append(it.key());
    // QHash has no fixed order; sorting gives the same list each run. An empty prefix matches
    // every key.
    out.sort();
    return out;
}

FakeKnownFolders::FakeKnownFolders(QString root) {
    if (root.isEmpty()) {
        // Only the data folder is private without a root; the other paths are shared by all such
        // fakes, and none of them is created here.
        root = QDir::tempPath() + QStringLiteral("/tessuro-test");
        m_ownData = std::make_shared<QTemporaryDir>();
        appDataDir = m_ownData->path();
    } else {
        appDataDir = root + QStringLiteral("/data");
    }
    downloadsDir = root + QStringLiteral("/Downloads");
    tempDir = root + QStringLiteral("/tmp");
    exePath = root + QStringLiteral("/bin/tessuro");
}

QString FakeKnownFolders::executableDir() const { return QFileInfo(exePath).absolutePath(); }

bool FakeProcessControl::startDetached(const QString& program, const QStringList& arguments,
                                       QString* error) {
    // A failed start is not recorded in `started`.
    if (!failWith.isEmpty()) {
        if (error) *error = failWith;
        return false;
    }
    started.append({program, arguments});
    return true;
}

PlatformServices FakePlatform::services() const {
    PlatformServices p;
    p.secureStore = secureStore;
    p.preferences = preferences;
    p.knownFolders = knownFolders;
    p.processControl = processControl;
    p.windowHost = windowHost;
    p.clock = clock;
    p.originMark = originMark;
    return p;
}
