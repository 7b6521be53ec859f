#pragma once

#include "features/agent_tools/agent_reply.h"

#include <QString>

#include <optional>

// How a tool run ended. The names travel on the wire and into the audit.
enum class ToolExitStatus { ok, error, denied, timeout, cancelled };

inline QString toolExitStatusName(ToolExitStatus status) {
    switch (status) {
    case ToolExitStatus::ok: return QStringLiteral("ok");
    case ToolExitStatus::error: return QStringLiteral("error");
    case ToolExitStatus::denied: return QStringLiteral("denied");
    case ToolExitStatus::timeout: return QStringLiteral("timeout");
    case ToolExitStatus::cancelled: return QStringLiteral("cancelled");
    }
    return QStringLiteral("error");
}

inline QString agentToolKindName(AgentToolKind kind) {
    switch (kind) {
    case AgentToolKind::powershell: return QStringLiteral("powershell");
    case AgentToolKind::machineInfo: return QStringLiteral("machineInfo");
    case AgentToolKind::unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

// What goes back to the assistant after one tool run.
struct AgentToolResult {
    QString id;
    QString tool;
    ToolExitStatus status = ToolExitStatus::error;
    QString output;
    bool truncated = false;
    std::optional<int> exitCode;
};
