/*
 * Works out what the home screen shows from its arguments alone, with visibleAgents keeping the
 * given order and leaving the decision on each assistant to matches.
 */
#include "features/hub/state/hub_catalog.h"

#include "features/hub/state/hub_state.h"

#include <algorithm>
#include <cmath>

QStringList hub::categoriesOf(const QList<DornellAgent>& agents) {
    QStringList out{kAllCategories};
    for (const DornellAgent& a : agents)
        if (!out.contains(a.category)) out << a.category;
    return out;
}

bool hub::matches(const DornellAgent& agent, const QString& category, const QString& search) {
    if (category != kAllCategories && category != agent.category) return false;
    if (search.isEmpty()) return true;
    return (agent.name + u' ' + agent.area).toLower().contains(search.toLower());
}

QList<DornellAgent> hub::visibleAgents(const QList<DornellAgent>& agents, const QString& category,
                                       const QString& search) {
    QList<DornellAgent> out;
    for (const DornellAgent& a : agents)
        if (matches(a, category, search)) out << a;
    return out;
}

bool hub::hasAccess(const DornellAgent& agent, const DornellUser& user) {
    return agent.webhookBacked || !agent.restricted || user.isAdmin || user.permissions.contains(agent.id);
}

// Rounding up keeps a column's step within 376: a width of 800 gives 2.13, so 3 columns, and a
// width of 0 gives 0, raised to 1.
int hub::gridColumns(qreal width) { return qMax(1, int(std::ceil(width / kColumnStep))); }
