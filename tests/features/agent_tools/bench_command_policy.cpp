// Time to judge 10 KB commands built to make a backtracking engine stall on
// the deny patterns as written (many starts of a rule whose later part never
// comes), plus one that runs through the whole read-only form.
//
//   bench_command_policy [runs]
//
// Not a test: it prints numbers and always succeeds. The goal is well under
// a millisecond each.

#include "features/agent_tools/command_policy.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr qsizetype kLength = 10 * 1024;

QString repeated(const QString& head, const QString& unit) {
    QString s = head;
    while (s.size() + unit.size() <= kLength) s += unit;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    struct Case {
        const char* name;
        QString command;
    };
    const std::vector<Case> cases = {
        {"removals with recursion, no force", repeated(QStringLiteral("Get-Date "), QStringLiteral("rm -r "))},
        {"removals with force, no recursion", repeated(QStringLiteral("Get-Date "), QStringLiteral("ri -f "))},
        {"del with no switch", repeated(QStringLiteral("Get-Date "), QStringLiteral("del x "))},
        {"clean with no all", repeated(QStringLiteral("Get-Date "), QStringLiteral("clean "))},
        {"downloads never piped to iex", repeated(QStringLiteral("Get-Date "), QStringLiteral("iwr x "))},
        {"blank runs after reg", repeated(QStringLiteral("Get-Date "), QStringLiteral("reg\u0085\u00a0 \t"))},
        {"dashes, quotes and spaces to normalise",
         repeated(QStringLiteral("Get-Date "), QStringLiteral("\u2013r \u201cx\u201d\u2028"))},
        {"long read-only pipeline (over the auto limit)",
         repeated(QStringLiteral("Get-Process"), QStringLiteral(" | Select-Object -First 5"))},
    };
    const CommandPolicy policy;
    std::printf("%-48s %10s %10s  %s\n", "command (10 KB)", "median us", "max us", "verdict");
    for (const Case& c : cases) {
        AgentAction action;
        action.kind = AgentToolKind::powershell;
        action.tool = QStringLiteral("run_powershell");
        action.command = c.command;
        std::vector<qint64> times;
        PolicyDecision decision;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            decision = policy.evaluate(action);
            times.push_back(timer.nsecsElapsed());
        }
        std::sort(times.begin(), times.end());
        std::printf("%-48s %10.1f %10.1f  %s\n", c.name, times[times.size() / 2] / 1000.0, times.back() / 1000.0,
                    qPrintable(policyVerdictName(decision.verdict)));
    }
    return 0;
}
