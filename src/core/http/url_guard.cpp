/*
 * Decides which URLs may be contacted, using two process-wide settings that start from the build
 * and that setters can replace. isAllowedApiBase() tries the https rule first, then the loopback
 * exception.
 */
#include "core/http/url_guard.h"

#include "core/config/build_settings.h"

#include <QHostAddress>
#include <QUrl>

namespace {
// Kept trimmed and in lower case, here and in the setter, because isCorporateHost() compares it
// with a lower-cased host.
QString& domainSetting() {
    static QString domain = QString::fromUtf8(BuildSettings::corporateDomain).trimmed().toLower();
    return domain;
}
bool& loopbackHttpSetting() {
    static bool allow = BuildSettings::allowLoopbackHttp;
    return allow;
}

// An address literal only: a name could resolve anywhere.
bool isLoopbackHost(const QString& host) {
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
}  // namespace

bool UrlGuard::allowsLoopbackHttp() { return loopbackHttpSetting(); }

void UrlGuard::setAllowLoopbackHttp(bool allow) { loopbackHttpSetting() = allow; }

QString UrlGuard::corporateDomain() { return domainSetting(); }

void UrlGuard::setCorporateDomain(const QString& domain) { domainSetting() = domain.trimmed().toLower(); }

bool UrlGuard::isCorporateHost(const QString& host) {
    const QString domain = corporateDomain();
    if (domain.isEmpty()) return false;
    const QString h = host.toLower();
    // The added dot matches whole labels: for "example.com", "api.example.com" passes but
    // "badexample.com" does not.
    return h == domain || h.endsWith(u'.' + domain);
}

bool UrlGuard::isTrustedBackend(const QString& url) {
    if (url.isEmpty()) return false;
    const QUrl uri(url, QUrl::StrictMode);
    if (!uri.isValid()) return false;
    if (uri.scheme().isEmpty() || uri.host().isEmpty()) return false;
    if (uri.scheme() != QLatin1String("https")) return false;
    return isCorporateHost(uri.host());
}

bool UrlGuard::isAllowedApiBase(const QString& url) {
    if (isTrustedBackend(url)) return true;
    if (!allowsLoopbackHttp()) return false;
    const QUrl uri(url, QUrl::StrictMode);
    return uri.isValid() && uri.scheme() == QLatin1String("http") && isLoopbackHost(uri.host());
}
