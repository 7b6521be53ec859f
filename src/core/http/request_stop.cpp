/*
 * Passes a stop from any copy of a token to its listeners through one shared flag and Qt signal.
 */
#include "core/http/request_stop.h"

#include <QObject>

class RequestStopState : public QObject {
    Q_OBJECT
public:
    bool isStopped = false;

Q_SIGNALS:
    void stopped();
};

RequestStop::RequestStop() : m_state(std::make_shared<RequestStopState>()) {}

void RequestStop::stop() const {
    if (m_state->isStopped) return;
    // Set before the signal, so listeners see isStopped() true and a nested stop() returns at
    // once.
    m_state->isStopped = true;
    Q_EMIT m_state->stopped();
}

bool RequestStop::isStopped() const { return m_state->isStopped; }

QMetaObject::Connection RequestStop::whenStopped(const QObject* context, std::function<void()> onStop) const {
    return QObject::connect(m_state.get(), &RequestStopState::stopped, context, std::move(onStop));
}

#include "request_stop.moc"
