/*
 * Keeps the rules as an ordered list in which each key appears once, and converts it to and from
 * JSON. Parsed rules pass through the constructor, which removes repeats, while an edit copies an
 * already unique list and so preserves that. Lookups scan the list in order.
 */
#include "core/rights/access_rules.h"

#include <algorithm>

namespace {
// Applied only while comparing; the stored departments keep their spelling.
QString normalised(const QString& department) { return department.trimmed().toLower(); }
}  // namespace

AccessRules::AccessRules(const QList<Rule>& rules) {
    for (const Rule& rule : rules) {
        auto it = std::find_if(m_rules.begin(), m_rules.end(),
                               [&](const Rule& r) { return r.first == rule.first; });
        // The rules A:x, B:y, A:z become A:z, B:y.
        if (it == m_rules.end()) m_rules.append(rule);
        else it->second = rule.second;
    }
}

const AccessRules& AccessRules::empty() {
    static const AccessRules table;
    return table;
}

AccessRules AccessRules::fromJson(const Json& document) {
    // A "rules" member is taken as the wrapper, so a bare table cannot use that word as a right
    // key.
    const Json& table = lenient::has(document, "rules") ? lenient::member(document, "rules") : document;
    if (!table.is_object()) return {};
    QList<Rule> rules;
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (!it.value().is_array()) continue;
        QStringList departments;
        for (const Json& item : it.value())
            if (!item.is_null()) departments << lenient::textFormOf(item);
        rules.append({json::toQString(it.key()), departments});
    }
    return AccessRules(rules);
}

Json AccessRules::toJson() const {
    Json table = Json::object();
    for (const auto& [key, departments] : m_rules) {
        // Created as an array so that a rule without departments is written as [] and not null.
        Json list = Json::array();
        for (const QString& d : departments) list.push_back(json::fromQString(d));
        table[json::fromQString(key)] = std::move(list);
    }
    Json document = Json::object();
    document["rules"] = std::move(table);
    return document;
}

QStringList AccessRules::grantsForDepartment(const QString& department) const {
    const QString wanted = normalised(department);
    QStringList keys;
    // Without this, a user with no department would match a blank entry in a list.
    if (wanted.isEmpty()) return keys;
    for (const auto& [key, departments] : m_rules) {
        if (keys.contains(key)) continue;
        for (const QString& d : departments) {
            if (normalised(d) == wanted) {
                keys << key;
                break;
            }
        }
    }
    return keys;
}

QStringList AccessRules::departmentsFor(const QString& key) const {
    for (const auto& [k, departments] : m_rules)
        if (k == key) return departments;
    return {};
}

AccessRules AccessRules::withDepartments(const QString& key, const QStringList& departments) const {
    AccessRules out;
    // Set once the key is met, whether replaced or removed, so the step after the loop does not
    // append it again.
    bool placed = false;
    for (const Rule& rule : m_rules) {
        if (rule.first != key) {
            out.m_rules.append(rule);
        } else if (!departments.isEmpty()) {
            out.m_rules.append({key, departments});
            placed = true;
        } else {
            placed = true;  // removed
        }
    }
    // A new key goes last; an empty list for an absent key leaves the copy equal to this table.
    if (!placed && !departments.isEmpty()) out.m_rules.append({key, departments});
    return out;
}
