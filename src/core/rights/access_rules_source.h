#pragma once

#include "core/rights/access_rules.h"

#include <QCoro/QCoroTask>

// Where the department rules come from (the administration back end).
class AccessRulesSource {
public:
    virtual ~AccessRulesSource() = default;
    // The current table; the empty table when it cannot be read.
    virtual QCoro::Task<AccessRules> getAccessRules() = 0;
};
