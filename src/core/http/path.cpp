#include "core/http/path.h"

#include <QUrl>

QString pathSegment(const QString& value) {
    if (value == QLatin1String(".")) return QStringLiteral("%2E");
    if (value == QLatin1String("..")) return QStringLiteral("%2E%2E");
    // Unreserved characters stay as they are; everything else is encoded.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
