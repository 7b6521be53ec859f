#pragma once

#include <QString>

// What the command policy says about one tool run. The names travel in the
// audit.
enum class PolicyVerdict { allowAuto, needsApproval, deny };

inline QString policyVerdictName(PolicyVerdict verdict) {
    switch (verdict) {
    case PolicyVerdict::allowAuto: return QStringLiteral("allowAuto");
    case PolicyVerdict::needsApproval: return QStringLiteral("needsApproval");
    case PolicyVerdict::deny: return QStringLiteral("deny");
    }
    return QStringLiteral("deny");
}

struct PolicyDecision {
    PolicyVerdict verdict = PolicyVerdict::needsApproval;
    QString reason;
};
