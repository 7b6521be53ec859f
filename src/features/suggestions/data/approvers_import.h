#pragma once

#include "core/auth/area_approvers.h"

#include <QList>

// Merges the directory's areas into the approvers page's areas, in the order
// received. Names and e-mails match when their lower-case forms are equal.
// A new name is appended with the directory's e-mails as they came; a known
// one gets the e-mails it lacks appended and counts as updated whether or
// not any was. Nothing is removed or changed.
struct ApproversImport {
    QList<AreaApprovers> areas;
    int added = 0;
    int updated = 0;
};

ApproversImport mergeDirectoryAreas(QList<AreaApprovers> areas, const QList<AreaApprovers>& directory);
