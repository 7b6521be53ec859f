#pragma once

#include "features/agent_tools/agent_reply.h"

#include <QString>

// What the policy says about one tool run. The names travel in the audit.
enum class PolicyVerdict { allowAuto, needsApproval, deny };

QString policyVerdictName(PolicyVerdict verdict);

struct PolicyDecision {
    PolicyVerdict verdict = PolicyVerdict::needsApproval;
    QString reason;
};

// Decides whether an assistant's tool run may go ahead at once, needs the
// user's approval, or is refused. Stateless; every call stands alone.
//
// A command runs at once only in a narrow, read-only form: one pipeline of a
// known read-only command followed by known filters and formatters, with
// arguments that neither change the machine nor read files or secrets out of
// it. Everything else asks the user, and the destructive patterns are refused
// whatever else holds. Judging is linear in the command's length.
class CommandPolicy {
public:
    // Longer commands are never run at once (the deny list still applies).
    static constexpr qsizetype kMaxAutoLength = 4000;
    // Longer commands are refused without judging: no approval card can show
    // them, and the Windows command line could not carry them anyway.
    static constexpr qsizetype kMaxJudgedLength = 32768;

    PolicyDecision evaluate(const AgentAction& action) const;
};
