#pragma once

#include "core/auth/session_participant.h"

#include <QCoro/QCoroTask>

// The periodic inventory report of this computer: it runs while someone is
// signed in.
class MachineRepository : public SessionParticipant {
public:
    QString participantName() const override { return QStringLiteral("machine inventory report"); }
    void sessionStarted() override { startPeriodicReporting(); }
    void sessionStopped() override { stopPeriodicReporting(); }

    // Cancels a running report timer, reports once at once, then every 300 s.
    virtual void startPeriodicReporting() = 0;
    // Cancels the report timer; harmless when none runs.
    virtual void stopPeriodicReporting() = 0;
    // Collects this computer's inventory and posts it; never fails.
    virtual QCoro::Task<void> reportLocalMachine() = 0;
};

// Reports nothing: the inventory collection is not built yet.
class NullMachineRepository final : public MachineRepository {
public:
    void startPeriodicReporting() override { m_running = true; }
    void stopPeriodicReporting() override { m_running = false; }
    QCoro::Task<void> reportLocalMachine() override { co_return; }
    bool isReporting() const { return m_running; }

private:
    bool m_running = false;
};
