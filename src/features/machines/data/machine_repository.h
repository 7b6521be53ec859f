#pragma once

#include "core/async/late_answer_guard.h"
#include "core/auth/session_participant.h"
#include "features/machines/data/machine_record.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>

class ApiClient;
class MachineCollector;
class QTimer;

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
    // The report before the program ends: a report still collecting is
    // awaited instead, as fresh as a new one would be. Never fails.
    virtual QCoro::Task<void> reportBeforeExit() { return reportLocalMachine(); }
};

// Reports nothing; for tests of what only starts and stops the reporting.
class NullMachineRepository final : public MachineRepository {
public:
    void startPeriodicReporting() override { m_running = true; }
    void stopPeriodicReporting() override { m_running = false; }
    QCoro::Task<void> reportLocalMachine() override { co_return; }
    bool isReporting() const { return m_running; }

private:
    bool m_running = false;
};

struct MachineReportSettings {
    std::chrono::milliseconds interval{std::chrono::minutes(5)};

    // MACHINE_REPORT_INTERVAL_MS of the configuration shortens the interval
    // for local runs; five minutes otherwise.
    static MachineReportSettings fromEnvironment();
};

// The machine endpoints of the group's back end: the report of this
// computer ("/api/machines/report"), the list of every machine and the
// command sent to another machine.
class BackendMachineRepository final : public MachineRepository {
public:
    using Settings = MachineReportSettings;

    BackendMachineRepository(ApiClient& api, MachineCollector& collector, Settings settings = {});
    ~BackendMachineRepository() override;
    BackendMachineRepository(const BackendMachineRepository&) = delete;
    BackendMachineRepository& operator=(const BackendMachineRepository&) = delete;

    void startPeriodicReporting() override;
    // A report still collecting is dropped: it is not posted once the
    // session it belonged to has ended.
    void stopPeriodicReporting() override;
    // Skipped while another report runs. Failures are logged, never thrown.
    QCoro::Task<void> reportLocalMachine() override;
    // Waits for the report that runs, or makes one.
    QCoro::Task<void> reportBeforeExit() override;

    // The back end's list in its order, without the machines that cannot be
    // read. Throws on a failed request or a reply that is not an object with
    // a "machines" list.
    QCoro::Task<QList<MachineRecord>> listMachines();
    // Has the back end run `command` on `hostname`; its "output", or "" when
    // it sent none. Throws the client's error on a failed request, and a
    // failure of its own on a reply that is not an object.
    QCoro::Task<QString> sendRemoteCommand(QString hostname, QString command);

    bool isReporting() const { return m_timer != nullptr; }
    bool reportInProgress() const;

private:
    struct ReportState;
    // `ticket` stops holding when reporting stops or the repository goes.
    static QCoro::Task<void> report(ApiClient& api, MachineCollector& collector, std::shared_ptr<ReportState> state,
                                    AnswerTicket ticket);
    static QCoro::Task<void> reportEnd(std::shared_ptr<ReportState> state);

    ApiClient& m_api;
    MachineCollector& m_collector;
    Settings m_settings;
    std::unique_ptr<QTimer> m_timer;  // absent while reporting is stopped
    std::shared_ptr<ReportState> m_state;
    LateAnswerGuard m_reports;  // dropped when reporting stops
};
