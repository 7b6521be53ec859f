#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// What the assistant asks the client to run.
enum class AgentToolKind { powershell, machineInfo, unknown };

// "powershell", "machineInfo", "unknown".
QString agentToolKindName(AgentToolKind kind);
// Trimmed and lower-cased, then matched against the names the assistants use.
AgentToolKind agentToolKindFromString(const QString& name);

// One tool run an assistant asked for.
struct AgentAction {
    QString id;
    AgentToolKind kind = AgentToolKind::unknown;
    QString tool;
    QString command;
    QString reason;
    std::chrono::seconds timeout{30};

    static constexpr std::chrono::seconds kDefaultTimeout{30};
    static constexpr std::chrono::seconds kMinTimeout{1};
    static constexpr std::chrono::seconds kMaxTimeout{300};

    // `position` is the object's place in its list, from 0; it names an
    // action that carries no id of its own.
    static AgentAction fromJson(const Json& object, qsizetype position);
    // The tool name as received, or the kind's name when none came.
    QString toolName() const;
    Json toJson() const;

    bool operator==(const AgentAction&) const = default;
};

// An assistant's answer: its text and the tool runs it asks for (none for
// assistants that only talk).
struct AgentReply {
    QString text;
    QList<AgentAction> actions;

    // Any reply body: a text (a JSON string; JSON inside it is decoded), a
    // decoded JSON value, or null. Never fails.
    static AgentReply fromResponseData(const Json& body);
    static AgentReply fromResponseData(const QString& body);

    bool operator==(const AgentReply&) const = default;
};

// How a tool run ended; the names travel on the wire and into the audit.
enum class ToolExitStatus { ok, error, denied, timeout, cancelled };

QString toolExitStatusName(ToolExitStatus status);

// What a tool run gives back to the assistant.
struct AgentToolResult {
    QString id;
    QString tool;
    ToolExitStatus status = ToolExitStatus::ok;
    QString output;
    bool truncated = false;
    std::optional<int> exitCode;

    // The result of `action`: its id, and its tool name or its kind's name.
    static AgentToolResult forAction(const AgentAction& action, ToolExitStatus status, QString output,
                                     bool truncated = false, std::optional<int> exitCode = std::nullopt);
    // "exit_code" only when there is one.
    Json toJson() const;

    bool operator==(const AgentToolResult&) const = default;
};
