#pragma once

#include "core/async/wake.h"
#include "platform/platform.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

// Fakes of the platform layer for tests: plain memory, call records, a clock
// that only moves when told to.

class MemorySecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    QHash<QString, QString> values;
    int reads = 0;  // begun
    // Every operation fails while set, as a locked or vanished store does.
    bool failing = false;
    // While set, reads wait until `release` (a store waiting on a prompt);
    // what they answer is read then.
    bool holding = false;
    void release();

private:
    std::shared_ptr<Wake> m_released = std::make_shared<Wake>();
};

// A secure store whose operations take a while, as the desktop's store can.
class SlowSecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override { co_await inner.write(key, value); }
    QCoro::Task<void> remove(QString key) override;

    MemorySecureStore inner;
    std::chrono::milliseconds readDelay{0};
    std::chrono::milliseconds removeDelay{0};
};

class MemoryPreferences final : public Preferences {
public:
    std::optional<QString> value(const QString& key) const override;
    void setValue(const QString& key, const QString& value) override { values.insert(key, value); }
    void remove(const QString& key) override { values.remove(key); }
    QStringList keysStartingWith(const QString& prefix) const override;

    QHash<QString, QString> values;
};

class FakeKnownFolders final : public KnownFolders {
public:
    explicit FakeKnownFolders(QString root = {});
    QString downloads() const override { return downloadsDir; }
    QString temp() const override { return tempDir; }
    QString executablePath() const override { return exePath; }
    QString executableDir() const override;
    QString appData() const override { return appDataDir; }

    // Without a root, the data folder is a fresh temporary folder of this fake,
    // so tests running side by side never share a database.
    QString downloadsDir, tempDir, exePath, appDataDir;

private:
    std::shared_ptr<QTemporaryDir> m_ownData;
};

class FakeProcessControl final : public ProcessControl {
public:
    struct Started {
        QString program;
        QStringList arguments;
    };
    void exit(int code) override { exitCodes << code; }
    bool startDetached(const QString& program, const QStringList& arguments,
                       QString* error = nullptr) override;

    QList<int> exitCodes;
    QList<Started> started;
    QString failWith;  // when set, every start fails with this text
};

class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 15), QTime(9, 0)))
        : current(std::move(start)) {}
    QDateTime now() const override { return current; }
    void advance(qint64 ms) { current = current.addMSecs(ms); }

    QDateTime current;
};

// Remembers the files marked as from the network, in order; `fails` makes
// every mark fail (a file system without streams).
class FakeOriginMark final : public OriginMark {
public:
    bool markFromInternet(const QString& path) const override {
        marked << path;
        return !fails;
    }
    mutable QStringList marked;
    bool fails = false;
};

// A platform bundle of fakes (the window host is the real Qt one: it works offscreen).
struct FakePlatform {
    std::shared_ptr<MemorySecureStore> secureStore = std::make_shared<MemorySecureStore>();
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<FakeKnownFolders> knownFolders = std::make_shared<FakeKnownFolders>();
    std::shared_ptr<FakeProcessControl> processControl = std::make_shared<FakeProcessControl>();
    std::shared_ptr<QtWindowHost> windowHost = std::make_shared<QtWindowHost>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeOriginMark> originMark = std::make_shared<FakeOriginMark>();

    PlatformServices services() const;
};
