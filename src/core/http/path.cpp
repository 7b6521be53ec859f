/*
 * Encodes a value's UTF-8 bytes as plain ASCII, so "a/b" becomes "a%2Fb" and fromLatin1() loses
 * nothing.
 */
#include "core/http/path.h"

#include "platform/app_error.h"

#include <QUrl>

QString pathSegment(const QString& value) {
    if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String(".."))
        throw AppError(QStringLiteral("Identificador inválido."));
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
