#pragma once

#include "core/async/loadable_list.h"
#include "features/machines/data/machine_record.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class AuthController;
class BackendMachineRepository;
class Clock;
class MachineCollector;

// The machine list as last loaded: loading, the list, or the failure.
struct MachinesState : LoadPhase {
    QList<MachineRecord> machines;  // only in the data phase
    // In the data phase: why the server's list could not be read this time,
    // so what shows is the kept list or this computer alone; empty otherwise.
    QString listFailure;
    // When a load last read the server's list; invalid before the first.
    QDateTime loadedAt;
};

// What one load read: the server's list (or why not) and this computer's record.
struct MachinesReading {
    QList<MachineRecord> server;
    std::optional<AppError> listFailure;
    std::optional<MachineRecord> local;
};

// The server's machines merged with this computer's fresh record: one record
// per lower-case host name (a later server record takes the earlier one's
// place; the local record replaces this computer's in place, or comes last),
// then online machines first, each group by host name in code-unit order.
QList<MachineRecord> mergeMachineLists(const QList<MachineRecord>& server, const std::optional<MachineRecord>& local,
                                       const QDateTime& now);

// The machines screen's list. It belongs to the signed-in person: a change
// of person drops it, and any load on its way, and the next read loads again.
class MachinesNotifier final : public QObject {
    Q_OBJECT
public:
    MachinesNotifier(BackendMachineRepository& repository, MachineCollector& collector, const Clock& clock,
                     QObject* parent = nullptr);

    const MachinesState& state() const { return m_list.state(); }

    // Runs the list request and the local collection at once and publishes
    // the merge. Not silent: shows loading first. Silent: what shows stays
    // until the end, and a failed list keeps it. Never throws; a load
    // overtaken by a later one or by a change of person publishes nothing.
    QCoro::Task<void> load(bool silent = false) { return m_list.load(silent); }
    // Starts a load when nothing was loaded or is loading for this person.
    void ensureLoaded() { m_list.ensureLoaded(); }
    // From now on: a change of the signed-in person drops the list.
    void followSession(AuthController& auth) { m_list.followSession(auth); }
    bool loadInFlight() const { return m_list.loadsInFlight() > 0; }

Q_SIGNALS:
    void changed(const MachinesState& state);

private:
    LoadableList<MachinesState, &MachinesState::machines, MachinesReading> m_list;
};
