#pragma once

#include "core/models/dornell_user.h"
#include "features/agents/dornell_agent.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the home screen derives on every change, nothing of it stored.
namespace hub {

// "Todos", then each distinct category of `agents` in order of first appearance.
QStringList categoriesOf(const QList<DornellAgent>& agents);

// In the chosen category ("Todos": any) and matching the search: the name, a
// blank and the area, lower-cased, contain the lower-cased text as typed
// (never trimmed); an empty text matches everything.
bool matches(const DornellAgent& agent, const QString& category, const QString& search);
QList<DornellAgent> visibleAgents(const QList<DornellAgent>& agents, const QString& category, const QString& search);

// Webhook-backed assistants and unrestricted ones are open to everybody;
// the rest to administrators and to holders of the assistant's id.
bool hasAccess(const DornellAgent& agent, const DornellUser& user);

// Grid columns for a width: width / 376 rounded up, at least 1.
int gridColumns(qreal width);
inline constexpr int kGridSpacing = 16;
inline constexpr int kCellHeight = 300;
inline constexpr int kColumnStep = 376;  // the widest column, 360, and the spacing

}  // namespace hub
