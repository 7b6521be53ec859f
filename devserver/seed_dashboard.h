#pragma once

#include "core/json.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct DevSeed;

// How one user has used the client, as "/api/dashboard/users" reports it
// beside the user's rights.
struct DevUsage {
    QString company;
    QString lastSeen;
    int messages = 0;
    int conversations = 0;
    int logins = 0;
    QStringList systems;
};

// Seed data of the usage dashboard: usage per user (by lower-cased e-mail),
// the daily series (made up from the day's position, ending on `lastDay`)
// and the tickets the assistants opened, newest first.
struct DevDashboardSeed {
    QHash<QString, DevUsage> usage;
    QDate lastDay = QDate::currentDate();
    int maxDays = 365;
    QList<Json> toolsLog;

    static DevDashboardSeed standard();
    // A year of days, 2,000 more users in twelve companies and 50 tickets:
    // the load the dashboard's benchmark opens.
    static void makeLarge(DevSeed& seed);
};
