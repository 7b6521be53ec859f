// Judges commands with the command policy, for reviewing it against a list:
// one JSON string per line on standard input, one JSON object per line on
// standard output ({"verdict": ..., "reason": ...}). A line that is not a
// JSON string gives {"line": N, "error": ...} and the next line is read.
//
//   policy-check < commands.jsonl

#include "core/json.h"
#include "features/agent_tools/command_policy.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

std::string judged(const std::string& line, long number) {
    const auto value = json::parse(QByteArray::fromStdString(line));
    if (!value || !value->is_string()) {
        Json error;
        error["line"] = number;
        error["error"] = value ? "expected a JSON string, got another JSON value"
                               : "expected a JSON string, got text that is not JSON";
        return json::dump(error).toStdString();
    }
    AgentAction action;
    action.id = QStringLiteral("act_1");
    action.kind = AgentToolKind::powershell;
    action.tool = QStringLiteral("run_powershell");
    action.command = json::toQString(value->get<std::string>());
    const PolicyDecision decision = CommandPolicy().evaluate(action);
    Json out;
    out["verdict"] = json::fromQString(policyVerdictName(decision.verdict));
    out["reason"] = json::fromQString(decision.reason);
    return json::dump(out).toStdString();
}

}  // namespace

int main() {
    std::string line;
    long number = 0;
    while (std::getline(std::cin, line)) {
        ++number;
        std::cout << judged(line, number) << '\n' << std::flush;
    }
    return 0;
}
