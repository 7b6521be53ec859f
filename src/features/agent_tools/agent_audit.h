#pragma once

#include "core/json.h"
#include "features/agent_tools/agent_reply.h"
#include "features/agent_tools/command_policy.h"

#include <QDateTime>
#include <QString>

class ApiClient;

// The back end's record of one tool run.
struct AgentAuditEntry {
    QString actionId;
    QString tool;
    QString command;
    QString reason;
    PolicyVerdict verdict = PolicyVerdict::deny;
    ToolExitStatus status = ToolExitStatus::denied;
    // True when the run went ahead, at once or by the user's approval.
    bool approvedByUser = false;
    QString user;
    QString chatId;
    QString hostname;
    QDateTime at;  // local time

    // Keys in the order the back end's log shows them.
    Json toJson() const;
};

// Local time as ISO-8601 without a zone, with milliseconds.
QString auditTimestamp(const QDateTime& at);

// Sends tool-run records to the back end; a lost record is never retried and
// never reported to the user.
class AgentAudit {
public:
    explicit AgentAudit(ApiClient& api) : m_api(api) {}

    // Starts the post and returns at once.
    void record(const AgentAuditEntry& entry);

private:
    ApiClient& m_api;
};
