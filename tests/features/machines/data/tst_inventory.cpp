/*
 * Tests the way from inventory script output to the JSON report of a machine. parseInventoryOutput
 * turns tagged, tab-separated lines into a reading, with a given time as the fallback for the boot
 * time, and buildMachineRecord joins the reading with host, user, apps and last-seen time.
 * Fixtures and odd single lines cover the parser, and an exact byte comparison covers the report.
 * The Linux scripts are also run for real, so that test needs a Linux system with /bin/sh.
 */
#include "features/machines/data/inventory_parser.h"
#include "features/machines/data/inventory_scripts.h"
#include "machine_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace {

QString fixture(const QString& name) { return machineFixture(name); }

// Flattens the disks to letter|size|free, joined by semicolons, so a whole list can be compared as
// one string. No disks gives an empty string.
QString describe(const QList<DiskInfo>& disks) {
    QStringList parts;
    for (const DiskInfo& d : disks) parts << QStringLiteral("%1|%2|%3").arg(d.letter).arg(d.sizeBytes).arg(d.freeBytes);
    return parts.join(u';');
}

// Returns standard output only. A script that can't start or runs past 20 seconds ends the whole
// test program through qFatal.
QString runShell(const QString& script) {
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    if (!shell.waitForFinished(20000)) qFatal("shell script did not finish");
    return QString::fromUtf8(shell.readAllStandardOutput());
}

// A fixed time handed to the parser as its fallback, so a lastBoot equal to it shows that no boot
// time was read.
const QDateTime kNow = QDateTime(QDate(2025, 3, 11), QTime(12, 0, 0), Qt::UTC);

}  // namespace

class TestInventory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowsScriptsAreKeptVerbatim() {
        // The length, line count and ends pin the script text. Even one added space turns 533 into
        // 534, so a deliberate change to a script must update these numbers as well.
        QCOMPARE(inventory_scripts::kWindowsInventory.size(), 533);
        QCOMPARE(inventory_scripts::kWindowsInventory.count(u'\n'), 9);
        QVERIFY(inventory_scripts::kWindowsInventory.startsWith(u"$os = Get-CimInstance"));
        QVERIFY(inventory_scripts::kWindowsInventory.endsWith(u"$($_.FreeSpace)\" }\n"));
        QCOMPARE(inventory_scripts::kWindowsInstalledApps.size(), 436);
        QCOMPARE(inventory_scripts::kWindowsInstalledApps.count(u'\n'), 10);
        QVERIFY(inventory_scripts::kWindowsInstalledApps.endsWith(u"  Sort-Object -Unique\n"));
    }

    void parsesWindowsOutput() {
        const InventoryReading r = parseInventoryOutput(fixture(QStringLiteral("windows_inventory.txt")), kNow);
        QCOMPARE(r.osName, QStringLiteral("Microsoft Windows 11 Pro"));
        QCOMPARE(r.cpuName, QStringLiteral("Intel(R) Core(TM) i7-10700 CPU @ 2.90GHz"));
        QCOMPARE(r.cpuUsage, 7.0);
        QCOMPARE(r.ramTotalKb, 16624548);
        QCOMPARE(r.ramFreeKb, 9043212);
        // The expected boot time is local. QDateTime compares moments, so taking the text as UTC
        // would fail on any machine whose zone was not at UTC that day.
        QCOMPARE(r.lastBoot, QDateTime(QDate(2025, 3, 10), QTime(8, 15, 42), Qt::LocalTime));
        // The zero-sized disk is left out.
        QCOMPARE(describe(r.disks), QStringLiteral("C:|511101108224|204518367232;D:|1000202039296|734003200000"));
        QCOMPARE(parseInstalledApps(fixture(QStringLiteral("windows_installed_apps.txt"))),
                 (QStringList{QStringLiteral("Google Chrome"), QStringLiteral("Microsoft Edge"),
                              QStringLiteral("Microsoft Office Profissional Plus 2019 - pt-br"),
                              QStringLiteral("7-Zip 23.01 (x64)")}));
    }

    void parsesLinuxOutput() {
        const InventoryReading r = parseInventoryOutput(fixture(QStringLiteral("linux_inventory.txt")), kNow);
        QCOMPARE(r.osName, QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
        QCOMPARE(r.cpuName, QStringLiteral("AMD EPYC 7B13"));
        QCOMPARE(r.cpuUsage, 12.5);
        QCOMPARE(r.ramTotalKb, 24682128);
        QCOMPARE(r.ramFreeKb, 22040548);
        QCOMPARE(r.lastBoot, QDateTime(QDate(2025, 3, 9), QTime(22, 1, 7), Qt::LocalTime));
        // On Linux the mount point stands where Windows has the drive letter.
        QCOMPARE(describe(r.disks), QStringLiteral("/|270553174016|73546055680;/boot|1023303680|850386944"));
        QCOMPARE(parseInstalledApps(fixture(QStringLiteral("linux_installed_apps.txt"))).size(), 4);
    }

    void oddLines_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("expected");  // os|cpu|load|total|free|disks|bootIsNow
        QTest::newRow("nothing") << QString() << "||0|0|0||1";
        // Reads as os W, cpu C, load 3.5, total 10 and free 4. The empty sixth field means no
        // disks, and the final 1 means the boot time fell back to kNow.
        QTest::newRow("no boot, no disks") << "OS\tW\nCPU\tC\nLOAD\t3.5\nMEM\t10,4" << "W|C|3.5|10|4||1";
        QTest::newRow("single memory number") << "MEM\t2048" << "||0|2048|0||1";
        QTest::newRow("memory words") << "MEM\tabc,def" << "||0|0|0||1";
        QTest::newRow("empty load") << "LOAD\t" << "||0|0|0||1";
        QTest::newRow("load not a number") << "LOAD\tn/a" << "||0|0|0||1";
        QTest::newRow("load nan") << "LOAD\tnan" << "||0|0|0||1";
        QTest::newRow("load inf") << "LOAD\tinf" << "||0|0|0||1";
        QTest::newRow("load -inf") << "LOAD\t-inf" << "||0|0|0||1";
        QTest::newRow("second OS wins") << "OS\tA\nOS\tB" << "B||0|0|0||1";
        QTest::newRow("key case matters") << "os\tA\nOs\tB" << "||0|0|0||1";
        QTest::newRow("no tab") << "OS Windows" << "||0|0|0||1";
        // The line is split at its first tab only. The value "  X, tab, Y  " loses its outer
        // spaces and keeps the inner tab.
        QTest::newRow("value trimmed, later tab kept") << "CPU\t  X\tY  " << "|X\tY|0|0|0||1";
        QTest::newRow("disk with two parts") << "DISK\tC:|100" << "||0|0|0||1";
        QTest::newRow("disk size zero") << "DISK\tC:|0|0" << "||0|0|0||1";
        QTest::newRow("disk size not a number") << "DISK\tC:|big|5" << "||0|0|0||1";
        // The parts are trimmed, giving C: and 100. An unreadable size drops the disk, but an
        // unreadable free value only becomes 0 and the disk stays.
        QTest::newRow("disk free not a number") << "DISK\t C: | 100 |x" << "||0|0|0|C:|100|0|1";
        QTest::newRow("bad boot") << "BOOT\tyesterday" << "||0|0|0||1";
        QTest::newRow("good boot") << "BOOT\t2024-01-02T03:04:05" << "||0|0|0||0";
    }

    void oddLines() {
        QFETCH(QString, output);
        QFETCH(QString, expected);
        const InventoryReading r = parseInventoryOutput(output, kNow);
        // The load goes through QString::number, so 0 prints as 0 and 3.5 as 3.5. The disks field
        // brings its own bars, which is why a row with a disk shows more than seven parts.
        const QString got = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                                .arg(r.osName, r.cpuName, QString::number(r.cpuUsage))
                                .arg(r.ramTotalKb)
                                .arg(r.ramFreeKb)
                                .arg(describe(r.disks))
                                .arg(r.lastBoot == kNow ? 1 : 0);
        QCOMPARE(got, expected);
    }

    void aLoadThatIsNotFiniteIsReportedAsZero() {
        for (const double load : {qQNaN(), qInf(), -qInf()}) {
            MachineRecord record;
            // Set directly on the record, past the parser's own check, because toJson has to hold
            // by itself: JSON has no way to write NaN or infinity.
            record.cpuUsage = load;
            QCOMPARE(json::dump(record.toJson()["cpu_usage"]), QByteArray("0.0"));
        }
    }

    void reportBytes() {
        // OS and CPU lines are left out on purpose of this input: the parser leaves both names
        // empty, and the report below shows the default texts that take their place.
        InventoryReading reading = parseInventoryOutput(
            QStringLiteral("LOAD\t12\nMEM\t8000,3000\nBOOT\t2025-03-10T08:15:42\nDISK\tC:|100|40\n"), kNow);
        // The parsed boot time is local and would make the bytes depend on the machine's zone.
        // With a fixed offset of one hour, 08:15:42 is always reported as 07:15:42Z; likewise
        // 09:30:01.250 at three hours behind UTC becomes 12:30:01.250Z.
        reading.lastBoot = QDateTime(QDate(2025, 3, 10), QTime(8, 15, 42), QTimeZone(3600));
        const QDateTime seen(QDate(2025, 3, 11), QTime(9, 30, 1, 250), QTimeZone(-3 * 3600));
        const MachineRecord record = buildMachineRecord(QStringLiteral("PC-01"), QStringLiteral("ana"), reading,
                                                        {QStringLiteral("7-Zip"), QStringLiteral("Café \"Bar\"")}, seen);
        // Comparing raw bytes also fixes the key order, the UTF-8 text, the escaped quotes, the
        // milliseconds and the decimal in 12.0.
        QCOMPARE(json::dump(record.toJson()),
                 QByteArray("{\"hostname\":\"PC-01\",\"username\":\"ana\",\"os_name\":\"Windows\","
                            "\"cpu_name\":\"N\xc3\xa3o dispon\xc3\xadvel\",\"cpu_usage\":12.0,"
                            "\"ram_total_kb\":8000,\"ram_free_kb\":3000,"
                            "\"disks\":[{\"letter\":\"C:\",\"size_bytes\":100,\"free_bytes\":40}],"
                            "\"last_boot\":\"2025-03-10T07:15:42.000Z\","
                            "\"apps\":[\"7-Zip\",\"Caf\xc3\xa9 \\\"Bar\\\"\"],"
                            "\"last_seen\":\"2025-03-11T12:30:01.250Z\"}"));
    }

    void linuxScriptRunsHere() {
        const QString output = runShell(inventory_scripts::kLinuxInventory);
        const QDateTime before = QDateTime::currentDateTime();
        // The fallback lies ten years ahead, so a boot time that could not be read fails the
        // "earlier than before" check below instead of passing as a recent boot.
        const InventoryReading r = parseInventoryOutput(output, before.addYears(10));
        QVERIFY2(!r.osName.isEmpty(), qPrintable(output));
        QVERIFY2(!r.cpuName.isEmpty(), qPrintable(output));
        // Looked up in the raw output, since a missing LOAD line would also parse as 0 and pass
        // the range check.
        QVERIFY2(output.contains(QStringLiteral("\nLOAD\t")), qPrintable(output));
        QVERIFY(r.cpuUsage >= 0.0 && r.cpuUsage <= 100.0);
        QVERIFY(r.ramTotalKb > 0);
        QVERIFY(r.ramFreeKb > 0 && r.ramFreeKb <= r.ramTotalKb);
        // A real boot time, not the fallback, and in the past.
        QVERIFY2(r.lastBoot < before && r.lastBoot > before.addYears(-5), qPrintable(output));
        QVERIFY2(!r.disks.isEmpty(), qPrintable(output));
        for (const DiskInfo& d : r.disks) {
            QVERIFY(!d.letter.isEmpty());
            QVERIFY(d.freeBytes >= 0 && d.freeBytes <= d.sizeBytes);
        }
        const QStringList apps = parseInstalledApps(runShell(inventory_scripts::kLinuxInstalledApps));
        // A package may be listed with its architecture, so either form of bash is accepted.
        QVERIFY(apps.contains(QStringLiteral("bash")) || apps.contains(QStringLiteral("bash:amd64")));
    }
};

// Creates a QCoreApplication without a GUI; machineFixture needs one for applicationDirPath when
// the source path is relative.
QTEST_GUILESS_MAIN(TestInventory)
#include "tst_inventory.moc"
