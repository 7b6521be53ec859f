#pragma once

#include <QString>

// Percent-encodes one variable path segment (an e-mail, an id) so that it
// stays one segment: "/", "?", "#" and "%" are encoded. The dot segments "."
// and ".." cannot be sent encoded (URL parsing decodes "%2E"), and an empty
// one would name the collection itself or a neighbour of the call; no id or
// e-mail is ever one of these, so they are refused with an AppError.
QString pathSegment(const QString& value);
