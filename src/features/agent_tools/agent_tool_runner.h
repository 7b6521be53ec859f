#pragma once

#include "core/json.h"
#include "features/agent_tools/agent_audit.h"
#include "features/agent_tools/agent_reply.h"
#include "features/agent_tools/agent_reply.h"
#include "features/agent_tools/command_executor.h"
#include "features/agent_tools/command_policy.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class Clock;

// Who asked for a tool run, and in which conversation.
struct AgentRunContext {
    QString userEmail;
    QString chatId;
};

// Answers, asynchronously, whether the user lets the action run.
using ToolApprover = std::function<QCoro::Task<bool>(const AgentAction&, const PolicyDecision&)>;
// The command policy's verdict on an action.
using PolicyJudge = std::function<PolicyDecision(const AgentAction&)>;
// This computer's inventory record as JSON; throws when it cannot be read.
using MachineInfoCollector = std::function<QCoro::Task<Json>()>;

// A record of what is readily known about this computer, until the full
// inventory collection is wired in.
QCoro::Task<Json> basicMachineInfo();

// Judges, asks, runs and audits one tool run of an assistant.
class AgentToolRunner {
public:
    AgentToolRunner(const CommandExecutor& executor, PolicyJudge judge, AgentAudit& audit,
                    MachineInfoCollector collectMachineInfo, const Clock& clock);

    // Fails only when `approve` fails; then nothing is audited.
    QCoro::Task<AgentToolResult> run(AgentAction action, AgentRunContext context, ToolApprover approve) const;

private:
    const CommandExecutor& m_executor;
    PolicyJudge m_judge;
    AgentAudit& m_audit;
    MachineInfoCollector m_collectMachineInfo;
    const Clock& m_clock;
};
