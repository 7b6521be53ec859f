#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Seed data of the assistants stand-in.
struct DevAssistantsSeed {
};
