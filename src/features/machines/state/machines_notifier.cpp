#include "features/machines/state/machines_notifier.h"

#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "features/machines/data/machine_collector.h"
#include "features/machines/data/machine_repository.h"
#include "platform/clock.h"

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

const QString kUnknownFailure = QStringLiteral("Falha desconhecida.");

struct ListReading {
    QList<MachineRecord> machines;
    std::optional<AppError> failure;
};

QCoro::Task<ListReading> readList(BackendMachineRepository& repository) {
    ListReading reading;
    try {
        QList<MachineRecord> machines = co_await repository.listMachines();
        reading.machines = std::move(machines);
    } catch (const AppError& e) {
        reading.failure = e;
    } catch (const std::exception& e) {
        reading.failure = AppError(failureText(e));
    } catch (...) {
        reading.failure = AppError(kUnknownFailure);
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

QString signedInEmail(const AuthState& state) { return state.user ? state.user->email : QString(); }

}  // namespace

QList<MachineRecord> mergeMachineLists(const QList<MachineRecord>& server, const std::optional<MachineRecord>& local,
                                       const QDateTime& now) {
    QList<MachineRecord> merged;
    merged.reserve(server.size() + 1);
    QHash<QString, qsizetype> place;
    place.reserve(server.size() + 1);
    const auto enter = [&](const MachineRecord& record) {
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
    for (qsizetype i = 0; i < merged.size(); ++i) order.append({merged[i].isOnline(now), i});
    std::stable_sort(order.begin(), order.end(), [&merged](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first;
        return merged[a.second].hostname < merged[b.second].hostname;
    });
    QList<MachineRecord> sorted;
    sorted.reserve(merged.size());
    for (const auto& entry : order) sorted.append(std::move(merged[entry.second]));
    return sorted;
}

MachinesNotifier::MachinesNotifier(BackendMachineRepository& repository, MachineCollector& collector,
                                   const Clock& clock, QObject* parent)
    : QObject(parent), m_repository(repository), m_collector(collector), m_clock(clock) {}

void MachinesNotifier::ensureLoaded() {
    if (m_started) return;
    detached(load(), QStringLiteral("machine list load"));
}

QCoro::Task<void> MachinesNotifier::load(bool silent) {
    QPointer<MachinesNotifier> self(this);
    BackendMachineRepository& repository = m_repository;
    MachineCollector& collector = m_collector;
    const Clock& clock = m_clock;
    const quint64 generation = ++m_generation;
    m_started = true;
    ++m_inFlight;
    if (!silent && !(m_state.isLoading() && m_state.machines.isEmpty())) {
        MachinesState loading;
        loading.loadedAt = m_state.loadedAt;
        publish(std::move(loading));
    }
    // Both start before either is awaited, so they run at the same time.
    QCoro::Task<ListReading> list = readList(repository);
    const std::optional<MachineRecord> local = co_await collectLocal(collector);
    const ListReading reading = co_await std::move(list);
    if (!self) co_return;
    --self->m_inFlight;
    // Overtaken or dropped meanwhile: this answer belongs to no one.
    if (generation != self->m_generation) co_return;

    const MachinesState& current = self->m_state;
    MachinesState next;
    next.phase = MachinesState::Phase::data;
    next.loadedAt = current.loadedAt;
    QList<MachineRecord> server = reading.machines;
    if (reading.failure) {
        next.listFailure = reading.failure->message();
        // A silent refresh keeps what shows; a first load has only this computer.
        if (silent && current.hasData()) server = current.machines;
        if (server.isEmpty() && !local) {
            next.phase = MachinesState::Phase::error;
            next.error = *reading.failure;
            next.listFailure.clear();
            self->publish(std::move(next));
            co_return;
        }
    } else {
        next.loadedAt = clock.now();
    }
    next.machines = mergeMachineLists(server, local, clock.now());
    self->publish(std::move(next));
}

void MachinesNotifier::reset() {
    ++m_generation;
    m_started = false;
    publish(MachinesState{});
}

void MachinesNotifier::followSession(AuthController& auth) {
    connect(&auth, &AuthController::stateChanged, this,
            [this, email = signedInEmail(auth.state())](const AuthState& state) mutable {
                const QString now = signedInEmail(state);
                if (now == email) return;
                email = now;
                reset();
            });
}

void MachinesNotifier::publish(MachinesState state) {
    m_state = std::move(state);
    Q_EMIT changed(m_state);
}
