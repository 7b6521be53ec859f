#pragma once

#include "core/async/late_answer_guard.h"
#include "core/update/update_status.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

class UpdateService;

// The background update: downloads an available version, then waits for the
// user to restart into it. One download and one installer start at a time.
class UpdateController : public QObject {
    Q_OBJECT
public:
    explicit UpdateController(UpdateService& service, QObject* parent = nullptr);

    const UpdateUiState& state() const { return m_state; }
    // Phase idle or error: free to check and offer.
    bool isIdle() const;

    // Downloads `status`'s installer when it is available and nothing else runs.
    QCoro::Task<void> offer(UpdateStatus status);
    // "Reiniciar para atualizar": starts the downloaded installer (or downloads
    // and starts it), which ends the process.
    QCoro::Task<void> installNow();
    // "Depois".
    void dismiss();

    const std::optional<QString>& installerPath() const { return m_installerPath; }

Q_SIGNALS:
    void stateChanged(const UpdateUiState& state);

private:
    void publish(UpdateUiState state);

    UpdateService& m_service;
    UpdateUiState m_state;
    std::optional<QString> m_installerPath;  // the last verified background download
    LateAnswerGuard m_guard;  // last: goes first
};
