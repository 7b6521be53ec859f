/*
 * Checks a server-relative path character by character, then appends it to the base as text and
 * parses the result, so a join that moved to another scheme, host or port yields nullopt.
 */
#include "features/agents/server_photo_path.h"

#include <QRegularExpression>
#include <QUrl>

namespace server_photo {

bool isSafeRelativePath(const QString& path) {
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")))
        return false;
    for (const QChar c : path) {
        if (c == QLatin1Char('@') || c == QLatin1Char('\\')) return false;
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    }
    static const QRegularExpression scheme(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*:"));
    return !scheme.match(path).hasMatch();
}

std::optional<QString> urlFor(const QString& baseUrl, const QString& path) {
    if (!isSafeRelativePath(path)) return std::nullopt;
    // The path brings its own leading slash: "base/" and "/a.png" give "base/a.png".
    QString base = baseUrl;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QUrl parsedBase(base, QUrl::StrictMode);
    if (!parsedBase.isValid() || parsedBase.scheme().isEmpty() || parsedBase.host().isEmpty())
        return std::nullopt;
    const QString joined = base + path;
    const QUrl url(joined);
    // Both ports read -1 when none is written, so a base without one still matches.
    if (!url.isValid() || url.scheme() != parsedBase.scheme() || url.host() != parsedBase.host() ||
        url.port() != parsedBase.port())
        return std::nullopt;
    return joined;
}

}  // namespace server_photo
