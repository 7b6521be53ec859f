#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Seed data of the identity stand-in.
struct DevIdentitySeed {
};
