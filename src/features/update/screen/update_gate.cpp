/*
 * Holds the application in a stacked layout and swaps it once for the forced-update screen,
 * whether the check's answer is already there or comes later through ready().
 */
#include "features/update/screen/update_gate.h"

#include "core/update/update_status_provider.h"
#include "features/update/screen/forced_update_screen.h"

#include <QStackedLayout>

UpdateGate::UpdateGate(UpdateStatusProvider& startup, UpdateService& service, QWidget* child, QWidget* parent)
    : QWidget(parent), m_service(service), m_stack(new QStackedLayout(this)), m_child(child) {
    setObjectName(QStringLiteral("updateGate"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    if (child) m_stack->addWidget(child);
    connect(&startup, &UpdateStatusProvider::ready, this, &UpdateGate::apply);
    if (const auto& status = startup.value()) apply(*status);
}

void UpdateGate::apply(const UpdateStatus& status) {
    // Later answers are ignored once the screen exists, so the update is not started twice.
    if (!status.forced || m_forced) return;
    m_forced = new ForcedUpdateScreen(m_service, status, this);
    m_stack->addWidget(m_forced);
    m_stack->setCurrentWidget(m_forced);
    if (m_child) {
        // The new screen is already current, so no empty page shows; the child is deleted from the
        // event loop.
        m_stack->removeWidget(m_child);
        m_child->hide();
        m_child->deleteLater();
    }
    Q_EMIT forcedShown();
}
