/*
 * Keeps secrets in the system's credential store, or in memory when none answers. Each read, write
 * or remove first waits for probeOnce(), which asks the store one question per object and so
 * chooses between the two for good. Later requests to the backend go through bounded(), which
 * limits how long the caller waits, and their outcomes become values or an AppError. The
 * operations read members after they resume, so the store object must outlive them.
 */
#include "platform/secure_store.h"

#include "platform/app_error.h"
#include "platform/logging.h"

#include <QCoroSignal>
#include <QObject>
#include <qt6keychain/keychain.h>

// Tells every operation waiting for the one question whether a credential
// store answers that it has been answered.
class KeychainProbe : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void answered();
};

// One backend answer that may come after its caller stopped waiting.
class PendingKeychainReply : public QObject {
    Q_OBJECT
public:
    // Empty until the backend has answered; set before the signal, so a waiter can tell an answer
    // from a timeout.
    std::optional<KeychainReply> reply;
Q_SIGNALS:
    void answered();
};

namespace {

const QString kReadFailed = QStringLiteral("Não foi possível ler o cofre de senhas do sistema.");
const QString kWriteFailed = QStringLiteral("Não foi possível guardar a credencial no cofre de senhas do sistema.");
const QString kRemoveFailed = QStringLiteral("Não foi possível apagar a credencial do cofre de senhas do sistema.");

// Errors not listed, such as a refused access, mean that a store exists but the request failed.
KeychainReply::Outcome outcomeOf(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError: return KeychainReply::Outcome::Done;
    case QKeychain::EntryNotFound: return KeychainReply::Outcome::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: return KeychainReply::Outcome::NoService;
    // Where the Secret Service is not running at all, libsecret's D-Bus
    // failure arrives as OtherError; only the first question reads it so.
    case QKeychain::OtherError: return KeychainReply::Outcome::NoService;
    default: return KeychainReply::Outcome::Failed;
    }
}

template <typename Job>
QCoro::Task<KeychainReply> run(Job* job) {
    // The job deletes itself after it has finished, so the backend methods create it with new and
    // leave it.
    job->setAutoDelete(true);
    // Without a secure store the job must fail rather than save the secret unencrypted.
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    KeychainReply reply;
    reply.outcome = outcomeOf(job->error());
    // Only the read job has textData(); `if constexpr` keeps this line from being compiled for the
    // write and delete jobs.
    if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>) {
        if (reply.outcome == KeychainReply::Outcome::Done) reply.value = job->textData();
    }
    co_return reply;
}

// NotFound is left out because its meaning depends on the request: no value for a read, nothing
// left to do for a remove, an error for a write. NoService counts as a failure here, since after
// the probe an OtherError still arrives under that name.
bool failed(const KeychainReply& reply) {
    return reply.outcome == KeychainReply::Outcome::NoService || reply.outcome == KeychainReply::Outcome::Failed ||
           reply.outcome == KeychainReply::Outcome::TimedOut;
}

// Started and not awaited: keeps the answer for whoever still waits. It
// catches everything itself, as core's detached() is out of this layer's reach.
QCoro::Task<void> collect(QCoro::Task<KeychainReply> operation, std::shared_ptr<PendingKeychainReply> pending) {
    KeychainReply reply;
    try {
        reply = co_await std::move(operation);
    } catch (...) {
        // An exception has to become a reply too, or the waiter would learn of it only as a
        // timeout.
        reply.outcome = KeychainReply::Outcome::Failed;
    }
    pending->reply = reply;
    Q_EMIT pending->answered();
}

}  // namespace

QtKeychainBackend::QtKeychainBackend(QString service) : m_service(std::move(service)) {}

QCoro::Task<KeychainReply> QtKeychainBackend::read(QString key) {
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    co_return co_await run(job);
}

QCoro::Task<KeychainReply> QtKeychainBackend::write(QString key, QString value) {
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    co_return co_await run(job);
}

QCoro::Task<KeychainReply> QtKeychainBackend::remove(QString key) {
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    co_return co_await run(job);
}

KeychainSecureStore::KeychainSecureStore(QString service)
    : KeychainSecureStore(std::make_unique<QtKeychainBackend>(std::move(service))) {}

KeychainSecureStore::KeychainSecureStore(std::unique_ptr<KeychainBackend> backend,
                                         std::chrono::milliseconds operationLimit)
    : m_backend(std::move(backend)), m_operationLimit(operationLimit) {}

KeychainSecureStore::~KeychainSecureStore() = default;

// Waits for `operation` for at most m_operationLimit. A timeout ends the wait, not the operation:
// collect() runs on with its own share of `pending`, so a late answer still has somewhere to go,
// and a write reported as timed out may yet take effect.
QCoro::Task<KeychainReply> KeychainSecureStore::bounded(QCoro::Task<KeychainReply> operation) {
    auto pending = std::make_shared<PendingKeychainReply>();
    collect(std::move(operation), pending);
    // The operation may have finished inside collect() already; its signal has then been sent, and
    // waiting for it would run into the limit.
    if (!pending->reply) {
        const auto answered = co_await qCoro(pending.get(), &PendingKeychainReply::answered, m_operationLimit);
        // The stored reply is checked again, so an answer that is there when the wait ends wins
        // over the timeout.
        if (!answered && !pending->reply) {
            KeychainReply late;
            late.outcome = KeychainReply::Outcome::TimedOut;
            co_return late;
        }
    }
    co_return *pending->reply;
}

QCoro::Task<void> KeychainSecureStore::probeOnce() {
    if (m_probed) co_return;
    // This wait needs no limit of its own, because the first caller's bounded read ends it.
    if (m_probe) {
        // Asked already: wait for that one answer.
        co_await qCoro(m_probe.get(), &KeychainProbe::answered);
        co_return;
    }
    // Set before the first suspension, so that operations started meanwhile join this probe
    // instead of asking again.
    m_probe = std::make_unique<KeychainProbe>();
    // Only the outcome matters, not the value: Done, NotFound and even Failed show that a store is
    // there.
    const KeychainReply reply = co_await bounded(m_backend->read(QString::fromLatin1(kProbeKey)));
    // A store that does not answer the first question would hold every
    // request of the run for the whole limit: treated as no store at all.
    m_memoryOnly = reply.outcome == KeychainReply::Outcome::NoService ||
                   reply.outcome == KeychainReply::Outcome::TimedOut;
    if (reply.outcome == KeychainReply::Outcome::TimedOut)
        qCWarning(lcPlatform) << "credential store did not answer; secrets kept in memory for this run";
    else if (m_memoryOnly)
        qCInfo(lcPlatform) << "no credential store; secrets kept in memory for this run";
    // Both flags are settled before the signal, because the operations it resumes go straight on
    // to read m_memoryOnly.
    m_probed = true;
    Q_EMIT m_probe->answered();
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
    co_await probeOnce();
    if (m_memoryOnly) {
        auto it = m_volatile.constFind(key);
        // A key that was never written gives nullopt, just as NotFound does below.
        co_return it == m_volatile.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    const KeychainReply reply = co_await bounded(m_backend->read(key));
    if (failed(reply)) throw AppError(kReadFailed);
    if (reply.outcome == KeychainReply::Outcome::NotFound) co_return std::nullopt;
    co_return reply.value;
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value) {
    co_await probeOnce();
    if (m_memoryOnly) {
        // Lasts only as long as this object; nothing is copied to the system's store later.
        m_volatile.insert(key, value);
        co_return;
    }
    const KeychainReply reply = co_await bounded(m_backend->write(key, value));
    // A write has no use for NotFound, so it is treated as a failure rather than passed over as if
    // the value had been saved.
    if (failed(reply) || reply.outcome == KeychainReply::Outcome::NotFound) throw AppError(kWriteFailed);
}

QCoro::Task<void> KeychainSecureStore::remove(QString key) {
    co_await probeOnce();
    if (m_memoryOnly) {
        m_volatile.remove(key);
        co_return;
    }
    const KeychainReply reply = co_await bounded(m_backend->remove(key));
    // NotFound passes, so removing a key that is not stored succeeds, as it does in memory.
    if (failed(reply)) throw AppError(kRemoveFailed);
}

#include "secure_store.moc"
