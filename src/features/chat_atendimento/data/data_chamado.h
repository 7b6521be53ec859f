#pragma once

#include <QString>

// "2024-03-05T14:30:00Z" as "05/03/2024 14:30", "2024-03-05" as "05/03/2024";
// the clock time as written (no zone conversion); a text whose date cannot be
// read comes back trimmed and unchanged.
QString formatarDataHoraBr(const QString& texto);
