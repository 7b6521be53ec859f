#include "core/http/tls_trust.h"

#include "core/config/build_settings.h"

QList<QSslCertificate> extraTrustedCertificates() {
    static const QList<QSslCertificate> certificates = [] {
        const QString path = QString::fromUtf8(BuildSettings::extraCaFile);
        return path.isEmpty() ? QList<QSslCertificate>() : QSslCertificate::fromPath(path);
    }();
    return certificates;
}
