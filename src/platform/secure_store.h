#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <optional>

// Secrets (session tokens, refresh tokens). Every operation is asynchronous
// because the system stores answer over IPC.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

// The desktop's credential store through QtKeychain (Secret Service on Linux,
// Credential Manager on Windows). Its plaintext fallback stays off: where no
// store runs, secrets live in this process's memory only and are not persisted.
class KeychainSecureStore final : public SecureStore {
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("Tessuro"));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString m_service;
    bool m_backendMissing = false;
    QHash<QString, QString> m_volatile;  // used once the backend is known missing
};
