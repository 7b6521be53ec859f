#include "support/fakes.h"

#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) {
    ++reads;
    auto it = values.constFind(key);
    co_return it == values.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<void> MemorySecureStore::write(QString key, QString value) {
    values.insert(key, value);
    co_return;
}

QCoro::Task<void> MemorySecureStore::remove(QString key) {
    values.remove(key);
    co_return;
}

QCoro::Task<std::optional<QString>> SlowSecureStore::read(QString key) {
    co_await QCoro::sleepFor(readDelay);
    std::optional<QString> value;
    if (inner.values.contains(key)) value = inner.values.value(key);
    co_return value;
}

QCoro::Task<void> SlowSecureStore::remove(QString key) {
    if (removeDelay.count() > 0) co_await QCoro::sleepFor(removeDelay);
    co_await inner.remove(key);
}

std::optional<QString> MemoryPreferences::value(const QString& key) const {
    auto it = values.constFind(key);
    return it == values.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

FakeKnownFolders::FakeKnownFolders(QString root) {
    if (root.isEmpty()) root = QDir::tempPath() + QStringLiteral("/tessuro-test");
    downloadsDir = root + QStringLiteral("/Downloads");
    tempDir = root + QStringLiteral("/tmp");
    exePath = root + QStringLiteral("/bin/tessuro");
}

QString FakeKnownFolders::executableDir() const { return QFileInfo(exePath).absolutePath(); }

bool FakeProcessControl::startDetached(const QString& program, const QStringList& arguments,
                                       QString* error) {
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
    return p;
}
