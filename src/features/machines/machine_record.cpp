/*
 * Turns a machine's inventory into the JSON report, building the disk and application arrays
 * before the object that takes them over and passing both times through one UTC formatter.
 */
#include "features/machines/machine_record.h"

Json DiskInfo::toJson() const {
    Json disk = Json::object();
    disk["letter"] = json::fromQString(letter);
    disk["size_bytes"] = sizeBytes;
    disk["free_bytes"] = freeBytes;
    return disk;
}

// The conversion to UTC comes first because the "Z" is appended as plain text and converts
// nothing: 09:30 read at UTC+2 becomes "T07:30:00.000Z" after the date.
QString reportTimestamp(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}

Json MachineRecord::toJson() const {
    Json disksJson = Json::array();
    for (const DiskInfo& disk : disks) disksJson.push_back(disk.toJson());
    Json appsJson = Json::array();
    for (const QString& app : apps) appsJson.push_back(json::fromQString(app));

    Json report = Json::object();
    report["hostname"] = json::fromQString(hostname);
    report["username"] = json::fromQString(username);
    report["os_name"] = json::fromQString(osName);
    report["cpu_name"] = json::fromQString(cpuName);
    // A double always dumps with a decimal point ("12.0"), as the back end expects.
    report["cpu_usage"] = cpuUsage;
    report["ram_total_kb"] = ramTotalKb;
    report["ram_free_kb"] = ramFreeKb;
    // The array is moved, not copied, so disksJson must not be read after this.
    report["disks"] = std::move(disksJson);
    report["last_boot"] = json::fromQString(reportTimestamp(lastBoot));
    report["apps"] = std::move(appsJson);
    report["last_seen"] = json::fromQString(reportTimestamp(lastSeen));
    return report;
}
