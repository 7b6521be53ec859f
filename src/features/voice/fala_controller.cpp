/*
 * Keeps the id of the message being read and emits stateChanged only on a real change, so a
 * repeated parar() stays silent.
 */
#include "features/voice/fala_controller.h"

FalaController::FalaController(QObject* parent) : QObject(parent) {}

void FalaController::setState(std::optional<QString> messageId) {
    if (messageId == m_state) return;
    m_state = std::move(messageId);
    Q_EMIT stateChanged(m_state);
}

void FalaController::parar() { setState(std::nullopt); }

void FalaController::alternar(const QString& messageId) {
    if (m_state == messageId) setState(std::nullopt);
    else setState(messageId);
}
