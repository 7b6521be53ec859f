/*
 * Turns the text printed by the inventory scripts into typed values, then into a machine record.
 * The hardware text goes line by line into a reading, and a second step joins that reading with
 * the names, applications and times the caller supplies. Unreadable input is replaced, not
 * reported: numbers become 0, a boot time becomes the caller's moment, and a disk without a usable
 * size is left out. Nothing is kept between calls.
 */
#include "features/machines/data/inventory_parser.h"

#include <cmath>

namespace {

// A number past the qint64 range or with a decimal part fails to parse and also gives 0.
qint64 integerOr0(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

}  // namespace

InventoryReading parseInventoryOutput(const QString& output, const QDateTime& now) {
    InventoryReading reading;
    reading.lastBoot = now;
    for (const QString& piece : output.split(u'\n')) {
        // Trimming drops the "\r" of Windows line ends, and also the tab before an empty value:
        // "LOAD\t" becomes "LOAD", is skipped below and leaves the reading as it was.
        const QString line = piece.trimmed();
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0) continue;
        const QString key = line.left(tab);
        const QString value = line.mid(tab + 1).trimmed();
        if (key == u"OS") {
            reading.osName = value;
        } else if (key == u"CPU") {
            reading.cpuName = value;
        } else if (key == u"LOAD") {
            bool ok = false;
            const double load = value.toDouble(&ok);
            reading.cpuUsage = ok && std::isfinite(load) ? load : 0.0;
        } else if (key == u"MEM") {
            const QStringList parts = value.split(u',');
            reading.ramTotalKb = integerOr0(parts.value(0));
            // Total and free, as in "8388608,4194304". Unlike value(), at() needs the element to
            // exist, hence the size test.
            reading.ramFreeKb = parts.size() < 2 ? 0 : integerOr0(parts.at(1));
        } else if (key == u"BOOT") {
            QDateTime boot = QDateTime::fromString(value, Qt::ISODate);
            // Changing the spec keeps the clock digits: 08:00 marked "Z" becomes 08:00 local, not
            // a converted hour.
            if (boot.isValid()) boot.setTimeSpec(Qt::LocalTime);
            reading.lastBoot = boot.isValid() ? boot : now;
        } else if (key == u"DISK") {
            const QStringList parts = value.split(u'|');
            if (parts.size() < 3) continue;
            const qint64 size = integerOr0(parts.at(1));
            // "E:||" has three parts but no size, so it adds no disk; an unreadable free space
            // alone keeps the disk, with 0 free.
            if (size <= 0) continue;
            reading.disks.append(DiskInfo{parts.at(0).trimmed(), size, integerOr0(parts.at(2))});
        }
    }
    return reading;
}

QStringList parseInstalledApps(const QString& output) {
    QStringList apps;
    for (const QString& piece : output.split(u'\n')) {
        const QString name = piece.trimmed();
        // Order and duplicates stay as printed; the scripts themselves sort and remove repeats.
        if (!name.isEmpty()) apps.append(name);
    }
    return apps;
}

MachineRecord buildMachineRecord(const QString& hostname, const QString& username,
                                 const InventoryReading& reading, const QStringList& apps,
                                 const QDateTime& lastSeen) {
    MachineRecord record;
    record.hostname = hostname;
    record.username = username;
    record.osName = reading.osName.isEmpty() ? QStringLiteral("Windows") : reading.osName;
    record.cpuName = reading.cpuName.isEmpty() ? QStringLiteral("Não disponível") : reading.cpuName;
    record.cpuUsage = reading.cpuUsage;
    record.ramTotalKb = reading.ramTotalKb;
    record.ramFreeKb = reading.ramFreeKb;
    record.disks = reading.disks;
    record.lastBoot = reading.lastBoot;
    record.apps = apps;
    record.lastSeen = lastSeen;
    return record;
}
