#pragma once

#include <QList>
#include <QSslCertificate>

#include <functional>
#include <memory>

// CAs trusted in addition to the system's: the development build's stand-in
// CA (a build setting that production builds leave empty).
QList<QSslCertificate> extraTrustedCertificates();

// A list of CAs that may be read only when first asked for. Parsing a
// certificate loads the TLS back end (OpenSSL), which a client made at start
// for plain-HTTP or not-yet-sent requests should not pay; copies share one
// reading.
class CaCertificates {
public:
    CaCertificates() = default;
    CaCertificates(QList<QSslCertificate> certificates);  // NOLINT: a plain list is one too
    // `load` runs once, on the first call of list() or isEmpty() of any copy.
    static CaCertificates onFirstUse(std::function<QList<QSslCertificate>()> load);
    // extraTrustedCertificates(), read on first use.
    static CaCertificates extraTrusted();

    const QList<QSslCertificate>& list() const;
    operator const QList<QSslCertificate>&() const { return list(); }  // NOLINT
    bool isEmpty() const { return list().isEmpty(); }

private:
    struct Deferred;
    std::shared_ptr<Deferred> m_deferred;
    QList<QSslCertificate> m_list;
};
