#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// Secrets (session tokens, refresh tokens). Every operation is asynchronous
// because the system stores answer over IPC. A read finds the value or
// nothing; an operation the store could not carry out throws AppError.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

// One answer of the system's credential store.
struct KeychainReply {
    enum class Outcome {
        Done,       // carried out (a read found `value`)
        NotFound,   // no such entry
        NoService,  // no credential store answers on this computer
        Failed,     // the store answered with an error (locked, refused, broken)
        TimedOut,   // no answer in time (a prompt nobody sees, a hung service)
    };
    Outcome outcome = Outcome::Done;
    QString value;
};

// The system's credential store, one operation at a time: QtKeychain in the
// program (Secret Service on Linux, Credential Manager on Windows), a script
// in tests.
class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;
    virtual QCoro::Task<KeychainReply> read(QString key) = 0;
    virtual QCoro::Task<KeychainReply> write(QString key, QString value) = 0;
    virtual QCoro::Task<KeychainReply> remove(QString key) = 0;
};

// QtKeychain with its plaintext fallback off.
class QtKeychainBackend final : public KeychainBackend {
public:
    explicit QtKeychainBackend(QString service);
    QCoro::Task<KeychainReply> read(QString key) override;
    QCoro::Task<KeychainReply> write(QString key, QString value) override;
    QCoro::Task<KeychainReply> remove(QString key) override;

private:
    QString m_service;
};

class KeychainProbe;

// The secure store over the system's credential store. Whether one exists at
// all is asked once, before the first operation: where none answers, secrets
// live in this process's memory only for the run and are not persisted. Where
// one exists, every operation goes to it, and one that fails is that
// operation's failure (AppError); it never moves the store to memory.
class KeychainSecureStore final : public SecureStore {
public:
    // A prompt nobody can see (no desktop, a locked keyring) never answers,
    // so every operation of the system's store has a time limit.
    static constexpr std::chrono::milliseconds kOperationLimit{10000};

    explicit KeychainSecureStore(QString service = QStringLiteral("Tessuro"));
    explicit KeychainSecureStore(std::unique_ptr<KeychainBackend> backend,
                                 std::chrono::milliseconds operationLimit = kOperationLimit);
    ~KeychainSecureStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // Known once the first operation has begun; true: secrets stay in memory.
    bool memoryOnly() const { return m_memoryOnly; }

    // The entry read to learn whether a credential store answers.
    static constexpr const char* kProbeKey = "tessuro_probe";

private:
    QCoro::Task<void> probeOnce();
    // The backend's answer, or TimedOut once the limit has passed.
    QCoro::Task<KeychainReply> bounded(QCoro::Task<KeychainReply> operation);

    std::unique_ptr<KeychainBackend> m_backend;
    std::chrono::milliseconds m_operationLimit;
    std::unique_ptr<KeychainProbe> m_probe;  // exists once the question is out
    bool m_probed = false;
    bool m_memoryOnly = false;
    QHash<QString, QString> m_volatile;  // the secrets when memory-only
};
