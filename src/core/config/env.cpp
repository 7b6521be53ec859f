/*
 * Maps each setting to its key in Config, falling back to a build-time or empty default for single
 * values and to an empty list for the comma-separated ones.
 */
#include "core/config/env.h"

#include "core/config/build_settings.h"
#include "core/config/config.h"

namespace {
// The fallback applies only when the key is absent: `API_BASE_URL=` in the file yields an empty
// address, not the built-in one.
QString valueOr(const char* key, const char* fallback) {
    return Config::value(QLatin1String(key)).value_or(QString::fromUtf8(fallback));
}
}  // namespace

QString Env::apiBaseUrl() { return valueOr("API_BASE_URL", BuildSettings::devApiBaseUrl); }
QString Env::aadClientId() { return valueOr("AAD_CLIENT_ID", ""); }
QString Env::aadTenantId() { return valueOr("AAD_TENANT_ID", ""); }
QString Env::aadRedirectUriWindows() {
    return valueOr("AAD_REDIRECT_URI_WINDOWS", BuildSettings::aadRedirectUri);
}
QString Env::quendraApiBaseUrl() {
    return valueOr("QUENDRA_API_BASE_URL", BuildSettings::quendraApiBaseUrl);
}
QString Env::selkaApiBaseUrl() { return valueOr("SELKA_API_BASE_URL", BuildSettings::selkaApiBaseUrl); }
QStringList Env::noticesWhitelist() { return split(QStringLiteral("NOTICES_WHITELIST")); }
QStringList Env::q7Whitelist() { return split(QStringLiteral("Q7_WHITELIST")); }

QStringList Env::split(const QString& key) {
    QStringList out;
    // An absent key becomes one empty part, which the loop drops; "Ana, ,bob" gives ana and bob.
    const QString raw = Config::value(key).value_or(QString());
    for (const QString& part : raw.split(u',')) {
        const QString item = part.trimmed().toLower();
        if (!item.isEmpty()) out << item;
    }
    return out;
}
