/*
 * Folds the directory's areas into a by-value copy of the page's areas, with linear searches that
 * ignore case, and returns the merged list with its counts.
 */
#include "features/suggestions/data/approvers_import.h"

namespace {

qsizetype indexOfLowered(const QStringList& list, const QString& lowered) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].toLower() == lowered) return i;
    return -1;
}

}  // namespace

ApproversImport mergeDirectoryAreas(QList<AreaApprovers> areas, const QList<AreaApprovers>& directory) {
    ApproversImport out;
    for (const AreaApprovers& d : directory) {
        const QString name = d.name.toLower();
        // The search includes areas appended earlier in this loop: new names "Lab" and "LAB" make
        // one area, counted once as added and once as updated.
        auto found = std::find_if(areas.begin(), areas.end(),
                                  [&name](const AreaApprovers& a) { return a.name.toLower() == name; });
        if (found == areas.end()) {
            areas.append(AreaApprovers{d.name, d.approvers});
            ++out.added;
            continue;
        }
        for (const QString& email : d.approvers)
            if (indexOfLowered(found->approvers, email.toLower()) < 0) found->approvers.append(email);
        ++out.updated;
    }
    out.areas = std::move(areas);
    return out;
}
