/*
 * Runs the version check at most once per provider, on the first read of value(), then stores the
 * answer and emits it to listeners.
 */
#include "core/update/update_status_provider.h"

#include "core/async/detached.h"
#include "core/update/update_service.h"

UpdateStatusProvider::UpdateStatusProvider(UpdateService& service, QObject* parent)
    : QObject(parent), m_service(service) {}

const std::optional<UpdateStatus>& UpdateStatusProvider::value() {
    if (m_started) return m_value;
    // Set first, so that reads during the check start no second one.
    m_started = true;
    // Everything comes in as a parameter, which the coroutine frame keeps; captures would die with
    // the lambda object.
    auto run = [](UpdateStatusProvider* self, AnswerTicket ticket, UpdateService& service) -> QCoro::Task<void> {
        UpdateStatus status;
        try {
            status = co_await service.check();
        } catch (...) {
            // check() never fails; nothing to report if it ever did
        }
        if (!ticket) co_return;
        self->m_value = status;
        Q_EMIT self->ready(status);
    };
    detached(run(this, m_guard.ticket(), m_service), QStringLiteral("update status"));
    return m_value;
}
