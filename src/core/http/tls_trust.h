#pragma once

#include <QList>
#include <QSslCertificate>

// CAs trusted in addition to the system's: the development build's stand-in
// CA (a build setting that production builds leave empty).
QList<QSslCertificate> extraTrustedCertificates();
