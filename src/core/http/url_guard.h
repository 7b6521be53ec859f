#pragma once

#include <QString>

// The trusted-host rule: a URL is trusted only over https to the corporate
// domain or one of its sub-domains. Checked before any token or download
// goes to an address that came from configuration or from a server.
class UrlGuard {
public:
    static bool isTrustedBackend(const QString& url);
    static bool isCorporateHost(const QString& host);

    // The domain is a build setting; tests may set another one. An empty
    // domain trusts no host.
    static QString corporateDomain();
    static void setCorporateDomain(const QString& domain);
};
