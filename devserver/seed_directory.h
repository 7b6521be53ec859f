#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Seed data of the directory stand-in.
struct DevDirectorySeed {
};
