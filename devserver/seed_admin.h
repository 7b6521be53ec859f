#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Seed data of the admin stand-in.
struct DevAdminSeed {
};
