#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QSysInfo>

#include <string>

// The back end's machine inventory: the last report of each machine, and
// the commands sent to machines through it.
struct DevMachinesSeed {
    // One report object per machine, in first-report order; a new report of
    // a host name (any letter case) replaces the old one in place.
    QList<Json> machines;
    // Every report received, in order, with the e-mail of the session that sent it.
    QList<QPair<QString, Json>> reports;

    struct RemoteCommand {
        QString email;
        QString hostname;
        QString command;
    };
    QList<RemoteCommand> commands;

    // Stores `report` under its host name; false when it has none.
    bool store(const Json& report) {
        const QString hostname = lenient::text(report, "hostname").trimmed();
        if (hostname.isEmpty()) return false;
        for (Json& machine : machines) {
            if (lenient::text(machine, "hostname").compare(hostname, Qt::CaseInsensitive) == 0) {
                machine = report;
                return true;
            }
        }
        machines.append(report);
        return true;
    }

    const Json* find(const QString& hostname) const {
        for (const Json& machine : machines)
            if (lenient::text(machine, "hostname").compare(hostname, Qt::CaseInsensitive) == 0) return &machine;
        return nullptr;
    }

    // Machines of every status, so a fresh stand-in shows the whole screen:
    // two that reported long ago (offline), one reporting now (online), one
    // quiet for an hour (idle), one with hundreds of applications, and this
    // computer's own host name in other letters, which the client's local
    // record must replace. Times are relative to the stand-in's start.
    static DevMachinesSeed standard() {
        DevMachinesSeed seed;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const auto ago = [&now](qint64 seconds) {
            return now.addSecs(-seconds).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
        };
        seed.machines << machine("DORNELL-FIN-014", "beatriz.fonseca", "Microsoft Windows 11 Pro", 12.0,
                                 "2025-03-11T12:30:01.250Z")
                      << machine("DORNELL-RH-003", "juliana.ribeiro", "Microsoft Windows 10 Pro", 3.5,
                                 "2025-03-01T08:00:00.000Z");
        Json online = machine("DORNELL-TI-021", "thiago.albuquerque", "Microsoft Windows 11 Enterprise", 74.0,
                              ago(60));
        online["cpu_name"] = "AMD Ryzen 7 PRO 5850U with Radeon Graphics";
        online["ram_free_kb"] = 1048576;
        Json data = Json::object();
        data["letter"] = "D:";
        data["size_bytes"] = 1000202273280;
        data["free_bytes"] = 60012136396;
        online["disks"].push_back(data);
        Json idle = machine("dornell-lab-007", "rafael.tavares", "Microsoft Windows 10 Enterprise", 1.0, ago(3600));
        Json manyApps = machine("DORNELL-ENG-110", "carolina.menezes", "Microsoft Windows 11 Pro", 35.0, ago(300));
        Json apps = Json::array();
        for (int i = 1; i <= 320; ++i)
            apps.push_back(QStringLiteral("Ferramenta de engenharia %1").arg(i, 3, 10, QLatin1Char('0')).toStdString());
        apps.push_back("<b>Tags não são formatação</b>");
        manyApps["apps"] = apps;
        seed.machines << online << idle << manyApps;
        // The server's copy of this computer, as another letter case and an old report.
        const QString local = QSysInfo::machineHostName();
        QString otherCase = local.toUpper();
        if (otherCase == local) otherCase = local.toLower();
        seed.machines << machine(otherCase.toUtf8().constData(), "servidor", "Microsoft Windows 10 Pro", 0.0,
                                 "2025-02-01T10:00:00.000Z");
        return seed;
    }

    // `count` more machines of 100 applications each, for timing the screen
    // with a large fleet; a third of them online.
    void addFleet(int count) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < count; ++i) {
            const qint64 ago = i % 3 == 0 ? 60 : (i % 3 == 1 ? 3600 : 86400 * 3);
            const std::string seen = now.addSecs(-ago).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
            const std::string host = QStringLiteral("FROTA-%1").arg(i, 5, 10, QLatin1Char('0')).toStdString();
            const std::string user = QStringLiteral("usuario.%1").arg(i).toStdString();
            Json m = machine(host.c_str(), user.c_str(), "Microsoft Windows 11 Pro", double(i % 100), seen);
            Json apps = Json::array();
            for (int a = 0; a < 100; ++a) apps.push_back(QStringLiteral("Aplicativo %1").arg(a).toStdString());
            m["apps"] = apps;
            machines << m;
        }
    }

    static Json machine(const char* host, const char* user, const char* os, double load, const std::string& seen) {
        Json m = Json::object();
        m["hostname"] = host;
        m["username"] = user;
        m["os_name"] = os;
        m["cpu_name"] = "Intel(R) Core(TM) i5-10400 CPU @ 2.90GHz";
        m["cpu_usage"] = load;
        m["ram_total_kb"] = 16624548;
        m["ram_free_kb"] = 7340032;
        Json disk = Json::object();
        disk["letter"] = "C:";
        disk["size_bytes"] = 511101108224;
        disk["free_bytes"] = 204518367232;
        m["disks"] = Json::array({disk});
        m["last_boot"] = "2025-03-10T11:15:42.000Z";
        m["apps"] = Json::array({"7-Zip 23.01 (x64)", "Google Chrome"});
        m["last_seen"] = seen;
        return m;
    }
};
