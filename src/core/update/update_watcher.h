#pragma once

#include "core/update/update_status.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>

class UpdateController;
class UpdateService;
class UpdateStatusProvider;

// Keeps looking for a newer version: the start-up result first, then a check
// every `period` and on each return to the foreground. Only ever leads to the
// background road (the banner); the forced road belongs to the start-up result.
class UpdateWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPeriod{900'000};

    // Starts watching at once: reads the start-up status and starts the timer.
    UpdateWatcher(UpdateService& service, UpdateController& controller, UpdateStatusProvider& startup,
                  std::chrono::milliseconds period = kPeriod, QObject* parent = nullptr);
    ~UpdateWatcher() override;

    // A new check, unless a background update is already under way. The
    // start-up result is left as it is. Never fails.
    QCoro::Task<void> checarAgora();

    std::chrono::milliseconds period() const { return m_timer.intervalAsDuration(); }

private:
    void oferecer(const UpdateStatus& status);

    UpdateService& m_service;
    UpdateController& m_controller;
    QTimer m_timer;
    bool m_ativo = true;
};
