/*
 * Holds the dashboard's calculations and text formatting as functions that keep no state beyond
 * constant tables. Users are counted, grouped and offered as filter options through companyLabel,
 * so a blank company falls under kNoCompany in all of them. Tickets are tied to users by the email
 * in their payload: extractEmail digs it out, ticketsPerEmail counts by it, and chamadosFor sums
 * those counts for a set of users. JsonPretty turns any Json value into readable text and a whole
 * payload into aligned lines.
 */
#include "features/dashboard/state/dashboard_format.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace dashboard {

QColor getCompanyColor(const QString& name) {
    static const QHash<QString, QRgb> table = {
        {QStringLiteral("servitra"), 0xFF17A394}, {QStringLiteral("quellon"), 0xFFF97316},
        {QStringLiteral("marvesa"), 0xFFBA3906},  {QStringLiteral("telmora"), 0xFFBA0606},
        {QStringLiteral("korvath"), 0xFF02149C},  {QStringLiteral("cendral"), 0xFF444680},
        {QStringLiteral("farumex"), 0xFFFA7F72},  {QStringLiteral("ykon"), 0xFFB35F56},
        {QStringLiteral("velmar"), 0xFF1A489E},   {QStringLiteral("dunter"), 0xFFA81CFF},
        {QStringLiteral("outro"), 0xFF6B7280},    {QStringLiteral("não informada"), 0xFF6B7280},
    };
    // Trimming and lower-casing let " YKON " and "ykon" share a color. Names not in the table
    // borrow the "outro" entry, which must therefore stay there: without it the lookup would yield
    // 0, a fully transparent color.
    const auto it = table.constFind(name.trimmed().toLower());
    return QColor::fromRgba(it == table.cend() ? table.value(QStringLiteral("outro")) : *it);
}

QString formatCompanyDisplayName(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return kNoCompany;
    static const QList<QPair<QString, QString>> known = {
        {QStringLiteral("servitra"), QStringLiteral("Servitra")}, {QStringLiteral("ykon"), QStringLiteral("YKON")},
        {QStringLiteral("cendral"), QStringLiteral("Cendral")},   {QStringLiteral("quellon"), QStringLiteral("Quellon")},
        {QStringLiteral("farumex"), QStringLiteral("Farumex")},
    };
    const QString lower = trimmed.toLower();
    for (const auto& [key, shown] : known)
        if (lower == key) return shown;
    // Only the first letter changes, so "nova LTDA" becomes "Nova LTDA".
    return trimmed.left(1).toUpper() + trimmed.mid(1);
}

QString beforeT(const QString& text) {
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    return t < 0 ? text : text.left(t);
}

QString formatToDayMonth(const QString& text) {
    const QStringList pieces = beforeT(text).split(QLatin1Char('-'));
    // Year-month-day becomes day/month. With fewer than three pieces the text comes back whole,
    // including anything after a "T".
    if (pieces.size() >= 3) return pieces[2] + QLatin1Char('/') + pieces[1];
    return text;
}

QString companyLabel(const DashboardUser& user) {
    const QString trimmed = user.company.trimmed();
    return trimmed.isEmpty() ? kNoCompany : trimmed;
}

QList<QPair<QString, int>> usersPerCompany(const QList<DashboardUser>& users) {
    QList<QPair<QString, int>> counts;
    // Maps a label to its position in counts, which keeps the companies in order of first
    // appearance without a search per user. Labels are compared with their case, unlike in
    // companyGroups.
    QHash<QString, qsizetype> at;
    for (const DashboardUser& u : users) {
        const QString label = companyLabel(u);
        const auto it = at.constFind(label);
        if (it == at.cend()) {
            at.insert(label, counts.size());
            counts.append({label, 1});
        } else {
            ++counts[*it].second;
        }
    }
    return counts;
}

int sharePercent(int count, int total) {
    // Also prevents a division by zero. For 3 of 8 the formula below gives (600 + 8) / 16 = 38,
    // and qint64 keeps count * 200 from overflowing an int.
    if (total <= 0) return 0;
    // Whole arithmetic: 3 of 8 is 37.5, which goes up to 38.
    return int((qint64(count) * 200 + total) / (qint64(total) * 2));
}

// Takes a text, an object with an "email" member, or a list of these at any depth, of which the
// first non-empty result wins. Numbers, booleans and null give an empty string, which callers
// treat as no email.
QString extractEmail(const Json& value) {
    if (value.is_string()) return lenient::textFormOf(value).toLower().trimmed();
    if (value.is_object()) return lenient::textForm(value, "email").toLower().trimmed();
    if (value.is_array()) {
        for (const Json& item : value) {
            const QString found = extractEmail(item);
            if (!found.isEmpty()) return found;
        }
    }
    return QString();
}

QString ticketEmail(const Json& payload) {
    const QString first = extractEmail(lenient::member(payload, "usuario_email"));
    // An empty result falls through to "usuario", whereas requester() settles on the first field
    // that is not null.
    return first.isEmpty() ? extractEmail(lenient::member(payload, "usuario")) : first;
}

QHash<QString, int> ticketsPerEmail(const QList<ToolLogEntry>& log) {
    QHash<QString, int> counts;
    for (const ToolLogEntry& e : log) {
        const QString email = ticketEmail(e.payload);
        if (!email.isEmpty()) ++counts[email];
    }
    return counts;
}

int chamadosFor(const QList<DashboardUser>& users, const QHash<QString, int>& tickets) {
    int sum = 0;
    // The email is normalized just as extractEmail does it; the two must stay in step or the
    // lookups miss. An email without tickets adds 0.
    for (const DashboardUser& u : users) sum += tickets.value(u.email.toLower().trimmed());
    return sum;
}

QList<CompanyGroup> companyGroups(const QList<DashboardUser>& users) {
    QList<CompanyGroup> groups;
    QHash<QString, qsizetype> at;  // lower-cased key -> group
    for (const DashboardUser& u : users) {
        const QString label = companyLabel(u);
        const QString lower = label.toLower();
        const auto it = at.constFind(lower);
        if (it == at.cend()) {
            // The first user met gives the group its spelling: "Telmora" followed by "TELMORA"
            // makes one group with the key "Telmora". The stored positions hold only until the
            // sort below, so sorting has to come last.
            at.insert(lower, groups.size());
            groups.append({label, {u}});
        } else {
            groups[*it].users.append(u);
        }
    }
    // QString's < compares UTF-16 code units, as the order asks.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const CompanyGroup& a, const CompanyGroup& b) { return a.key.toLower() < b.key.toLower(); });
    return groups;
}

QString emailLocalPart(const QString& email) {
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at < 0 ? email : email.left(at);
}

QStringList companyOptions(const QList<DashboardUser>& users) {
    QStringList options{kAllCompanies};
    QSet<QString> seen;
    for (const DashboardUser& u : users) {
        const QString label = companyLabel(u);
        if (seen.contains(label)) continue;
        seen.insert(label);
        options.append(label);
    }
    return options;
}

double companyFactor(const QList<DashboardUser>& users, const QString& company) {
    // Tested before the empty list, so all companies give 1.0 even without users. The next check
    // avoids 0 divided by 0. Otherwise 2 matching users of 8 give 0.25.
    if (company == kAllCompanies) return 1.0;
    if (users.isEmpty()) return 0.0;
    const auto matching = std::count_if(users.cbegin(), users.cend(),
                                        [&](const DashboardUser& u) { return companyLabel(u) == company; });
    return double(matching) / double(users.size());
}

// Scales each point and rounds it to a whole number: with a factor of 0.25, 10 becomes 2.5 and
// then 3, while 9 becomes 2.25 and then 2.
QList<qint64> spots(const QList<qint64>& values, double factor) {
    QList<qint64> out;
    out.reserve(values.size());
    // std::round takes halves away from zero.
    for (qint64 v : values) out.append(qint64(std::round(double(v) * factor)));
    return out;
}

QList<int> bottomLabelPositions(int n) {
    QList<int> positions;
    if (n <= 0) return positions;
    // The step is n / 6 rounded up, which gives at most six positions, plus the last one if the
    // steps miss it. For n = 30 the step is 5: 0, 5, 10, 15, 20, 25, then 29. For n = 7 it is 2,
    // and 0, 2, 4, 6 already ends on the last.
    const int step = std::max(1, (n + 5) / 6);
    for (int i = 0; i < n; i += step) positions.append(i);
    if (positions.last() != n - 1) positions.append(n - 1);
    return positions;
}

QString systemTag(const QString& key) {
    if (key == QLatin1String("sap")) return QStringLiteral("SAP");
    if (key == QLatin1String("q7")) return QStringLiteral("Q7");
    if (key == QLatin1String("crm")) return QStringLiteral("CRM TX4");
    return key.toUpper();
}

QHash<QString, QString> companyByEmail(const QList<DashboardUser>& users) {
    QHash<QString, QString> table;
    // insert replaces an existing entry, so for a repeated email the last user's company stands.
    for (const DashboardUser& u : users) table.insert(u.email, companyLabel(u));
    return table;
}

namespace {
QString requesterText(const Json& value) {
    if (value.is_object() || value.is_array()) return extractEmail(value);
    return lenient::textFormOf(value);
}
}  // namespace

// No value means that both fields are null or absent, and only then do the callers' fallbacks
// apply. An empty text counts as an answer.
std::optional<QString> requester(const Json& payload) {
    const Json& email = lenient::member(payload, "usuario_email");
    if (!email.is_null()) return requesterText(email);
    const Json& user = lenient::member(payload, "usuario");
    if (!user.is_null()) return requesterText(user);
    return std::nullopt;
}

QList<ToolLogEntry> filterByCompany(const QList<ToolLogEntry>& log, const QHash<QString, QString>& emails,
                                    const QString& company) {
    if (company == kAllCompanies) return log;
    const QString wanted = company.toLower();
    QList<ToolLogEntry> out;
    for (const ToolLogEntry& e : log) {
        const QString email = requester(e.payload).value_or(QString());
        // An email that is not in the table counts as kNoCompany, so choosing that company also
        // lists the tickets of unknown requesters.
        if (emails.value(email, kNoCompany).toLower() == wanted) out.append(e);
    }
    return out;
}

QString ticketNumber(const ToolLogEntry& entry) {
    if (!entry.executionId.isEmpty()) return entry.executionId;
    return lenient::textForm(entry.payload, "id_chamado", QStringLiteral("N/A"));
}

QString ticketSubtitle(const ToolLogEntry& entry) {
    return QStringLiteral("Chamado: #") + ticketNumber(entry) + QStringLiteral("  ·  Por: ") +
           requester(entry.payload).value_or(QStringLiteral("IA Sistema")) + QStringLiteral("  ·  ") +
           beforeT(entry.timestamp);
}

QString ticketTitle(const ToolLogEntry& entry) {
    const Json& title = lenient::member(entry.payload, "titulo");
    // The placeholder stands in for a null title only; a number, list or object is rendered by
    // textOf.
    return title.is_null() ? QStringLiteral("(Sem Título)") : JsonPretty::textOf(title);
}

}  // namespace dashboard

// Works through lists and objects recursively. {"a": [1, "x"]} becomes {a: [1, x]}: keys and texts
// lose their quotes, so the result is meant for reading and cannot be parsed back.
QString JsonPretty::textOf(const Json& value) {
    if (value.is_string()) return lenient::textFormOf(value);
    if (value.is_array()) {
        QStringList parts;
        for (const Json& item : value) parts.append(textOf(item));
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (value.is_object()) {
        QStringList parts;
        for (auto it = value.begin(); it != value.end(); ++it)
            parts.append(json::toQString(it.key()) + QStringLiteral(": ") + textOf(it.value()));
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    // Whole numbers in decimal, reals in their shortest form with ".0" when
    // whole, booleans and null as words.
    return lenient::textFormOf(value, QStringLiteral("null"));
}

namespace {

QString line(const QString& label, const QString& value) {
    // "Empresa:" has 8 characters and gets 14 blanks plus the separating one, so values line up at
    // the 24th character. A label longer than 22 is not cut; its value just starts further right.
    return label.leftJustified(22, QLatin1Char(' ')) + QLatin1Char(' ') + value + QLatin1Char('\n');
}

// "id_chamado" becomes "Id Chamado:". Doubled underscores produce empty pieces, which have no
// first character to change and are skipped.
QString keyLabel(const QString& key) {
    QStringList pieces = key.split(QLatin1Char('_'));
    for (QString& p : pieces)
        if (!p.isEmpty()) p[0] = p[0].toUpper();
    return pieces.join(QLatin1Char(' ')) + QLatin1Char(':');
}

}  // namespace

// Writes the known fields first, in the table's order, then the opening date and time, then the
// payload's remaining members in the order it yields them.
QString JsonPretty::pretty(const Json& payload, const QString& timestamp) {
    static const QList<QPair<const char*, QString>> known = {
        {"empresa", QStringLiteral("Empresa")},
        {"departamento", QStringLiteral("Departamento")},
        {"area", QStringLiteral("Área")},
        {"tipo_chamado", QStringLiteral("Tipo de Chamado")},
        {"prioridade", QStringLiteral("Prioridade")},
        {"titulo", QStringLiteral("Título")},
        {"descricao", QStringLiteral("Descrição")},
        {"usuario_email", QStringLiteral("Usuário Responsável")},
    };
    QString datePart;
    QString time;
    if (!timestamp.contains(QLatin1Char('T'))) {
        datePart = timestamp;
        time = QStringLiteral("-");
    } else {
        const QStringList pieces = timestamp.split(QLatin1Char('T'));
        datePart = pieces.value(0);
        const QString clock = pieces.value(1);
        // Cuts the fraction of a second: "10:20:30.123" becomes "10:20:30". Without a dot the text
        // after the "T" is kept as it came.
        const qsizetype dot = clock.indexOf(QLatin1Char('.'));
        time = dot < 0 ? clock : clock.left(dot);
    }
    const QStringList ymd = datePart.split(QLatin1Char('-'));
    // Only exactly three pieces are turned round to day/month/year; any other text is shown as
    // sent.
    const QString date = ymd.size() == 3 ? ymd[2] + QLatin1Char('/') + ymd[1] + QLatin1Char('/') + ymd[0] : datePart;

    // Null and blank values get no line at all, among the known fields as well as the others.
    const auto shown = [](const Json& v) { return !v.is_null() && !textOf(v).trimmed().isEmpty(); };
    QString out;
    for (const auto& [key, label] : known) {
        const Json& v = lenient::member(payload, key);
        if (shown(v)) out += line(label + QLatin1Char(':'), textOf(v));
    }
    out += line(QStringLiteral("Data de Abertura:"), date);
    out += line(QStringLiteral("Horário de Abertura:"), time);
    // The loop below needs an object, since key() on the iterator of another kind of value throws.
    if (!payload.is_object()) return out;
    for (auto it = payload.begin(); it != payload.end(); ++it) {
        const std::string& key = it.key();
        // Gets no line of its own, whatever it holds; the known field "usuario_email" names the
        // person responsible.
        if (key == "usuario") continue;
        // Known fields were handled above and would otherwise appear twice.
        if (std::any_of(known.cbegin(), known.cend(), [&](const auto& k) { return key == k.first; })) continue;
        if (!shown(it.value())) continue;
        out += line(keyLabel(json::toQString(key)), textOf(it.value()));
    }
    return out;
}
