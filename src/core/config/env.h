#pragma once

#include <QString>
#include <QStringList>

// Accessors of the configuration keys with their defaults. No state: every
// call reads the configuration anew.
class Env {
public:
    static QString apiBaseUrl();
    static QString aadClientId();
    static QString aadTenantId();
    static QString aadRedirectUriWindows();
    static QString quendraApiBaseUrl();
    static QString selkaApiBaseUrl();
    static QStringList noticesWhitelist();
    static QStringList q7Whitelist();

    // Comma-separated value of `key`: items trimmed and lower-cased, empty
    // items dropped, file order and duplicates kept.
    static QStringList split(const QString& key);
};
