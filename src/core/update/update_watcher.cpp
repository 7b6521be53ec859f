/*
 * Decides when a background update may be looked for and offered. Results come from the start-up
 * check or from checarAgora(), and both pass through oferecer(), which hands them to the
 * controller only while free() allows it. The controller's state changes feed the failure count,
 * from which free() works out the wait after failed downloads.
 */
#include "core/update/update_watcher.h"

#include "core/async/detached.h"
#include "core/update/update_controller.h"
#include "core/update/update_service.h"
#include "core/update/update_status_provider.h"


#include <algorithm>

UpdateWatcher::UpdateWatcher(UpdateService& service, UpdateController& controller, UpdateStatusProvider& startup,
                             UpdateWatcherSettings settings, QObject* parent)
    : QObject(parent), m_service(service), m_controller(controller), m_settings(settings),
      m_phase(controller.state().phase) {
    connect(&controller, &UpdateController::stateChanged, this, &UpdateWatcher::onControllerState);
    // Connected before value() can start the check, so that its answer is not missed.
    connect(&startup, &UpdateStatusProvider::ready, this, &UpdateWatcher::oferecer);
    // Reading the start-up result starts its check, if nobody has yet.
    m_sinceCheck.start();
    if (const auto& status = startup.value()) oferecer(*status);

    m_timer.setInterval(m_settings.period);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { detached(checarAgora(), QStringLiteral("update check")); });
    m_timer.start();
}

UpdateWatcher::~UpdateWatcher() {
    m_ativo = false;
    m_timer.stop();
}

void UpdateWatcher::onControllerState(const UpdateUiState& state) {
    const UpdatePhase before = m_phase;
    m_phase = state.phase;
    if (state.phase == UpdatePhase::ready) m_failures = 0;
    // Only the step into error counts, so repeated error states of one failed download add a
    // single failure.
    if (state.phase == UpdatePhase::error && before != UpdatePhase::error) {
        ++m_failures;
        m_sinceFailure.start();
    }
}

bool UpdateWatcher::free() const {
    if (!m_controller.isIdle()) return false;
    if (m_controller.state().phase != UpdatePhase::error || m_failures == 0) return true;
    // Whole installers are not fetched again and again over a failing line.
    std::chrono::milliseconds wait = m_settings.retryDelay;
    // The first failure waits retryDelay and each further one doubles it: with the defaults 5, 10,
    // 20, 40 and 80 minutes, then 160 cut down to 120.
    for (int i = 1; i < m_failures && wait < m_settings.maxRetryDelay; ++i) wait *= 2;
    wait = std::min(wait, m_settings.maxRetryDelay);
    return !m_sinceFailure.isValid() || m_sinceFailure.elapsed() >= wait.count();
}

QCoro::Task<void> UpdateWatcher::checarAgora() {
    if (!m_ativo || !free()) co_return;
    if (m_sinceCheck.isValid() && m_sinceCheck.elapsed() < m_settings.minInterval.count()) co_return;
    // Restarted before the await, so that calls made while the check runs count as too recent.
    m_sinceCheck.start();
    const AnswerTicket ticket = m_guard.ticket();
    UpdateStatus status;
    bool failed = false;
    try {
        status = co_await m_service.check();
    } catch (...) {
        failed = true;
    }
    // The two locals are tested before m_ativo, a member that must not be read once the watcher is
    // gone.
    if (failed || !ticket || !m_ativo) co_return;
    oferecer(status);
}

void UpdateWatcher::oferecer(const UpdateStatus& status) {
    if (!status.available || !free()) return;
    // Right after the current step, as long as nothing started meanwhile.
    QTimer::singleShot(0, this, [this, status] {
        if (!m_ativo || !free()) return;
        detached(m_controller.offer(status), QStringLiteral("update offer"));
    });
}
