#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

// One user of the administration list.
struct UserRecord {
    QString email;
    QString name;
    QString dept;  // department or company
    QStringList permissions;
    bool isAdmin = false;

    // Lenient: the name falls back to "name", then to the e-mail.
    static UserRecord fromJson(const Json& json);
    // First and last initials of the name, else the e-mail's first letter, else "?".
    QString initials() const;

    bool operator==(const UserRecord&) const = default;
};

// One administrator: named by the back end's own configuration ("servidor")
// or promoted in the application ("app").
struct AdminRecord {
    QString email;
    QString displayName;
    QString source = QStringLiteral("app");
    bool removable = false;
    bool loggedIn = false;

    static AdminRecord fromJson(const Json& json);
    bool fromServer() const { return source == QLatin1String("servidor"); }

    bool operator==(const AdminRecord&) const = default;
};
