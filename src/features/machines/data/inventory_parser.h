#pragma once

#include "features/machines/data/machine_record.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// What the inventory script's KEY\tvalue lines say; anything missing keeps
// its default here and takes its fallback when the record is built.
struct InventoryReading {
    QString osName;
    QString cpuName;
    double cpuUsage = 0.0;
    qint64 ramTotalKb = 0;
    qint64 ramFreeKb = 0;
    QList<DiskInfo> disks;
    QDateTime lastBoot;  // `now` when there is no readable BOOT line
};

// Reads the inventory script's output. Unknown keys and lines without a tab
// are skipped; a key seen twice keeps its last value; each valid DISK line
// adds a disk. BOOT is local time.
InventoryReading parseInventoryOutput(const QString& output, const QDateTime& now);

// The installed-applications output: trimmed non-empty lines, in order.
QStringList parseInstalledApps(const QString& output);

// The record of this computer from a reading: an empty OS name becomes
// "Windows", an empty processor name "Não disponível".
MachineRecord buildMachineRecord(const QString& hostname, const QString& username,
                                 const InventoryReading& reading, const QStringList& apps,
                                 const QDateTime& lastSeen);
