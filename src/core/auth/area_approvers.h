#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

// One area (department, with its company when known) and the e-mails of its
// managers, as stored and exchanged wherever approvers per area are kept.
struct AreaApprovers {
    QString name;
    QStringList approvers;

    // {"name": text, "approvers": [text, ...]}; an "approvers" that is
    // present but not a list throws AppError.
    static AreaApprovers fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const AreaApprovers&) const = default;
};
