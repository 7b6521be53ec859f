#pragma once

#include "core/rights/access_rules.h"
#include "features/agents/custom_bot.h"

#include <QColor>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The rights an administrator can switch per user, and the rules that tie
// the switches together. Pure functions, shared by the permissions screen
// and its tests.

// One entry of the permission catalogue.
struct PermDef {
    QString key;  // the right key as stored for the user
    QString title;
    QString description;
    QColor color;  // the row's icon tile
    QString icon;  // Material icon name

    bool operator==(const PermDef&) const = default;
};

namespace permissions {
inline const QString kResources = QStringLiteral("Recursos e painéis");
inline const QString kManagement = QStringLiteral("Gestão e aprovações");
inline const QString kRestricted = QStringLiteral("Assistentes restritos");
// In display order.
inline const QStringList kCategories = {kResources, kManagement, kRestricted};

inline const QString kTeam = QStringLiteral("equipe");
inline const QString kInfraTeam = QStringLiteral("equipe-infra");
inline const QString kSystemsTeam = QStringLiteral("equipe-sistemas");
}  // namespace permissions

// The ten fixed entries, then one per restricted custom bot (others are
// skipped), then the restricted built-in assistants.
QList<PermDef> buildPermDefs(const QList<CustomBot>& bots);
// The entries of the restricted built-in assistants, in table order.
QList<PermDef> staticRestrictedBotPerms();
// The category name of a right key.
QString permCategory(const QString& key);

// `perms` after one switch of `key`: off removes its first occurrence ("equipe"
// also takes both of its refinements); on appends it, and each refinement of
// "equipe" removes the other.
QStringList toggledPermissions(QStringList perms, const QString& key);
// Whether the keys differ from the reference as sets (order and repeats ignored).
bool permissionsDiffer(const QStringList& perms, const QStringList& reference);

// The e-mail pattern of a promotion, anchored at both ends; tested on the lower-cased text.
const QRegularExpression& adminEmailPattern();

// An assistant a department rule can grant.
struct BotTarget {
    QString key;
    QString name;
    QColor color;

    bool operator==(const BotTarget&) const = default;
};

// The restricted built-in assistants first, then the given custom bots in their order.
QList<BotTarget> departmentRuleTargets(const QList<CustomBot>& restrictedBots);
// The loaded departments, in order, that no name of `current` equals ignoring case.
QStringList offeredDepartments(const QStringList& departments, const QStringList& current);
// The rules with every name of the key equal to `name` ignoring case removed;
// the key goes when its last name does.
AccessRules withoutDepartment(const AccessRules& rules, const QString& key, const QString& name);
