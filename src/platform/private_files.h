#pragma once

#include <QString>

// The program's own folders and files (its data, its cache, its
// preferences) hold what is the person's alone, the conversations with the
// assistants among them. On Linux (and any Unix) a folder made here is 0700
// and a file 0600 whatever the umask, and one that an earlier version left
// open to others is closed again; on Windows the per-user folders they live
// in already keep other users out, and these only make what is missing.
namespace PrivateFiles {

// Makes `path` with every missing folder above it (each 0700) and closes
// `path` itself to others. False when it cannot be made.
bool makeFolder(const QString& path);

// Closes an existing file to others (0600). True when the file is there
// and closed, false when it is missing or cannot be changed.
bool closeFile(const QString& path);

// Creates `path` empty (0600) when it is missing, else closes it to others,
// so that what is then written into it, and whatever a database makes
// beside it with its mode, is born closed. False when it cannot be done.
bool ensureFile(const QString& path);

}  // namespace PrivateFiles
