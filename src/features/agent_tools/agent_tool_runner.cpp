/*
 * Takes one tool action through policy, user consent, execution and audit, and returns what the
 * assistant gets back. A denied action skips consent and execution; one that needs approval first
 * waits for the callback. What is let through goes to the machine info collector or the command
 * executor, whose output becomes a status and a text. These branches meet again at a single audit
 * write before the result is returned.
 */
#include "features/agent_tools/agent_tool_runner.h"

#include "platform/app_error.h"
#include "platform/clock.h"

#include <QSysInfo>

namespace {

QString toolNameOf(const AgentAction& action) {
    return action.tool.isEmpty() ? agentToolKindName(action.kind) : action.tool;
}

// The order matters: a run can be both timed out and failed, and must then read as a timeout. Exit
// code 3 gives error, while a missing code with neither flag set counts as ok.
ToolExitStatus statusOf(const CommandOutput& output) {
    if (output.timedOut) return ToolExitStatus::timeout;
    if (output.failedToRun) return ToolExitStatus::error;
    if (output.exitCode && *output.exitCode != 0) return ToolExitStatus::error;
    return ToolExitStatus::ok;
}

// Blank output is replaced by a note, so the assistant still learns how the command ended: code 0
// gives "(sem saída · código 0)", a missing code shows "?".
QString textOf(const CommandOutput& output) {
    const QString combined = output.combined();
    if (!combined.trimmed().isEmpty()) return combined;
    const QString code = output.exitCode ? QString::number(*output.exitCode) : QStringLiteral("?");
    return QStringLiteral("(sem saída · código ") + code + QLatin1Char(')');
}

}  // namespace

QCoro::Task<Json> basicMachineInfo() {
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    QString user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty()) user = qEnvironmentVariable("USER");
    Json record = Json::object();
    record["hostname"] = json::fromQString(QSysInfo::machineHostName());
    record["username"] = json::fromQString(user);
    record["os_name"] = json::fromQString(QSysInfo::prettyProductName());
    record["cpu_name"] = json::fromQString(QStringLiteral("Não disponível"));
    record["cpu_usage"] = 0.0;
    record["ram_total_kb"] = 0;
    record["ram_free_kb"] = 0;
    record["disks"] = Json::array();
    record["last_boot"] = json::fromQString(now);
    record["apps"] = Json::array();
    record["last_seen"] = json::fromQString(now);
    co_return record;
}

// The executor, audit and clock are held by reference and must outlive the runner and its pending
// runs; the judge and collector are owned.
AgentToolRunner::AgentToolRunner(const CommandExecutor& executor, PolicyJudge judge, AgentAudit& audit,
                                 MachineInfoCollector collectMachineInfo, const Clock& clock)
    : m_executor(executor),
      m_judge(std::move(judge)),
      m_audit(audit),
      m_collectMachineInfo(std::move(collectMachineInfo)),
      m_clock(clock) {}

// The parameters are taken by value because the coroutine suspends: its frame keeps them alive,
// where references could dangle.
QCoro::Task<AgentToolResult> AgentToolRunner::run(AgentAction action, AgentRunContext context,
                                                  ToolApprover approve) const {
    const PolicyDecision decision = m_judge(action);
    AgentToolResult result;
    result.id = action.id;
    result.tool = toolNameOf(action);
    bool approved = false;

    if (decision.verdict == PolicyVerdict::deny) {
        result.status = ToolExitStatus::denied;
        result.output = decision.reason;
    } else {
        approved = true;
        if (decision.verdict == PolicyVerdict::needsApproval) {
            // A failing callback passes to the caller, unaudited.
            const bool answer = co_await approve(action, decision);
            approved = answer;
        }
        if (!approved) {
            result.status = ToolExitStatus::cancelled;
            result.output = QStringLiteral("Execução recusada pelo colaborador.");
        } else if (action.kind == AgentToolKind::machineInfo) {
            // An exception from the collector becomes an error result, so the run is still
            // audited; a record left empty marks the failure.
            std::optional<Json> record;
            QString failure;
            try {
                record = co_await m_collectMachineInfo();
            } catch (const std::exception& e) {
                failure = failureText(e);
            } catch (...) {
                failure = QStringLiteral("erro desconhecido");
            }
            if (record) {
                result.status = ToolExitStatus::ok;
                result.output = QString::fromStdString(record->dump(2));
            } else {
                result.status = ToolExitStatus::error;
                result.output = QStringLiteral("Falha ao coletar dados da máquina: ") + failure;
            }
        } else if (action.kind == AgentToolKind::powershell) {
            // No output limit is passed, so the executor's default of 20000 characters applies.
            const CommandOutput output = co_await m_executor.run(action.command, action.timeout);
            result.status = statusOf(output);
            result.output = textOf(output);
            result.truncated = output.truncated;
            result.exitCode = output.exitCode;
        } else {
            // Only a policy that lets an unknown tool through gets here; nothing can run it.
            result.status = ToolExitStatus::error;
            result.output = QStringLiteral("Ferramenta não suportada: \"") + action.tool + QStringLiteral("\".");
        }
    }

    // Denied, refused and failed actions reach this point as well as successful ones. The time is
    // taken after the run, and the output is not part of the entry.
    AgentAuditEntry entry;
    entry.actionId = action.id;
    entry.tool = result.tool;
    entry.command = action.command;
    entry.reason = action.reason;
    entry.verdict = decision.verdict;
    entry.status = result.status;
    entry.approvedByUser = approved;
    entry.user = context.userEmail;
    entry.chatId = context.chatId;
    entry.hostname = QSysInfo::machineHostName();
    entry.at = m_clock.now();
    m_audit.record(entry);
    co_return result;
}
