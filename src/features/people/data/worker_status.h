#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

// The health of the back end's job worker.
struct WorkerStatus {
    std::optional<qint64> secondsAgo;  // none: no contact known
    qint64 pending = 0;

    // Whole numbers: a text of digits, or a JSON number cut to its whole part.
    static WorkerStatus fromJson(const Json& map);

    enum class State { online, late, noContact };
    State state() const;
    bool late() const;
    QString label() const;
    // The same status `seconds` later (the worker's age grows, nothing else).
    WorkerStatus agedBy(qint64 seconds) const;
};
