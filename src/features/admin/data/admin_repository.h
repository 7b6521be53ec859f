#pragma once

#include "core/rights/access_rules.h"
#include "core/rights/access_rules_source.h"
#include "core/http/request_stop.h"
#include "features/admin/data/admin_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ApiClient;

// The back end's administration calls for rights: users and their right
// keys, administrators, and the department rules. Failures of the client
// pass to the caller, except in getAccessRules.
class AdminRepository final : public AccessRulesSource {
public:
    explicit AdminRepository(ApiClient& api);

    // The users whose e-mail or name contains the query, ignoring case (an
    // empty query keeps all), in the order received.
    // A stopped request ends as cancelled.
    QCoro::Task<QList<UserRecord>> searchUsers(QString query, std::optional<RequestStop> stop = {});
    // The administrator state the back end reports; the state asked when it reports none.
    QCoro::Task<bool> setAdmin(QString email, bool isAdmin);
    QCoro::Task<void> setPermissions(QString email, QStringList keys);
    QCoro::Task<QList<AdminRecord>> listAdministrators();
    // Never fails: any failure gives the empty table, so sign-in goes on
    // without department rules.
    QCoro::Task<AccessRules> getAccessRules() override;
    // The same read for the screen that edits the rules: it fails (a reply
    // whose "rules" is not a map included), so that a failed read is never
    // taken for an empty table and saved over the stored one.
    QCoro::Task<AccessRules> readAccessRules();
    QCoro::Task<void> setAccessRules(AccessRules rules);

private:
    ApiClient& m_api;
};
