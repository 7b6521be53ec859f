/*
 * Collects this computer's inventory in coroutines that may outlive the collector. A collection
 * gets its own bundle of parts and runs in static functions, so it never reaches back through the
 * object. The hardware script runs first, then the applications come from the cache or a second
 * script, and both end in one record. The shared state holds that cache and a flag raised on
 * destruction, which is checked after each script, before the executor or the clock is used again.
 */
#include "features/machines/data/machine_collector.h"

#include "features/agent_tools/command_executor.h"
#include "features/machines/data/inventory_parser.h"
#include "platform/app_error.h"
#include "platform/clock.h"

#include <QSysInfo>

MachineCollector::MachineCollector(const CommandExecutor& executor, InventoryScripts scripts, const Clock& clock)
    : m_executor(executor),
      m_scripts(std::move(scripts)),
      m_clock(clock),
      m_state(std::make_shared<State>()) {}

// This runs before the members are destroyed, so the flag is already up when m_scriptsOwner goes
// and a waiting collection resumes.
MachineCollector::~MachineCollector() { m_state->collectorGone = true; }

namespace {
void stopIfGone(bool gone) {
    if (gone) throw AppError(QStringLiteral("A coleta foi interrompida."));
}
}  // namespace

QString MachineCollector::localHostname() { return QSysInfo::machineHostName(); }

QString MachineCollector::localUsername() {
    QString user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty()) user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = localHostname();
    return user;
}

QCoro::Task<MachineRecord> MachineCollector::collect() {
    // The scripts are copied and the state is shared, but the executor and the clock are plain
    // references: only the flag tells whether they may still be used.
    return collectWith(Parts{m_executor, m_scripts, m_clock, m_state, m_scriptsOwner.get()});
}

QCoro::Task<QString> MachineCollector::runCommand(QString command) {
    const CommandOutput output = co_await m_executor.run(command, kScriptTimeLimit);
    co_return output.combined();
}

// The reference to `parts` holds because the caller keeps them in its own frame while it awaits
// this.
QCoro::Task<QString> MachineCollector::runScript(const Parts& parts, QString script, int maxChars) {
    // Only the standard output counts; the executor already marked a cut in it.
    const CommandOutput output =
        co_await parts.executor.runOwnedBy(parts.scriptsOwner.data(), script, kScriptTimeLimit, maxChars);
    co_return output.stdOut;
}

QCoro::Task<MachineRecord> MachineCollector::collectWith(Parts parts) {
    const QString hostname = localHostname();
    const QString username = localUsername();
    const QString output = co_await runScript(parts, parts.scripts.inventory, kInventoryMaxChars);
    stopIfGone(parts.state->collectorGone);
    const InventoryReading reading = parseInventoryOutput(output, parts.clock.now());
    const QStringList apps = co_await cachedApps(parts);
    stopIfGone(parts.state->collectorGone);
    // The clock is read again, so lastSeen is the end of the collection, not the moment the first
    // script finished.
    co_return buildMachineRecord(hostname, username, reading, apps, parts.clock.now());
}

QCoro::Task<QStringList> MachineCollector::cachedApps(Parts parts) {
    const QDateTime asked = parts.clock.now();
    State& cache = *parts.state;
    // A list asked for at 12:00:00 is reused at 12:09:59 (599 s) and read again at 12:10:00 (600
    // s).
    if (cache.readAt.isValid() && !cache.apps.isEmpty() &&
        cache.readAt.msecsTo(asked) < std::chrono::milliseconds(kAppsCacheLifetime).count()) {
        // A copy: co_return of a member moves it out of the cache.
        QStringList kept = cache.apps;
        co_return kept;
    }
    const QString output = co_await runScript(parts, parts.scripts.installedApps, kAppsMaxChars);
    stopIfGone(cache.collectorGone);
    const QStringList apps = parseInstalledApps(output);
    // An empty read keeps the last list, however old.
    if (!apps.isEmpty()) {
        cache.apps = apps;
        // Age counts from the request, so the script's own running time is included. After an
        // empty read the old stamp stays, and the next collection past the lifetime tries again.
        cache.readAt = asked;
    }
    QStringList kept = cache.apps;
    co_return kept;
}
