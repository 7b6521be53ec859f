#pragma once

#include "core/async/late_answer_guard.h"
#include "core/update/update_status.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

class UpdateController;
class UpdateService;
class UpdateStatusProvider;

struct UpdateWatcherSettings {
    std::chrono::milliseconds period{900'000};
    // Checks closer than this to the previous one are dropped; the start-up
    // check counts as one.
    std::chrono::milliseconds minInterval{std::chrono::minutes(5)};
    // After a failed background download, how long before it is fetched
    // again; doubled with every failure in a row, up to maxRetryDelay.
    std::chrono::milliseconds retryDelay{std::chrono::minutes(5)};
    std::chrono::milliseconds maxRetryDelay{std::chrono::hours(2)};
};

// Keeps looking for a newer version: the start-up result first, then a check
// every `period` and on each return to the foreground. Only ever leads to the
// background road (the banner); the forced road belongs to the start-up result.
class UpdateWatcher : public QObject {
    Q_OBJECT
public:
    // Starts watching at once: reads the start-up status and starts the timer.
    UpdateWatcher(UpdateService& service, UpdateController& controller, UpdateStatusProvider& startup,
                  UpdateWatcherSettings settings = {}, QObject* parent = nullptr);
    ~UpdateWatcher() override;

    // A new check, unless a background update is already under way, the last
    // check is too recent, or a failed download is still waiting for its
    // retry. The start-up result is left as it is. Never fails.
    QCoro::Task<void> checarAgora();

    std::chrono::milliseconds period() const { return m_timer.intervalAsDuration(); }
    const UpdateWatcherSettings& settings() const { return m_settings; }

private:
    void oferecer(const UpdateStatus& status);
    // Idle, and no failed download waiting for its retry.
    bool free() const;
    void onControllerState(const UpdateUiState& state);

    UpdateService& m_service;
    UpdateController& m_controller;
    UpdateWatcherSettings m_settings;
    QTimer m_timer;
    bool m_ativo = true;
    QElapsedTimer m_sinceCheck;
    UpdatePhase m_phase;
    int m_failures = 0;  // in a row
    QElapsedTimer m_sinceFailure;
    LateAnswerGuard m_guard;  // last: goes first
};
