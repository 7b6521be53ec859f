#pragma once

#include <QString>

namespace hub {
// "/agent/<agent>?chat=<chat>" with both ids percent-encoded, so an id
// holding "/", "?", "&" or "#" stays inside its own part of the location.
QString chatLocation(const QString& agentId, const QString& chatId);
// "/agent/<agent>" with the id percent-encoded the same way.
QString agentLocation(const QString& agentId);
}  // namespace hub
