#pragma once

#include <QMetaObject>

#include <functional>
#include <memory>

class QObject;
class RequestStopState;

// A caller's way to give up on its requests. Copies share one state: the
// owner (a screen, a dictation) keeps one, hands copies to the requests it
// starts and calls stop(); every request holding a copy ends at once with
// ApiError::Kind::Cancelled. Stopping is for good: a new attempt takes a new
// token.
class RequestStop {
public:
    RequestStop();

    void stop() const;
    bool isStopped() const;

    // Runs `onStop` when stop() is called, for as long as `context` lives.
    // A stop that came before is not reported: check isStopped() first.
    QMetaObject::Connection whenStopped(const QObject* context, std::function<void()> onStop) const;

private:
    std::shared_ptr<RequestStopState> m_state;
};
