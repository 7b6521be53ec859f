#pragma once

class QFile;

// Asks the system to put what was written to `file` (open, flushed) on the
// disk itself before returning. False when it could not.
bool syncToDisk(QFile& file);
