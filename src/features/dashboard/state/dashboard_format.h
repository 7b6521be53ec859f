#pragma once

#include "core/json.h"
#include "features/dashboard/data/dashboard_models.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// What every tab of the dashboard computes from the providers' values; pure.
namespace dashboard {

inline const QString kAllCompanies = QStringLiteral("Todas");
inline const QString kNoCompany = QStringLiteral("Não Informada");

// The colour of a company (trimmed, lower-cased, in a table of twelve keys;
// others take the colour of "outro").
QColor getCompanyColor(const QString& name);
// The text a company is shown under.
QString formatCompanyDisplayName(const QString& name);
// "2025-03-07" or "2025-03-07T14:05:00Z" as "07/03"; other texts unchanged.
QString formatToDayMonth(const QString& text);
// The user's company trimmed, or "Não Informada" when nothing is left.
QString companyLabel(const DashboardUser& user);
// The part of `text` before its first "T" (all of it without one).
QString beforeT(const QString& text);

// --- Summary tab

// Users per company label, labels compared exactly, in order of first appearance.
QList<QPair<QString, int>> usersPerCompany(const QList<DashboardUser>& users);
// A count's share of `total` in whole percent, halves going up.
int sharePercent(int count, int total);
// The requester's e-mail in a ticket's field: a text, an object's "email", or
// the first non-empty of a list; lower-cased and trimmed; else empty.
QString extractEmail(const Json& value);
// The e-mail a ticket counts for: "usuario_email", else "usuario".
QString ticketEmail(const Json& payload);
// Tickets per requester e-mail (lower-cased, trimmed).
QHash<QString, int> ticketsPerEmail(const QList<ToolLogEntry>& log);
// The tickets of these users' e-mails.
int chamadosFor(const QList<DashboardUser>& users, const QHash<QString, int>& tickets);

struct CompanyGroup {
    QString key;  // the label as first met
    QList<DashboardUser> users;
};
// Users grouped by label ignoring case, sorted by the lower-cased keys.
QList<CompanyGroup> companyGroups(const QList<DashboardUser>& users);
// The part of an e-mail before its first "@".
QString emailLocalPart(const QString& email);

// --- Daily tab

// "Todas" first, then every distinct label, in order of first appearance.
QStringList companyOptions(const QList<DashboardUser>& users);
// The share of users whose label is exactly `company` (1 for "Todas").
double companyFactor(const QList<DashboardUser>& users, const QString& company);
// Each value times `factor`, rounded to whole numbers, halves away from zero.
QList<qint64> spots(const QList<qint64>& values, double factor);
// The labelled positions of n days: every ceil(n / 6) from 0, and the last.
QList<int> bottomLabelPositions(int n);

// --- Users tab

// The tag of a system key: "SAP", "Q7", "CRM TX4", else the key upper-cased.
QString systemTag(const QString& key);

// --- Tool-log tab

// E-mail exactly as sent -> company label; the later user wins.
QHash<QString, QString> companyByEmail(const QList<DashboardUser>& users);
// "usuario_email", else "usuario", in text form (an object or a list through
// extractEmail); nothing when neither is there.
std::optional<QString> requester(const Json& payload);
// The entries whose requester's company is `company` ignoring case (all for "Todas").
QList<ToolLogEntry> filterByCompany(const QList<ToolLogEntry>& log, const QHash<QString, QString>& emails,
                                    const QString& company);
// The ticket number: the execution id, else "id_chamado", else "N/A".
QString ticketNumber(const ToolLogEntry& entry);
// "Chamado: #…  ·  Por: …  ·  <date>".
QString ticketSubtitle(const ToolLogEntry& entry);
// The payload's "titulo", or "(Sem Título)".
QString ticketTitle(const ToolLogEntry& entry);

}  // namespace dashboard

// A ticket's fields as aligned lines of text.
class JsonPretty {
public:
    static QString pretty(const Json& payload, const QString& timestamp);
    // A value as text: lists and objects written out without quotation marks.
    static QString textOf(const Json& value);
};
