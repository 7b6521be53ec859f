#include "platform/secure_store.h"

#include "core/logging.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

namespace {
bool isBackendMissing(QKeychain::Error error) {
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented ||
           error == QKeychain::OtherError;
}
}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
    if (m_backendMissing) {
        auto it = m_volatile.constFind(key);
        co_return it == m_volatile.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() == QKeychain::NoError) co_return job->textData();
    if (job->error() != QKeychain::EntryNotFound && isBackendMissing(job->error())) {
        qCInfo(lcPlatform) << "secure store unavailable; secrets kept in memory for this run";
        m_backendMissing = true;
        auto it = m_volatile.constFind(key);
        co_return it == m_volatile.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    co_return std::nullopt;
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value) {
    if (!m_backendMissing) {
        auto* job = new QKeychain::WritePasswordJob(m_service);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        job->setTextData(value);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        if (job->error() == QKeychain::NoError) co_return;
        qCInfo(lcPlatform) << "secure store unavailable; secrets kept in memory for this run";
        m_backendMissing = true;
    }
    m_volatile.insert(key, value);
}

QCoro::Task<void> KeychainSecureStore::remove(QString key) {
    m_volatile.remove(key);
    if (m_backendMissing) co_return;
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}
