#pragma once

#include <QString>

// Percent-encodes one variable path segment (an e-mail, an id) so that it
// stays one segment: "/", "?", "#" and "%" are encoded. The dot segments "."
// and ".." cannot be sent encoded (URL parsing decodes "%2E"), and no id or
// e-mail is ever one, so they are refused with an AppError.
QString pathSegment(const QString& value);
