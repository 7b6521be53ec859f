#include "core/update/update_watcher.h"

#include "core/update/update_controller.h"
#include "core/update/update_service.h"
#include "core/update/update_status_provider.h"

#include <QPointer>

UpdateWatcher::UpdateWatcher(UpdateService& service, UpdateController& controller, UpdateStatusProvider& startup,
                             std::chrono::milliseconds period, QObject* parent)
    : QObject(parent), m_service(service), m_controller(controller) {
    connect(&startup, &UpdateStatusProvider::ready, this, &UpdateWatcher::oferecer);
    if (const auto& status = startup.value()) oferecer(*status);

    m_timer.setInterval(period);
    connect(&m_timer, &QTimer::timeout, this, [this] { checarAgora(); });
    m_timer.start();
}

UpdateWatcher::~UpdateWatcher() {
    m_ativo = false;
    m_timer.stop();
}

QCoro::Task<void> UpdateWatcher::checarAgora() {
    if (!m_ativo || !m_controller.isIdle()) co_return;
    QPointer<UpdateWatcher> self(this);
    UpdateStatus status;
    bool failed = false;
    try {
        status = co_await m_service.check();
    } catch (...) {
        failed = true;
    }
    if (failed || !self || !m_ativo) co_return;
    oferecer(status);
}

void UpdateWatcher::oferecer(const UpdateStatus& status) {
    if (!status.available || !m_controller.isIdle()) return;
    // Right after the current step, as long as nothing started meanwhile.
    QTimer::singleShot(0, this, [this, status] {
        if (!m_ativo || !m_controller.isIdle()) return;
        m_controller.offer(status);
    });
}
