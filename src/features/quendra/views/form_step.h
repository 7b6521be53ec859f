#pragma once

#include "features/quendra/views/colors.h"
#include "features/quendra/state/docs_state.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// What the document dialog's form shows around a proposed value.

// The origin tag of a parameter's proposal entry (none without one): its text and colour.
std::optional<std::pair<QString, QColor>> marcaDeOrigem(const CampoProposto* entry, const CoresDoQuendra& cores);
// The notes under a proposed value, in order.
QStringList notas(const CampoProposto& entry);
// The ids of the chosen type's parameters whose proposed value must be ticked
// as checked before the job can start.
QStringList travas(const QuendraDocsState& state);
