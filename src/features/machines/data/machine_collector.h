#pragma once

#include "features/machines/data/inventory_scripts.h"
#include "features/machines/data/machine_record.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class Clock;
class CommandExecutor;

// Reads this computer's inventory by running the two inventory scripts
// through the command executor, and runs the console's local commands.
// The installed-applications list is cached: reading it is the slow step.
// A collection still running when the collector goes ends with a failure
// at its next step, touching neither the executor nor the clock again; a
// script still running then is killed, so that step comes at once.
class MachineCollector {
public:
    static constexpr std::chrono::seconds kScriptTimeLimit{20};
    static constexpr int kInventoryMaxChars = 20000;
    static constexpr int kAppsMaxChars = 200000;
    // A non-empty list younger than this is reused without running the script.
    static constexpr std::chrono::seconds kAppsCacheLifetime{600};

    // `executor` must run `scripts` (a POSIX shell for the Linux ones).
    MachineCollector(const CommandExecutor& executor, InventoryScripts scripts, const Clock& clock);
    ~MachineCollector();
    MachineCollector(const MachineCollector&) = delete;
    MachineCollector& operator=(const MachineCollector&) = delete;

    // Never fails for a script that fails or prints nothing: missing values
    // take their fallbacks ("Windows", "Não disponível", 0, now).
    QCoro::Task<MachineRecord> collect();
    // Standard output and error of one command (20 s limit), with the
    // executor's own notes on cuts and time-outs; never fails.
    QCoro::Task<QString> runCommand(QString command);

    // The name this computer reports under, and the account it runs as
    // (USERNAME, else USER, else the host name).
    static QString localHostname();
    static QString localUsername();

private:
    // Shared with the collections in flight.
    struct State {
        QStringList apps;  // the last non-empty list read
        QDateTime readAt;
        bool collectorGone = false;
    };
    struct Parts {
        const CommandExecutor& executor;
        InventoryScripts scripts;
        const Clock& clock;
        std::shared_ptr<State> state;
        QPointer<QObject> scriptsOwner;  // goes with the collector
    };
    static QCoro::Task<MachineRecord> collectWith(Parts parts);
    static QCoro::Task<QStringList> cachedApps(Parts parts);
    static QCoro::Task<QString> runScript(const Parts& parts, QString script, int maxChars);

    const CommandExecutor& m_executor;
    InventoryScripts m_scripts;
    const Clock& m_clock;
    std::shared_ptr<State> m_state;
    std::unique_ptr<QObject> m_scriptsOwner = std::make_unique<QObject>();
};
