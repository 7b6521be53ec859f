/*
 * Loads the machine list from the server and this computer at once, and turns both into one sorted
 * state. The two reads never throw: a failed list read travels as data in the reading, and a
 * failed local collection as an empty record. The last callback given to the loadable list then
 * decides whether a failure replaces the list or only accompanies it.
 */
#include "features/machines/state/machines_notifier.h"

#include "features/machines/data/machine_collector.h"
#include "features/machines/data/machine_repository.h"
#include "platform/clock.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace {

const QString kUnknownFailure = QStringLiteral("Falha desconhecida.");

QCoro::Task<MachinesReading> readList(BackendMachineRepository& repository) {
    MachinesReading reading;
    try {
        QList<MachineRecord> machines = co_await repository.listMachines();
        reading.server = std::move(machines);
    } catch (const AppError& e) {
        reading.listFailure = e;
    } catch (const std::exception& e) {
        reading.listFailure = AppError(failureText(e));
    } catch (...) {
        reading.listFailure = AppError(kUnknownFailure);
    }
    co_return reading;
}

QCoro::Task<std::optional<MachineRecord>> collectLocal(MachineCollector& collector) {
    std::optional<MachineRecord> local;
    try {
        MachineRecord record = co_await collector.collect();
        local = std::move(record);
    } catch (...) {
        // No local record this time; the server's copy of it, if any, stands.
    }
    co_return local;
}

QCoro::Task<MachinesReading> readBoth(BackendMachineRepository& repository, MachineCollector& collector) {
    // Both start before either is awaited, so they run at the same time.
    QCoro::Task<MachinesReading> list = readList(repository);
    // Since collectLocal swallows every exception, this await cannot leave the list task abandoned
    // midway.
    const std::optional<MachineRecord> local = co_await collectLocal(collector);
    MachinesReading reading = co_await std::move(list);
    reading.local = local;
    co_return reading;
}

}  // namespace

QList<MachineRecord> mergeMachineLists(const QList<MachineRecord>& server, const std::optional<MachineRecord>& local,
                                       const QDateTime& now) {
    QList<MachineRecord> merged;
    merged.reserve(server.size() + 1);
    QHash<QString, qsizetype> place;
    place.reserve(server.size() + 1);
    const auto enter = [&](const MachineRecord& record) {
        // With server records "PC-1" and "nas" and a local "pc-1", the local one finds key "pc-1"
        // at index 0 and overwrites it, so two records remain.
        const QString key = record.hostname.toLower();
        const auto found = place.constFind(key);
        if (found != place.cend()) {
            merged[*found] = record;
        } else {
            place.insert(key, merged.size());
            merged.append(record);
        }
    };
    for (const MachineRecord& record : server) enter(record);
    if (local) enter(*local);
    // The state is read once per record, not once per comparison.
    QList<std::pair<bool, qsizetype>> order;
    order.reserve(merged.size());
    // Pairs of online state and index are sorted instead of the records, which must stay put until
    // the sort ends because the comparator looks host names up by index.
    for (qsizetype i = 0; i < merged.size(); ++i) order.append({merged[i].isOnline(now), i});
    std::stable_sort(order.begin(), order.end(), [&merged](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first;
        return merged[a.second].hostname < merged[b.second].hostname;
    });
    QList<MachineRecord> sorted;
    sorted.reserve(merged.size());
    // Each index occurs once in the order, so no record is moved from twice.
    for (const auto& entry : order) sorted.append(std::move(merged[entry.second]));
    return sorted;
}

// The callbacks hold the repository, collector and clock by reference, so all three must outlive
// the notifier.
MachinesNotifier::MachinesNotifier(BackendMachineRepository& repository, MachineCollector& collector,
                                   const Clock& clock, QObject* parent)
    : QObject(parent),
      m_list(
          *this, [&repository, &collector] { return readBoth(repository, collector); },
          {QString(), QStringLiteral("machine list load")}, [this] { Q_EMIT changed(m_list.state()); },
          [&clock](MachinesState& next, MachinesReading reading) -> std::optional<AppError> {
              QList<MachineRecord> server = std::move(reading.server);
              next.listFailure.clear();
              if (reading.listFailure) {
                  // A silent refresh keeps what shows; a first load has only this computer.
                  server = next.machines;
                  // Fails the load only when there is nothing to show; with three kept machines,
                  // or just a local record, the load succeeds and carries the message instead.
                  if (server.isEmpty() && !reading.local) return reading.listFailure;
                  next.listFailure = reading.listFailure->message();
              } else {
                  // Left alone on failure, so a kept list keeps the time it was really read.
                  next.loadedAt = clock.now();
              }
              // A kept list is merged again too, so its online order follows the current time.
              next.machines = mergeMachineLists(server, reading.local, clock.now());
              return std::nullopt;
          }) {}
