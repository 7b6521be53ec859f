#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One fixed local disk of a machine.
struct DiskInfo {
    QString letter;  // the volume's caption, e.g. "C:"
    qint64 sizeBytes = 0;
    qint64 freeBytes = 0;

    // {"letter", "size_bytes", "free_bytes"} in this order.
    Json toJson() const;
};

// One machine's inventory; its JSON form is the report the back end keeps.
struct MachineRecord {
    QString hostname;
    QString username;
    QString osName;
    QString cpuName;
    double cpuUsage = 0.0;  // percent, 0 to 100
    qint64 ramTotalKb = 0;
    qint64 ramFreeKb = 0;
    QList<DiskInfo> disks;
    QDateTime lastBoot;
    QStringList apps;
    QDateTime lastSeen;

    // The report object, keys in report order; times in UTC with "Z".
    Json toJson() const;
};

// "yyyy-MM-ddTHH:mm:ss.zzzZ" in UTC, whatever zone the time was read in.
QString reportTimestamp(const QDateTime& time);
