/*
 * Runs one exit report for however many callers ask, and bounds each caller's wait separately.
 * Callers and the report share one Run: a caller parks a timer in it, and the report's end fires
 * the timers still alive.
 */
#include "features/machines/state/last_machine_report.h"

#include "core/async/detached.h"
#include "features/machines/data/machine_repository.h"

#include <QCoroSignal>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <utility>

// Shared with the report, which may outlive the object that started it.
struct LastMachineReport::Run {
    bool started = false;
    bool ended = false;
    QList<QPointer<QTimer>> waiting;
};

LastMachineReport::LastMachineReport(MachineRepository& machines)
    : m_machines(machines), m_run(std::make_shared<Run>()) {}

LastMachineReport::~LastMachineReport() = default;

bool LastMachineReport::started() const { return m_run->started; }

QCoro::Task<bool> LastMachineReport::send(std::chrono::milliseconds deadline) {
    // This copy keeps the Run alive if the object is destroyed during the wait.
    std::shared_ptr<Run> run = m_run;
    if (run->ended) co_return true;
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(deadline);
    // Held weakly, since a caller past its deadline destroys the timer with its coroutine frame.
    run->waiting.append(&wake);
    if (!run->started) {
        run->started = true;
        detached(runReport(m_machines, run), QStringLiteral("last machine report"));
    }
    if (!run->ended) co_await qCoro(&wake, &QTimer::timeout);
    co_return run->ended;
}

QCoro::Task<void> LastMachineReport::runReport(MachineRepository& machines, std::shared_ptr<Run> run) {
    try {
        co_await machines.reportBeforeExit();
    } catch (...) {
        // Reports never fail; should one, the program still ends on time.
    }
    // Set before the timers fire, so woken callers return true.
    run->ended = true;
    for (const QPointer<QTimer>& timer : std::exchange(run->waiting, {}))
        if (timer) timer->start(0);
}
