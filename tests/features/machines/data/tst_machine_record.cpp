/*
 * Checks machine and disk records as plain values: reading them from JSON, writing them back, and
 * turning times and sizes into labels. The current time is passed in as a fixed instant, so no
 * clock or server is involved. Reading has two outcomes that the tests keep apart: a missing or
 * unreadable value gets a fallback, while certain wrong types throw AppError. The table-driven
 * tests join several results into one text with "|" so that a row can state them all.
 */
#include "features/machines/data/machine_record.h"
#include "platform/app_error.h"

#include <QtTest>

namespace {

const QDateTime kNow(QDate(2025, 3, 11), QTime(12, 0, 0), Qt::UTC);

// The result is dereferenced unchecked, so the text must be valid JSON.
Json parsed(const char* text) { return *json::parse(QByteArray(text)); }

// Positive seconds lie in the past, negative ones in the future.
MachineRecord seenAt(qint64 secondsAgo) {
    MachineRecord r;
    r.lastSeen = kNow.addSecs(-secondsAgo);
    return r;
}

}  // namespace

class TestMachineRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Mixes exact types with ones that are converted: free memory as text becomes 3000, and the
    // number 5 in the applications becomes "5". The second disk lacks its letter and free space.
    void readsAFullMachine() {
        const MachineRecord r = MachineRecord::fromJson(parsed(R"({
            "hostname":"PC-01","username":"ana","os_name":"Windows 11","cpu_name":"i7","cpu_usage":12,
            "ram_total_kb":8000,"ram_free_kb":"3000",
            "disks":[{"letter":"C:","size_bytes":100.9,"free_bytes":40},{"size_bytes":"12.7"}],
            "last_boot":"2025-03-10T07:15:42.000Z","apps":["7-Zip",5],"last_seen":"2025-03-11T09:30:01.250-03:00"})"),
                                                        kNow);
        QCOMPARE(r.hostname, QStringLiteral("PC-01"));
        QCOMPARE(r.cpuUsage, 12.0);
        QCOMPARE(r.ramTotalKb, 8000);
        QCOMPARE(r.ramFreeKb, 3000);
        QCOMPARE(r.disks.size(), 2);
        QCOMPARE(r.disks[0].letter, QStringLiteral("C:"));
        QCOMPARE(r.disks[0].sizeBytes, 100);  // cut toward zero
        QCOMPARE(r.disks[1].letter, QStringLiteral("?"));
        QCOMPARE(r.disks[1].sizeBytes, 0);  // the text 12.7 is no integer
        QCOMPARE(r.lastBoot, QDateTime(QDate(2025, 3, 10), QTime(7, 15, 42), Qt::UTC));
        QCOMPARE(r.apps, (QStringList{"7-Zip", "5"}));
        // 09:30:01.250 at -03:00 is 12:30:01.250 in UTC; QDateTime compares instants, whatever
        // zone each side is held in.
        QCOMPARE(r.lastSeen, QDateTime(QDate(2025, 3, 11), QTime(12, 30, 1, 250), Qt::UTC));
    }

    void fallsBackOnMissingValues_data() {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("expected");  // hostname|username|os|cpu|load|total|free|disks|apps|bootIsNow|seenIsNow
        // The last two fields are 1 when the boot time and last_seen fell back to the given "now".
        QTest::newRow("empty") << "{}" << "Unknown|||Unknown CPU|0|0|0|0|0|1|1";
        // A null is treated as a missing key, for lists as well.
        QTest::newRow("nulls") << R"({"hostname":null,"username":null,"cpu_usage":null,"ram_total_kb":null,"disks":null,"apps":null,"last_boot":null})"
                               << "Unknown|||Unknown CPU|0|0|0|0|0|1|1";
        // The number 42 is taken as the text "42" and the text "123" as the number 123, but a
        // boolean is no number and gives 0.
        QTest::newRow("numbers as text") << R"({"hostname":42,"ram_total_kb":"123","ram_free_kb":true})"
                                         << "42|||Unknown CPU|0|123|0|0|0|1|1";
        // Times that can't be read become "now" rather than fail the record, be they text or a
        // number.
        QTest::newRow("unreadable times") << R"({"last_boot":"ontem","last_seen":17})" << "Unknown|||Unknown CPU|0|0|0|0|0|1|1";
        QTest::newRow("local time") << R"({"last_boot":"2025-03-11T09:00:00","last_seen":"2025-03-11"})"
                                    << "Unknown|||Unknown CPU|0|0|0|0|0|0|0";
    }
    void fallsBackOnMissingValues() {
        QFETCH(QString, object);
        QFETCH(QString, expected);
        const MachineRecord r = MachineRecord::fromJson(parsed(object.toUtf8().constData()), kNow);
        const QString got = QStringList{r.hostname, r.username, r.osName, r.cpuName, QString::number(r.cpuUsage),
                                        QString::number(r.ramTotalKb), QString::number(r.ramFreeKb),
                                        QString::number(r.disks.size()), QString::number(r.apps.size()),
                                        QString::number(r.lastBoot == kNow), QString::number(r.lastSeen == kNow)}
                                .join(u'|');
        QCOMPARE(got, expected);
    }

    // Converting a real outside the integer's range is undefined in C++, so the range must be
    // checked before the conversion; such sizes become 0.
    void diskSizesPastTheIntegerRangeAreUnknown_data() {
        QTest::addColumn<QString>("size");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("a real past the range") << "1e19" << qint64(0);
        QTest::newRow("a negative real past the range") << "-1e19" << qint64(0);
        // One past the largest value, 2^63 - 1. A double can't hold that largest value and rounds
        // it up to 2^63, so a check for "not above the maximum" would let this row through.
        QTest::newRow("2^63 as a real") << "9223372036854775808.0" << qint64(0);
        // This is 2^64 - 1, which would turn into -1 if it were simply reinterpreted as signed.
        QTest::newRow("an unsigned integer past the range") << "18446744073709551615" << qint64(0);
        QTest::newRow("the largest integer") << "9223372036854775807" << qint64(9223372036854775807);
        QTest::newRow("a real in the range") << "5.12e11" << qint64(512000000000);
        QTest::newRow("text past the range") << "\"1e19\"" << qint64(0);
    }
    void diskSizesPastTheIntegerRangeAreUnknown() {
        QFETCH(QString, size);
        QFETCH(qint64, bytes);
        // The size is pasted in unquoted, so the parser sees it in the row's own form: real,
        // integer or quoted text. The free space shows that a bad size leaves its neighbour
        // intact.
        const QByteArray object = "{\"letter\":\"C:\",\"size_bytes\":" + size.toUtf8() + ",\"free_bytes\":1}";
        const DiskInfo disk = DiskInfo::fromJson(parsed(object.constData()));
        QCOMPARE(disk.sizeBytes, bytes);
        QCOMPARE(disk.freeBytes, qint64(1));
    }

    // A time without "Z" or an offset is local; reading it as UTC would shift it by the machine's
    // offset.
    void localTimesStayLocal() {
        const MachineRecord r = MachineRecord::fromJson(parsed(R"({"last_boot":"2025-03-11T09:00:00"})"), kNow);
        QCOMPARE(r.lastBoot, QDateTime(QDate(2025, 3, 11), QTime(9, 0), Qt::LocalTime));
    }

    // The limits of leniency: a load given as text throws, although memory given as text is
    // accepted. A list of the wrong type throws too, where null would have meant an empty one.
    void rejectsWrongTypes_data() {
        QTest::addColumn<QString>("object");
        QTest::newRow("cpu_usage as text") << R"({"cpu_usage":"12.5"})";
        QTest::newRow("cpu_usage as boolean") << R"({"cpu_usage":true})";
        QTest::newRow("disks as object") << R"({"disks":{"letter":"C:"}})";
        QTest::newRow("disk as text") << R"({"disks":["C:"]})";
        QTest::newRow("apps as text") << R"({"apps":"7-Zip"})";
        QTest::newRow("not an object") << R"(["PC-01"])";
    }
    void rejectsWrongTypes() {
        QFETCH(QString, object);
        QVERIFY_THROWS_EXCEPTION(AppError, MachineRecord::fromJson(parsed(object.toUtf8().constData()), kNow));
    }

    void readsBackWhatItReports() {
        MachineRecord r;
        r.hostname = QStringLiteral("PC-01");
        r.username = QStringLiteral("ana");
        r.osName = QStringLiteral("Windows");
        r.cpuName = QStringLiteral("Não disponível");
        // 7.25 is exact in binary, so no rounding can blur the comparison.
        r.cpuUsage = 7.25;
        r.ramTotalKb = 16624548;
        r.ramFreeKb = 9043212;
        r.disks = {DiskInfo{QStringLiteral("C:"), 511101108224, 204518367232}};
        r.lastBoot = QDateTime(QDate(2025, 3, 10), QTime(8, 15, 42), Qt::LocalTime);
        r.apps = {QStringLiteral("Café")};
        // A zone other than UTC, with milliseconds, so that losing either on the way out would
        // show.
        r.lastSeen = QDateTime(QDate(2025, 3, 11), QTime(9, 30, 1, 250), QTimeZone(-3 * 3600));
        const MachineRecord back = MachineRecord::fromJson(*json::parse(json::dump(r.toJson())), kNow);
        // Comparing the written text covers each reported field at once. The times are also
        // compared as instants below, since they may come back in another zone than they left in.
        QCOMPARE(json::dump(back.toJson()), json::dump(r.toJson()));
        QCOMPARE(back.lastBoot, r.lastBoot);
        QCOMPARE(back.lastSeen, r.lastSeen);
    }

    // The rows sit on both sides of each limit: "agora" below 2 min, online below 20 min, idle
    // from 20 min to just under 2 h, then neither. Labels round down, so 119 min reads "há 1h".
    void statesAndLastSeenLabel_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("expected");  // label|online|idle
        // A machine whose clock runs ahead counts as seen just now.
        QTest::newRow("in the future") << qint64(-3600) << "agora|1|0";
        QTest::newRow("119 s") << qint64(119) << "agora|1|0";
        QTest::newRow("2 min") << qint64(120) << "há 2min|1|0";
        QTest::newRow("19 min 59 s") << qint64(19 * 60 + 59) << "há 19min|1|0";
        QTest::newRow("20 min") << qint64(20 * 60) << "há 20min|0|1";
        QTest::newRow("1 h 59 min") << qint64(119 * 60) << "há 1h|0|1";
        QTest::newRow("2 h") << qint64(2 * 3600) << "há 2h|0|0";
        QTest::newRow("23 h 59 min") << qint64(24 * 3600 - 60) << "há 23h|0|0";
        QTest::newRow("3 d 4 h") << qint64(3 * 86400 + 4 * 3600) << "há 3d|0|0";
    }
    void statesAndLastSeenLabel() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        const MachineRecord r = seenAt(secondsAgo);
        QCOMPARE(QStringLiteral("%1|%2|%3").arg(r.lastSeenLabel(kNow)).arg(r.isOnline(kNow)).arg(r.isIdle(kNow)),
                 expected);
    }

    void uptimeLabel_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        // 95400 s is 1 day, 2 hours and 30 minutes; from a day up the minutes are dropped. Below a
        // day the label has hours and minutes, below an hour minutes alone.
        QTest::newRow("26 h 30 min") << qint64(26 * 3600 + 1800) << "1d 2h";
        QTest::newRow("59 min") << qint64(59 * 60 + 59) << "59min";
        QTest::newRow("1 h") << qint64(3600) << "1h 0min";
        QTest::newRow("5 h 7 min") << qint64(5 * 3600 + 7 * 60) << "5h 7min";
        QTest::newRow("just booted") << qint64(0) << "0min";
        // A boot time ahead of this clock (the machines' clocks disagree) is no negative duration.
        QTest::newRow("booted after now") << qint64(-2 * 86400 - 5000) << "0min";
    }
    void uptimeLabel() {
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        MachineRecord r;
        // The boot time is placed so that the uptime at kNow is the row's seconds; a negative row
        // boots in the future.
        r.lastBoot = kNow.addSecs(-seconds);
        QCOMPARE(r.uptimeLabel(kNow), expected);
    }

    // Each row feeds one number to both labels, as kilobytes and as bytes. Units are powers of
    // 1024: megabytes are rounded to whole numbers, gigabytes to one decimal.
    void sizeLabels_data() {
        QTest::addColumn<qint64>("kilobytes");
        QTest::addColumn<QString>("memory");
        QTest::addColumn<QString>("disk");  // the same figure read as bytes
        QTest::newRow("zero") << qint64(0) << "0 GB" << "0 GB";
        // Zero and below share one label, so a negative count never shows a minus sign.
        QTest::newRow("negative") << qint64(-5) << "0 GB" << "0 GB";
        QTest::newRow("one") << qint64(1) << "0 MB" << "0 MB";
        // 1536 / 1024 is 1.5 MB, shown as 2; as bytes it is about 0.0015 MB, shown as 0.
        QTest::newRow("half a unit rounds up") << qint64(1536) << "2 MB" << "0 MB";
        // The unit is chosen before rounding: 1048575 KB is still below 1 GiB, so 1023.999 becomes
        // "1024 MB" and not "1.0 GB".
        QTest::newRow("one short of 1 GiB") << qint64(1048575) << "1024 MB" << "1 MB";
        QTest::newRow("1 GiB of kilobytes") << qint64(1048576) << "1.0 GB" << "1 MB";
        // 16624548 / 1048576 is about 15.85, hence 15.9 GB from kilobytes and 16 MB from bytes.
        QTest::newRow("16 GB machine") << qint64(16624548) << "15.9 GB" << "16 MB";
        // Gigabytes are the largest unit here, so the figure goes past 1024 instead of changing
        // unit.
        QTest::newRow("one short of 1 GiB of bytes") << qint64(1073741823) << "1024.0 GB" << "1024 MB";
        QTest::newRow("1 GiB of bytes") << qint64(1073741824) << "1024.0 GB" << "1.0 GB";
    }
    void sizeLabels() {
        QFETCH(qint64, kilobytes);
        QFETCH(QString, memory);
        QFETCH(QString, disk);
        QCOMPARE(MachineRecord::kilobytesLabel(kilobytes), memory);
        QCOMPARE(DiskInfo::bytesLabel(kilobytes), disk);
    }

    void usedMemoryIsTotalMinusFree() {
        MachineRecord r;
        r.ramTotalKb = 16777216;
        r.ramFreeKb = 4194304;
        QCOMPARE(r.ramTotalLabel(), QStringLiteral("16.0 GB"));
        // 16777216 - 4194304 = 12582912 KB, and dividing by 1048576 gives 12.0.
        QCOMPARE(r.ramUsedLabel(), QStringLiteral("12.0 GB"));
    }
};

QTEST_GUILESS_MAIN(TestMachineRecord)
#include "tst_machine_record.moc"
