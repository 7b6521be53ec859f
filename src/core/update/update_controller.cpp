/*
 * Runs one background update as a state machine whose every change passes through publish(), which
 * stores the state and signals it. offer() moves from idle or error to downloading and then to
 * ready or error; installNow() moves to installing and falls back to error when the start fails.
 * Both work on copies of the state and consult a guard ticket after waiting, before they touch
 * members again.
 */
#include "core/update/update_controller.h"

#include "platform/logging.h"
#include "core/update/update_service.h"

#include <exception>

UpdateController::UpdateController(UpdateService& service, QObject* parent)
    : QObject(parent), m_service(service) {}

bool UpdateController::isIdle() const {
    return m_state.phase == UpdatePhase::idle || m_state.phase == UpdatePhase::error;
}

void UpdateController::publish(UpdateUiState state) {
    if (state == m_state) return;
    m_state = std::move(state);
    Q_EMIT stateChanged(m_state);
}

QCoro::Task<void> UpdateController::offer(UpdateStatus status) {
    // A ready installer also counts as busy here, so a later offer cannot replace it.
    if (!isIdle() || !status.available || status.downloadUrl.isEmpty()) co_return;

    UpdateUiState next = m_state;
    next.phase = UpdatePhase::downloading;
    next.status = status;
    next.progress = 0;
    // A new offer becomes visible again even if the user dismissed an earlier one.
    next.dismissed = false;
    publish(next);

    const AnswerTicket ticket = m_guard.ticket();
    auto onProgress = [this, ticket](double value) {
        if (!ticket) return;
        UpdateUiState s = m_state;
        s.progress = value;
        publish(s);
    };
    QString path;
    bool failed = false;
    try {
        path = co_await m_service.download(status.downloadUrl, status.sha256, onProgress);
    } catch (const std::exception& e) {
        qCInfo(lcApp) << "update: background download failed:" << e.what();
        failed = true;
    } catch (...) {
        failed = true;
    }
    if (!ticket) co_return;
    // Copied afresh rather than reusing `next`: a dismiss() during the download has set
    // `dismissed`, and publishing the old copy would undo it.
    UpdateUiState done = m_state;
    if (failed) {
        done.phase = UpdatePhase::error;
    } else {
        m_installerPath = path;
        done.phase = UpdatePhase::ready;
        done.progress = 1;
    }
    publish(done);
}

QCoro::Task<void> UpdateController::installNow() {
    if (m_state.phase == UpdatePhase::installing) co_return;
    UpdateUiState next = m_state;
    next.phase = UpdatePhase::installing;
    publish(next);

    const AnswerTicket ticket = m_guard.ticket();
    bool failed = false;
    try {
        if (m_installerPath) {
            co_await m_service.runInstaller(*m_installerPath);
        } else if (!m_state.status.downloadUrl.isEmpty()) {
            const UpdateStatus status = m_state.status;
            co_await m_service.downloadAndInstall(status.downloadUrl, status.sha256);
        }
    } catch (const std::exception& e) {
        qCInfo(lcApp) << "update: install failed:" << e.what();
        failed = true;
    } catch (...) {
        failed = true;
    }
    // After a successful start the phase stays at installing, because runInstaller() ends the
    // process.
    if (!failed || !ticket) co_return;
    UpdateUiState s = m_state;
    s.phase = UpdatePhase::error;
    publish(s);
}

void UpdateController::dismiss() {
    UpdateUiState next = m_state;
    next.dismissed = true;
    publish(next);
}
