#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

// One fixed local disk of a machine.
struct DiskInfo {
    QString letter;  // the volume's caption, e.g. "C:"
    qint64 sizeBytes = 0;
    qint64 freeBytes = 0;

    // {"letter", "size_bytes", "free_bytes"} in this order.
    Json toJson() const;
    // Lenient: a missing letter is "?", sizes read as lenient integers.
    // Throws AppError when `disk` is not an object.
    static DiskInfo fromJson(const Json& disk);

    // Bytes as "1.5 GB" from 1 GiB on, "512 MB" below it, "0 GB" below 1.
    static QString bytesLabel(qint64 bytes);
    QString sizeLabel() const { return bytesLabel(sizeBytes); }
    QString freeLabel() const { return bytesLabel(freeBytes); }
};

// One machine's inventory; its JSON form is the report the back end keeps
// and what it lists for each machine.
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
    // One machine of the back end's list. Missing values take fallbacks
    // (`now` for the times); a "cpu_usage" that is not a number, "disks" or
    // "apps" that are not arrays, or a disk that is not an object throw
    // AppError, as does a `machine` that is not an object.
    static MachineRecord fromJson(const Json& machine, const QDateTime& now = QDateTime::currentDateTime());

    // States and labels change with time, so each takes the present moment.
    // Online: fewer than 20 whole minutes since the last report (a report
    // from the future counts as online).
    bool isOnline(const QDateTime& now) const;
    // Not online, but fewer than 2 whole hours since the last report ("Inativo").
    bool isIdle(const QDateTime& now) const;
    // The same by the milliseconds since the last report (0 when a time is
    // unknown), for counting a long list against one moment.
    static bool isOnlineAfter(qint64 elapsedMs);
    static bool isIdleAfter(qint64 elapsedMs);
    std::chrono::milliseconds uptime(const QDateTime& now) const;
    // "1d 2h", "3h 5min" or "59min".
    QString uptimeLabel(const QDateTime& now) const;
    // "agora", "há 5min", "há 3h" or "há 2d".
    QString lastSeenLabel(const QDateTime& now) const;
    QString ramTotalLabel() const { return kilobytesLabel(ramTotalKb); }
    QString ramUsedLabel() const { return kilobytesLabel(ramTotalKb - ramFreeKb); }

    // Kilobytes as "1.5 GB" from 1 GiB on, "512 MB" below it, "0 GB" below 1.
    static QString kilobytesLabel(qint64 kilobytes);
};

// "yyyy-MM-ddTHH:mm:ss.zzzZ" in UTC, whatever zone the time was read in.
QString reportTimestamp(const QDateTime& time);
