/*
 * Supplies CA lists, either given up front or loaded on first use. A deferred list keeps its
 * loader and result in one shared block, so list() on one copy fills it for the others.
 */
#include "core/http/tls_trust.h"

#include "core/config/build_settings.h"

#include <mutex>

QList<QSslCertificate> extraTrustedCertificates() {
    static const QList<QSslCertificate> certificates = [] {
        const QString path = QString::fromUtf8(BuildSettings::extraCaFile);
        return path.isEmpty() ? QList<QSslCertificate>() : QSslCertificate::fromPath(path);
    }();
    return certificates;
}

struct CaCertificates::Deferred {
    std::once_flag once;
    std::function<QList<QSslCertificate>()> load;
    QList<QSslCertificate> list;
};

CaCertificates::CaCertificates(QList<QSslCertificate> certificates) : m_list(std::move(certificates)) {}

CaCertificates CaCertificates::onFirstUse(std::function<QList<QSslCertificate>()> load) {
    CaCertificates out;
    out.m_deferred = std::make_shared<Deferred>();
    out.m_deferred->load = std::move(load);
    return out;
}

CaCertificates CaCertificates::extraTrusted() {
    // A build without an extra CA file has nothing to defer.
    if (*BuildSettings::extraCaFile == '\0') return {};
    static const CaCertificates shared = onFirstUse(extraTrustedCertificates);
    return shared;
}

const QList<QSslCertificate>& CaCertificates::list() const {
    if (!m_deferred) return m_list;
    Deferred& d = *m_deferred;
    // Concurrent first callers wait for one load. If it throws, the flag stays unset and the next
    // call tries again.
    std::call_once(d.once, [&d] {
        d.list = d.load();
        // Dropped only after a successful load, since a retry needs it; this frees what it
        // captured.
        d.load = nullptr;
    });
    return d.list;
}
