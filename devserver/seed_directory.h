#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One directory member beyond DevSeed::users. nullopt fields are null in
// Graph's answers; a member whose accountEnabled is not true is left out by
// "$filter=accountEnabled eq true" but still shows when expanded as a manager.
struct DevDirectoryMember {
    QString id;
    QString displayName;
    std::optional<QString> mail;
    QString userPrincipalName;
    std::optional<QString> department;
    std::optional<bool> accountEnabled = true;
    QString managerId;  // "" when the member has no manager
};

// Seed data of the Microsoft Graph stand-in. The directory is DevSeed::users
// (id "u-" + the e-mail's local part, department as seeded) followed by
// `members`.
struct DevDirectorySeed {
    // Manager id of each seed user, by e-mail in lower case.
    QHash<QString, QString> userManagers = {
        {QStringLiteral("rafael.tavares@grupodornell.com.br"), QStringLiteral("x-helena")},
        {QStringLiteral("juliana.ribeiro@grupodornell.com.br"), QStringLiteral("x-marcos")},
        {QStringLiteral("thiago.albuquerque@grupodornell.com.br"), QStringLiteral("u-carolina.menezes")},
        {QStringLiteral("beatriz.fonseca@grupodornell.com.br"), QStringLiteral("x-otavio")},
    };
    QList<DevDirectoryMember> members = standardMembers();
    // Graph's own page limit below "$top"; 0 leaves it to "$top".
    int maxPageSize = 0;

    static QList<DevDirectoryMember> standardMembers();  // routes_graph.cpp
};
