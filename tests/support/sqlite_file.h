#pragma once

#include <QString>

// Runs one statement on an SQLite file from a connection of its own, as
// another program would; false when it failed.
bool runOnSqliteFile(const QString& path, const QString& statement);

// Makes the database at `path` refuse every `operation` (INSERT, UPDATE,
// DELETE) on `table` the way a full disk does, through a trigger stored in
// the file itself.
bool refuseWrites(const QString& path, const QString& table, const QString& operation = QStringLiteral("INSERT"));

// The number of rows of `table`; -1 when it cannot be read.
int countRows(const QString& path, const QString& table);
