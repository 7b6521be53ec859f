/*
 * Turns a job record from the back end's JSON into an OffboardingJob and its steps, and maps job
 * types and statuses to labels and colours. Two static tables drive the mapping: a text they don't
 * hold becomes the unknown value, while the raw text is kept beside it and can serve as the label.
 * Dates go through one strict parser that answers none for what it can't read. Questions about a
 * parsed job, such as the days left until the return, are worked out from its fields on request.
 */
#include "features/people/offboarding_job.h"

#include "core/text_cut.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace {

struct TypeRow {
    JobType type;
    const char* wire;
    const char* label;
    QRgb colour;
};

// The row order is the order known() returns. A type without a row has no wire text, is labelled
// with the caller's raw text and painted in kUnknownColour.
const TypeRow kTypes[] = {
    {JobType::desligamento, "desligamento", "Desligamento", 0xFFC62828},
    {JobType::licenca, "licenca", "Licença maternidade/paternidade", 0xFFF59E0B},
    {JobType::ferias, "ferias", "Férias", 0xFF0EA5C7},
    {JobType::afastamento, "afastamento", "Afastamento", 0xFF6B5BD2},
    {JobType::reativacao, "reativacao", "Reativação", 0xFF2E7D32},
};

struct StatusRow {
    JobStatus status;
    const char* wire;
    const char* label;
};

const StatusRow kStatuses[] = {
    {JobStatus::pending, "pending", "Na fila"},   {JobStatus::running, "running", "Executando"},
    {JobStatus::done, "done", "Concluído"},       {JobStatus::failed, "failed", "Falhou"},
    {JobStatus::partial, "partial", "Parcial"},
};

constexpr QRgb kUnknownColour = 0xFF757575;

QString text(const Json& map, std::string_view key, const QString& fallback = {}) {
    return lenient::textForm(map, key, fallback);
}

}  // namespace

namespace JobTypeX {

QList<JobType> known() {
    QList<JobType> out;
    for (const TypeRow& row : kTypes) out << row.type;
    return out;
}

QString wire(JobType type) {
    for (const TypeRow& row : kTypes)
        if (row.type == type) return QString::fromUtf8(row.wire);
    return {};
}

// The match is exact: "Ferias" or " ferias" gives unknown.
JobType fromApi(const QString& value) {
    for (const TypeRow& row : kTypes)
        if (value == QLatin1String(row.wire)) return row.type;
    return JobType::unknown;
}

QString label(JobType type, const QString& wireText) {
    for (const TypeRow& row : kTypes)
        if (row.type == type) return QString::fromUtf8(row.label);
    return wireText;
}

// Cuts the label at its first space: "Licença maternidade/paternidade" becomes "Licença", while
// "Férias" has no space and comes back whole. The raw text of an unknown type is cut the same way.
QString shortLabel(JobType type, const QString& wireText) {
    const QString whole = label(type, wireText);
    const qsizetype space = whole.indexOf(QLatin1Char(' '));
    return space < 0 ? whole : whole.left(space);
}

bool isTemporary(JobType type) {
    return type == JobType::licenca || type == JobType::ferias || type == JobType::afastamento;
}

}  // namespace JobTypeX

QColor actionColor(JobType type) {
    for (const TypeRow& row : kTypes)
        if (row.type == type) return QColor::fromRgba(row.colour);
    return QColor::fromRgba(kUnknownColour);
}

namespace JobStatusX {

JobStatus fromApi(const QString& value) {
    for (const StatusRow& row : kStatuses)
        if (value == QLatin1String(row.wire)) return row.status;
    return JobStatus::unknown;
}

QString label(JobStatus status, const QString& wireText) {
    for (const StatusRow& row : kStatuses)
        if (row.status == status) return QString::fromUtf8(row.label);
    return wireText;
}

// An unknown status counts as not in progress.
bool inProgress(JobStatus status) { return status == JobStatus::pending || status == JobStatus::running; }

}  // namespace JobStatusX

// A name of blanks alone is replaced by kUnnamed; any other name is kept untrimmed.
JobStep JobStep::fromJson(const Json& map) {
    JobStep step;
    const QString name = text(map, "name");
    step.name = name.trimmed().isEmpty() ? kUnnamed : name;
    step.ok = lenient::isTrue(map, "ok");
    step.detail = text(map, "detail");
    return step;
}

QList<JobStep> JobStep::listFromJson(const Json& value) {
    QList<JobStep> steps;
    if (!value.is_array()) return steps;
    for (const Json& item : value) {
        if (item.is_object()) {
            steps << fromJson(item);
            continue;
        }
        QString shown = lenient::textFormOf(item, QStringLiteral("null"));
        if (shown.size() > kMaxItemText)
            shown = shown.left(wholeCharacterPrefixLength(shown, kMaxItemText)) + QStringLiteral("…");
        steps << JobStep{kUnreadable, false, QStringLiteral("O worker enviou um item que não é um passo: ") + shown};
    }
    return steps;
}

// A bare date becomes local midnight, a date-time without a zone or with "Z" is read as UTC, and
// one with an offset keeps that offset. Empty, malformed or impossible values give none.
std::optional<QDateTime> OffboardingJob::date(const Json& value) {
    const QString raw = lenient::textFormOf(value);
    if (raw.isEmpty()) return std::nullopt;
    const QString trimmed = raw.trimmed();
    static const QRegularExpression bareDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (bareDate.match(trimmed).hasMatch()) {
        // The pattern checks digits, not the calendar: "2025-02-30" matches it and is refused
        // here.
        const QDate day = QDate::fromString(trimmed, Qt::ISODate);
        if (!day.isValid()) return std::nullopt;
        return QDateTime(day, QTime(0, 0));
    }
    static const QRegularExpression shape(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2})[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?(Z|[+-]\\d{2}:?\\d{2})?$"));
    const QRegularExpressionMatch m = shape.match(trimmed);
    if (!m.hasMatch()) return std::nullopt;
    const QDate day = QDate::fromString(m.captured(1), Qt::ISODate);
    const int hour = m.captured(2).toInt();
    const int minute = m.captured(3).toInt();
    const int second = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    // Pads, then cuts to three digits: "5" becomes "500", 500 ms, and "123456" becomes "123", 123
    // ms, without rounding.
    const int ms = m.captured(5).isEmpty() ? 0 : (m.captured(5) + QStringLiteral("00")).left(3).toInt();
    const QTime time(hour, minute, second, ms);
    if (!day.isValid() || !time.isValid()) return std::nullopt;
    const QString zone = m.captured(6);
    if (zone.isEmpty() || zone == QLatin1String("Z")) return QDateTime(day, time, QTimeZone::utc());
    QString digits = zone.mid(1);
    digits.remove(QLatin1Char(':'));
    const int offsetHours = digits.left(2).toInt();
    const int offsetMinutes = digits.mid(2, 2).toInt();
    if (offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    // The sign applies to hours and minutes together: "-03:30" gives -(10800 + 1800) = -12600
    // seconds.
    return QDateTime(day, time, QTimeZone(sign * (offsetHours * 3600 + offsetMinutes * 60)));
}

OffboardingJob OffboardingJob::fromJson(const Json& map, const QDateTime& now) {
    OffboardingJob job;
    job.id = text(map, "id");
    if (lenient::has(map, "target_email"))
        job.targetEmail = text(map, "target_email");
    else
        job.targetEmail = text(map, "target");
    job.targetName = text(map, "target_name");
    // The fallback text goes through fromApi like a received one, so typeWire and type stay in
    // step; the status below works the same way.
    job.typeWire = text(map, "type", QStringLiteral("licenca"));
    job.type = JobTypeX::fromApi(job.typeWire);
    job.statusWire = text(map, "status", QStringLiteral("pending"));
    job.status = JobStatusX::fromApi(job.statusWire);
    job.reason = text(map, "reason");
    job.returnDate = date(lenient::member(map, "return_date"));
    job.scheduledFor = date(lenient::member(map, "agendado_para"));
    job.autoReactivateCancelled = lenient::isTrue(map, "auto_reactivate_cancelled");
    job.mailForwardTo = text(map, "mail_forward_to");
    // Without a forwarding address, the first mailbox delegate stands in; further delegates are
    // not read.
    if (job.mailForwardTo.isEmpty()) {
        const Json& delegates = lenient::member(map, "mailbox_delegates");
        if (delegates.is_array() && !delegates.empty()) job.mailForwardTo = lenient::textFormOf(delegates.front());
    }
    job.createdBy = text(map, "created_by");
    // Unlike the other dates, this one is never none: a missing or unreadable value becomes the
    // caller's `now`.
    job.createdAt = date(lenient::member(map, "created_at")).value_or(now);
    job.finishedAt = date(lenient::member(map, "finished_at"));
    job.steps = JobStep::listFromJson(lenient::member(map, "steps"));
    return job;
}

// Zero on the day itself and negative once it has passed: a return on the 10th gives 3 on the 7th
// and -2 on the 12th.
std::optional<int> OffboardingJob::daysUntilReturn(const QDate& today) const {
    if (!returnDate) return std::nullopt;
    return int(today.daysTo(returnDate->date()));
}

// all_of is true for an empty list, so a job without steps has to be ruled out first.
bool OffboardingJob::todosOsPassosOk() const {
    return !steps.isEmpty() && std::all_of(steps.cbegin(), steps.cend(), [](const JobStep& s) { return s.ok; });
}

bool OffboardingJob::statusContradizPassos() const {
    return (status == JobStatus::failed || status == JobStatus::partial) && todosOsPassosOk();
}
