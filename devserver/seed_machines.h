#pragma once

#include "core/json.h"

#include <QList>
#include <QPair>
#include <QString>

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

    // Two machines that reported long ago, so a fresh stand-in lists something.
    static DevMachinesSeed standard() {
        DevMachinesSeed seed;
        const auto machine = [](const char* host, const char* user, const char* os, double load, const char* seen) {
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
        };
        seed.machines << machine("DORNELL-FIN-014", "beatriz.fonseca", "Microsoft Windows 11 Pro", 12.0,
                                 "2025-03-11T12:30:01.250Z")
                      << machine("DORNELL-RH-003", "juliana.ribeiro", "Microsoft Windows 10 Pro", 3.5,
                                 "2025-03-01T08:00:00.000Z");
        return seed;
    }
};
