/*
 * Converts machine records to and from the back end's JSON, and derives their online state and
 * display labels. Reading is lenient with single values, which fall back to 0, a default text or
 * the given moment, but a wrong structure or a processor load that is not a number throws. States
 * and time labels start from the milliseconds between a stored time and a moment the caller
 * passes, and whole-number division drops the partial minutes, hours and days. Memory and disk
 * sizes share one formatter that works in whichever unit its divisors are given.
 */
#include "features/machines/data/machine_record.h"

#include "platform/app_error.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr qint64 kMinuteMs = 60 * 1000;
constexpr qint64 kHourMs = 60 * kMinuteMs;
constexpr qint64 kDayMs = 24 * kHourMs;

// Null is 0, an integer stays, a real is cut toward zero, anything else is
// read from its text ("123" is 123, "12.7" is 0). A value past the integer
// range is as unknown as a missing one: 0.
qint64 lenientInteger(const Json& value) {
    if (value.is_null()) return 0;
    // This test has to come before is_number_integer(), which is true for unsigned values too:
    // 18446744073709551615 read straight as qint64 would come out as -1.
    if (value.is_number_unsigned()) {
        const auto whole = value.get<std::uint64_t>();
        return whole > std::uint64_t(std::numeric_limits<qint64>::max()) ? 0 : qint64(whole);
    }
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_number_float()) {
        const double real = std::trunc(value.get<double>());
        // 2^63 is exact as a double; the range is [-2^63, 2^63).
        constexpr double kLimit = 9223372036854775808.0;
        // Casting NaN or an out-of-range double to an integer is undefined, so both are turned
        // away first. The qint64 maximum would be a poor bound, since as a double it rounds up to
        // 2^63; the lower bound -2^63 itself is allowed.
        if (!std::isfinite(real) || real >= kLimit || real < -kLimit) return 0;
        return static_cast<qint64>(real);
    }
    bool ok = false;
    const qint64 parsed = lenient::textFormOf(value).toLongLong(&ok);
    return ok ? parsed : 0;
}

// An ISO-8601 date or date-time; "Z" or an offset make it an instant, none
// makes it local time. Anything unreadable is `now`. Kept in UTC, which
// compares without a time-zone lookup.
QDateTime lenientTime(const Json& value, const QDateTime& now) {
    if (value.is_null()) return now;
    const QString text = lenient::textFormOf(value).trimmed();
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    // When only the date can be read, the time is midnight of that day, local time.
    if (!time.isValid()) time = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
    return time.isValid() ? time.toUTC() : now;
}

QString textOr(const Json& object, std::string_view key, const QString& fallback) {
    return lenient::textForm(object, key, fallback);
}

// `what` completes the sentence, so it is a clause with its own full stop.
[[noreturn]] void badMachine(const QString& what) {
    throw AppError(QStringLiteral("Resposta inválida do servidor na lista de máquinas: ") + what);
}

// Positive when `since` is the earlier time, negative when it lies ahead of `now`. msecsTo() gives
// 0 if either time is invalid, so an unset time reads as this very moment.
qint64 elapsedMs(const QDateTime& since, const QDateTime& now) { return since.msecsTo(now); }

// `amount` and both divisors must be in the same unit. In bytes, 1610612736 / 1073741824 gives
// "1.5 GB", and 536870912 stays below a gigabyte and gives "512 MB".
QString unitLabel(qint64 amount, qint64 perGb, qint64 perMb) {
    // Also catches negative amounts, such as used memory when the free figure exceeds the total.
    if (amount < 1) return QStringLiteral("0 GB");
    if (amount >= perGb) return QString::number(double(amount) / double(perGb), 'f', 1) + QStringLiteral(" GB");
    // Without decimals, less than half a megabyte reads "0 MB", and an amount just short of a
    // gigabyte rounds to "1024 MB".
    return QString::number(double(amount) / double(perMb), 'f', 0) + QStringLiteral(" MB");
}

}  // namespace

Json DiskInfo::toJson() const {
    Json disk = Json::object();
    disk["letter"] = json::fromQString(letter);
    disk["size_bytes"] = sizeBytes;
    disk["free_bytes"] = freeBytes;
    return disk;
}

DiskInfo DiskInfo::fromJson(const Json& disk) {
    if (!disk.is_object()) badMachine(QStringLiteral("um disco não é um objeto."));
    DiskInfo info;
    info.letter = textOr(disk, "letter", QStringLiteral("?"));
    info.sizeBytes = lenientInteger(lenient::member(disk, "size_bytes"));
    info.freeBytes = lenientInteger(lenient::member(disk, "free_bytes"));
    return info;
}

QString DiskInfo::bytesLabel(qint64 bytes) { return unitLabel(bytes, qint64(1) << 30, qint64(1) << 20); }

// The divisors are counted in kilobytes here, 2^20 to a gigabyte and 2^10 to a megabyte, so
// 1572864 reads "1.5 GB".
QString MachineRecord::kilobytesLabel(qint64 kilobytes) {
    return unitLabel(kilobytes, qint64(1) << 20, qint64(1) << 10);
}

QString reportTimestamp(const QDateTime& time) {
    // The conversion to UTC is what makes the appended "Z" true: 09:30 in a zone three hours
    // behind UTC is written as 12:30:00.000Z.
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
    // A double always dumps with a decimal point ("12.0"), as the back end
    // expects; NaN and infinities would dump as null.
    report["cpu_usage"] = std::isfinite(cpuUsage) ? cpuUsage : 0.0;
    report["ram_total_kb"] = ramTotalKb;
    report["ram_free_kb"] = ramFreeKb;
    report["disks"] = std::move(disksJson);
    report["last_boot"] = json::fromQString(reportTimestamp(lastBoot));
    report["apps"] = std::move(appsJson);
    report["last_seen"] = json::fromQString(reportTimestamp(lastSeen));
    return report;
}

MachineRecord MachineRecord::fromJson(const Json& machine, const QDateTime& now) {
    if (!machine.is_object()) badMachine(QStringLiteral("uma máquina não é um objeto."));
    MachineRecord record;
    record.hostname = textOr(machine, "hostname", QStringLiteral("Unknown"));
    record.username = textOr(machine, "username", QString());
    record.osName = textOr(machine, "os_name", QString());
    record.cpuName = textOr(machine, "cpu_name", QStringLiteral("Unknown CPU"));

    const Json& cpu = lenient::member(machine, "cpu_usage");
    // Stricter than the memory and disk figures: the text "12" is refused here, while
    // lenientInteger() would read it as 12.
    if (!cpu.is_null() && !cpu.is_number()) badMachine(QStringLiteral("\"cpu_usage\" não é um número."));
    record.cpuUsage = cpu.is_number() ? cpu.get<double>() : 0.0;

    record.ramTotalKb = lenientInteger(lenient::member(machine, "ram_total_kb"));
    record.ramFreeKb = lenientInteger(lenient::member(machine, "ram_free_kb"));

    const Json& disks = lenient::member(machine, "disks");
    if (!disks.is_null() && !disks.is_array()) badMachine(QStringLiteral("\"disks\" não é uma lista."));
    // A null list leaves the record without disks. One entry that is not an object throws out of
    // this loop and costs the whole record, not just that disk.
    if (disks.is_array())
        for (const Json& disk : disks) record.disks.append(DiskInfo::fromJson(disk));

    record.lastBoot = lenientTime(lenient::member(machine, "last_boot"), now);

    const Json& apps = lenient::member(machine, "apps");
    if (!apps.is_null() && !apps.is_array()) badMachine(QStringLiteral("\"apps\" não é uma lista."));
    // Entries of other types are not refused; each is taken in its text form.
    if (apps.is_array())
        for (const Json& app : apps) record.apps.append(lenient::textFormOf(app));

    record.lastSeen = lenientTime(lenient::member(machine, "last_seen"), now);
    return record;
}

// 1199999 ms is 19 whole minutes and still online; 1200000 ms is 20 and no longer. A negative
// count passes as well.
bool MachineRecord::isOnlineAfter(qint64 elapsed) { return elapsed / kMinuteMs < 20; }

// Covers 20 minutes up to 7199999 ms (1 whole hour); from 7200000 ms on a machine is neither
// online nor idle.
bool MachineRecord::isIdleAfter(qint64 elapsed) { return !isOnlineAfter(elapsed) && elapsed / kHourMs < 2; }

bool MachineRecord::isOnline(const QDateTime& now) const { return isOnlineAfter(elapsedMs(lastSeen, now)); }

bool MachineRecord::isIdle(const QDateTime& now) const { return isIdleAfter(elapsedMs(lastSeen, now)); }

// Not clamped: the result is negative when the boot lies ahead of `now`, and uptimeLabel() handles
// that for display.
std::chrono::milliseconds MachineRecord::uptime(const QDateTime& now) const {
    return std::chrono::milliseconds(elapsedMs(lastBoot, now));
}

QString MachineRecord::uptimeLabel(const QDateTime& now) const {
    // A boot reported ahead of this computer's clock reads as just booted.
    const qint64 ms = std::max<qint64>(0, uptime(now).count());
    // Each of these is the whole uptime in its unit, not a remainder, so the larger unit is
    // subtracted below. 26 hours is 1 day and 26 hours, giving 26 - 24 = "1d 2h"; 185 minutes is 3
    // hours, giving 185 - 180 = "3h 5min".
    const qint64 days = ms / kDayMs;
    const qint64 hours = ms / kHourMs;
    const qint64 minutes = ms / kMinuteMs;
    if (days >= 1) return QStringLiteral("%1d %2h").arg(days).arg(hours - 24 * days);
    if (hours < 1) return QStringLiteral("%1min").arg(minutes);
    return QStringLiteral("%1h %2min").arg(hours).arg(minutes - 60 * hours);
}

QString MachineRecord::lastSeenLabel(const QDateTime& now) const {
    const qint64 ms = elapsedMs(lastSeen, now);
    const qint64 minutes = ms / kMinuteMs;
    const qint64 hours = ms / kHourMs;
    // The tests run from the smallest unit up, and each relies on the ones before it. 119 seconds
    // is 1 whole minute and reads "agora", as does a report from the future; 90 minutes reads "há
    // 1h" and 47 hours "há 1d".
    if (minutes < 2) return QStringLiteral("agora");
    if (minutes < 60) return QStringLiteral("há %1min").arg(minutes);
    if (hours < 24) return QStringLiteral("há %1h").arg(hours);
    return QStringLiteral("há %1d").arg(ms / kDayMs);
}
