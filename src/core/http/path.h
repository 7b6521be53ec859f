#pragma once

#include <QString>

// Percent-encodes one variable path segment (an e-mail, an id) so that it
// stays one segment: "/", "?", "#", "%" and the dot segments "." and ".."
// are encoded too.
QString pathSegment(const QString& value);
