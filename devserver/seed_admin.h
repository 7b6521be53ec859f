#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Seed data of the administration stand-in. Users and their rights live in
// DevSeed::users; promoting one sets its isAdmin.
struct DevAdminSeed {
    // Administrators named by the back end's own configuration: listed as
    // "servidor" and never removable. The second one has never signed in.
    QStringList configuredAdmins = {QStringLiteral("carolina.menezes@grupodornell.com.br"),
                                    QStringLiteral("ti.plantao@grupodornell.com.br")};
    // Department rules: right key -> departments, in this order.
    QList<QPair<QString, QStringList>> accessRules = {
        {QStringLiteral("machines"), {QStringLiteral("Tecnologia da Informação")}},
        {QStringLiteral("avisos"), {QStringLiteral("Recursos Humanos")}},
    };
};
