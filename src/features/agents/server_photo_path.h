#pragma once

#include <QString>

#include <optional>

// A picture path named by the back end is only ever a path on the back end
// itself: never a file on this computer, a network share or another host.
namespace server_photo {

// Not empty, starting with one "/" (not "//"), without "@", "\" or control
// characters, and not beginning with a URL scheme.
bool isSafeRelativePath(const QString& path);

// The back-end base URL immediately followed by `path`, when the path is
// safe and the result still names the base's own scheme, host and port.
std::optional<QString> urlFor(const QString& baseUrl, const QString& path);

}  // namespace server_photo
