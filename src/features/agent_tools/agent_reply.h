#pragma once

#include <QList>
#include <QString>

#include <chrono>

// What the assistant asks the client to run.
enum class AgentToolKind { powershell, machineInfo, unknown };

// One tool run an assistant asked for.
struct AgentAction {
    QString id;
    AgentToolKind kind = AgentToolKind::unknown;
    QString tool;
    QString command;
    QString reason;
    std::chrono::seconds timeout{30};
};

// An assistant's answer: its text and the tool runs it asks for (none for
// assistants that only talk).
struct AgentReply {
    QString text;
    QList<AgentAction> actions;
};
