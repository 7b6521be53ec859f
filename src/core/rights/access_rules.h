#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// Department rules: for each right key, the directory departments whose
// members receive it. An immutable value; edits make a new table.
class AccessRules {
public:
    using Rule = std::pair<QString, QStringList>;

    AccessRules() = default;
    // In the order given; a repeated key keeps its first place and its last list.
    explicit AccessRules(const QList<Rule>& rules);

    static const AccessRules& empty();

    // {"rules": {key: [department, ...]}} or the bare table; entries whose
    // value is not a list are dropped. Anything else gives the empty table.
    static AccessRules fromJson(const Json& document);
    Json toJson() const;  // {"rules": {...}} in rule order

    const QList<Rule>& rules() const { return m_rules; }
    bool isEmpty() const { return m_rules.isEmpty(); }

    // The keys whose list holds the department, both sides trimmed and
    // lower-cased (accents and inner blanks count); in rule order, each once.
    QStringList grantsForDepartment(const QString& department) const;
    // The list stored under the key (exact match); empty when absent.
    QStringList departmentsFor(const QString& key) const;
    // A copy with the key set to the list as given, or removed when it is empty.
    AccessRules withDepartments(const QString& key, const QStringList& departments) const;

    bool operator==(const AccessRules&) const = default;

private:
    QList<Rule> m_rules;
};
