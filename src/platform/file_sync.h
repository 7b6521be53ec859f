#pragma once

class QFile;
class QString;

// Asks the system to put what was written to `file` (open, flushed) on the
// disk itself before returning. False when it could not.
bool syncToDisk(QFile& file);

// Renames `from` to `to` in one step, replacing a file at `to`. False (the
// reason logged) when it could not.
bool replaceFile(const QString& from, const QString& to);
