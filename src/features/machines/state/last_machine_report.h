#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

class MachineRepository;

// The one report before the program ends, whichever way it ends: the first
// call starts it (joining a periodic report still collecting), every call
// waits for it at most its deadline, and once it has ended later calls
// return at once. The report runs on past a deadline; nothing waits for it
// then.
class LastMachineReport {
public:
    explicit LastMachineReport(MachineRepository& machines);
    ~LastMachineReport();
    LastMachineReport(const LastMachineReport&) = delete;
    LastMachineReport& operator=(const LastMachineReport&) = delete;

    // True when the report has ended by the deadline.
    QCoro::Task<bool> send(std::chrono::milliseconds deadline);
    bool started() const;

private:
    struct Run;
    static QCoro::Task<void> runReport(MachineRepository& machines, std::shared_ptr<Run> run);

    MachineRepository& m_machines;
    std::shared_ptr<Run> m_run;
};
