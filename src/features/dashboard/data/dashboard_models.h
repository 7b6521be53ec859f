#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

// The usage dashboard's four answers. Each reader throws an AppError with the
// user's sentence when the answer has the wrong shape.

// Group-wide totals.
struct DashboardSummary {
    qint64 totalUsers = 0;
    qint64 totalMessages = 0;
    qint64 totalLogins = 0;
    qint64 totalConversations = 0;

    // Absent or null totals are 0; anything but a whole number fails.
    static DashboardSummary fromJson(const Json& body);
};

// One series per measure; element i of each list belongs to day i.
struct DashboardDaily {
    QStringList labels;
    QList<qint64> messages;
    QList<qint64> logins;
    QList<qint64> activeUsers;

    // The four lists must be there; numbers are truncated toward zero.
    static DashboardDaily fromJson(const Json& body);
};

// One registered user of the client.
struct DashboardUser {
    QString email;
    QString company;   // as the back end has it: not trimmed, any case
    QString lastSeen;  // a date, optionally "T" and a time
    qint64 messageCount = 0;
    qint64 conversationCount = 0;
    qint64 loginCount = 0;
    QStringList systemsUsed;

    static DashboardUser fromJson(const Json& item);
    // The counts' lenient reading: null 0, whole numbers as they are, reals
    // cut toward zero, a text read as a whole number (sign, decimal digits or
    // "0x" hexadecimal, blanks around ignored), anything else 0.
    static qint64 toInt(const Json& value);
};

// One ticket an assistant opened in the help-desk system.
struct ToolLogEntry {
    QString timestamp;
    QString executionId;
    Json payload = Json::object();  // the ticket's fields, in the order sent

    static ToolLogEntry fromJson(const Json& item);
};

namespace dashboard {

inline const QString kUnexpectedAnswer = QStringLiteral("O servidor enviou uma resposta em formato inesperado.");

// The users under "users" and the entries under "items" (absent gives none).
QList<DashboardUser> usersFromJson(const Json& body);
QList<ToolLogEntry> toolsLogFromJson(const Json& body);

}  // namespace dashboard
