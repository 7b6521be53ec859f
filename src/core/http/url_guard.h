#pragma once

#include <QString>

// The trusted-host rule: a URL is trusted only over https to the corporate
// domain or one of its sub-domains. Checked before any token or download
// goes to an address that came from configuration or from a server.
class UrlGuard {
public:
    static bool isTrustedBackend(const QString& url);
    static bool isCorporateHost(const QString& host);

    // The group back end's own address: trusted as above, or, where the build
    // allows it (development against the stand-in), plain http to this
    // computer's loopback. Nothing else goes over plain http.
    static bool isAllowedApiBase(const QString& url);

    // The domain is a build setting; tests may set another one. An empty
    // domain trusts no host.
    static QString corporateDomain();
    static void setCorporateDomain(const QString& domain);

    // The loopback exception is a build setting too (off in production).
    static bool allowsLoopbackHttp();
    static void setAllowLoopbackHttp(bool allow);
};
