/*
 * Turns the back end's job JSON into OffboardingJob values and supplies the texts and colours that
 * go with job types and statuses. Two tables drive the lookups in both directions, and a value
 * without a row falls back to `unknown` or to its wire text. OffboardingJob::fromJson keeps the
 * text as sent beside the enum, so an unknown type or status can still be shown. Dates that do not
 * parse become empty optionals, and malformed steps become failed ones, so one bad field does not
 * lose the job.
 */
#include "features/people/data/offboarding_job.h"

#include "core/text_cut.h"

#include <QTimeZone>

#include <algorithm>

namespace {

struct TypeRow {
    JobType type;
    const char* wire;
    const char* label;
    QRgb colour;
};

// The row order is the order known() returns. `unknown` has no row on purpose of the lookups
// below: a search for it runs off the end and reaches each function's fallback.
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

// `unknown` gives an empty text, so the original wording of such a type survives only in
// OffboardingJob::typeWire.
QString wire(JobType type) {
    for (const TypeRow& row : kTypes)
        if (row.type == type) return QString::fromUtf8(row.wire);
    return {};
}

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

// An unknown type's wire text is cut in the same way; a text without a space comes back whole.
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

bool inProgress(JobStatus status) { return status == JobStatus::pending || status == JobStatus::running; }

}  // namespace JobStatusX

JobStep JobStep::fromJson(const Json& map) {
    JobStep step;
    const QString name = text(map, "name");
    // Trimming serves only the blank test: a name of spaces becomes kUnnamed, while " abc" is kept
    // with its space.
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
        // The cut point comes from wholeCharacterPrefixLength because QString counts UTF-16 units,
        // and a flat cut at kMaxItemText could split a surrogate pair. The ellipsis is added after
        // the cut, on top of that limit.
        QString shown = lenient::textFormOf(item, QStringLiteral("null"));
        if (shown.size() > kMaxItemText)
            shown = shown.left(wholeCharacterPrefixLength(shown, kMaxItemText)) + QStringLiteral("…");
        steps << JobStep{kUnreadable, false, QStringLiteral("O worker enviou um item que não é um passo: ") + shown};
    }
    return steps;
}

namespace {
// The number written by `count` ASCII digits at `at`; -1 when they are not there.
int digitsAt(QStringView s, qsizetype at, int count) {
    // The bounds are tested first, so date() may probe past the end of a short text and simply get
    // -1.
    if (at < 0 || at + count > s.size()) return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = s[i].unicode();
        // Only ASCII digits pass; QChar's own digit test would also accept those of other scripts.
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Only the upper end is checked, so `at` must not be negative; date() starts from fixed positions
// and only moves forward.
bool charAt(QStringView s, qsizetype at, char16_t c) { return at < s.size() && s[at].unicode() == c; }
}  // namespace

// Read by hand rather than by pattern: a history of thousands of jobs reads
// two or three dates each within one reload.
std::optional<QDateTime> OffboardingJob::date(const Json& value) {
    const QString raw = lenient::textFormOf(value);
    if (raw.isEmpty()) return std::nullopt;
    // The view points into `raw`, which must stay alive and unchanged until the parse ends.
    const QStringView s = QStringView(raw).trimmed();
    // YYYY-MM-DD
    const int year = digitsAt(s, 0, 4), month = digitsAt(s, 5, 2), dayOfMonth = digitsAt(s, 8, 2);
    if (year < 0 || month < 0 || dayOfMonth < 0 || !charAt(s, 4, u'-') || !charAt(s, 7, u'-')) return std::nullopt;
    const QDate day(year, month, dayOfMonth);
    if (s.size() == 10) {
        // Well-formed digits can still name no real day: "2024-02-30" passes the checks above and
        // is refused here.
        if (!day.isValid()) return std::nullopt;
        return QDateTime(day, QTime(0, 0));
    }
    // [T ]HH:MM[:SS[(.|,)fraction]][Z|±HH[:]MM]
    if (!charAt(s, 10, u'T') && !charAt(s, 10, u' ')) return std::nullopt;
    // Positions are fixed up to the minutes. In "2024-05-01T10:30" the hour is at 11, the colon at
    // 13 and the minute at 14, so 16 is the first position after them; from there on `at` tracks
    // the optional parts.
    const int hour = digitsAt(s, 11, 2), minute = digitsAt(s, 14, 2);
    if (hour < 0 || minute < 0 || !charAt(s, 13, u':')) return std::nullopt;
    qsizetype at = 16;
    int second = 0, ms = 0;
    if (charAt(s, at, u':')) {
        if ((second = digitsAt(s, at + 1, 2)) < 0) return std::nullopt;
        at += 3;
        if (charAt(s, at, u'.') || charAt(s, at, u',')) {
            // `at` runs over every digit of the fraction, but only three count and the rest are
            // dropped without rounding: ".9996" gives 999 ms.
            const qsizetype from = ++at;
            while (digitsAt(s, at, 1) >= 0) ++at;
            // A separator without a digit after it makes the whole date unreadable.
            if (at == from) return std::nullopt;
            // The first three digits, padded: ".5" is 500 ms.
            for (qsizetype i = from; i < from + 3; ++i) ms = ms * 10 + (i < at ? digitsAt(s, i, 1) : 0);
        }
    }
    // Stays empty both for "Z" and for a text without a zone, since both are read as UTC at the
    // end.
    std::optional<int> offset;
    if (charAt(s, at, u'Z')) {
        ++at;
    } else if (charAt(s, at, u'+') || charAt(s, at, u'-')) {
        const int sign = charAt(s, at, u'-') ? -1 : 1;
        const int offsetHours = digitsAt(s, at + 1, 2);
        // The colon between hours and minutes is optional: "-03:00" gives -10800 seconds and
        // "+0530" gives 19800. `at` may step past the end on a short text, but digitsAt then
        // returned -1 and the next check refuses it.
        at += 3;
        if (charAt(s, at, u':')) ++at;
        const int offsetMinutes = digitsAt(s, at, 2);
        at += 2;
        if (offsetHours < 0 || offsetMinutes < 0) return std::nullopt;
        if (offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
        offset = sign * (offsetHours * 3600 + offsetMinutes * 60);
    }
    // Anything left over refuses the date, so "2024-05-01T10:30Zx" is not read as its valid
    // beginning.
    if (at != s.size()) return std::nullopt;
    const QTime time(hour, minute, second, ms);
    // QTime decides the clock ranges, so hour 24 and second 60 are refused here.
    if (!day.isValid() || !time.isValid()) return std::nullopt;
    if (!offset) return QDateTime(day, time, QTimeZone::utc());
    // The value keeps the sender's offset, and so the sender's calendar day:
    // "2024-05-01T23:30-03:00" has the date 1 May, though it is 2 May in UTC. daysUntilReturn()
    // counts with that day.
    return QDateTime(day, time, QTimeZone(*offset));
}

OffboardingJob OffboardingJob::fromJson(const Json& map, const QDateTime& now) {
    OffboardingJob job;
    job.id = text(map, "id");
    if (lenient::has(map, "target_email"))
        job.targetEmail = text(map, "target_email");
    else
        job.targetEmail = text(map, "target");
    job.targetName = text(map, "target_name");
    // A job without a type reads as "licenca", and one without a status as "pending". The enums
    // are derived from these same texts, so each pair must be changed together.
    job.typeWire = text(map, "type", QStringLiteral("licenca"));
    job.type = JobTypeX::fromApi(job.typeWire);
    job.statusWire = text(map, "status", QStringLiteral("pending"));
    job.status = JobStatusX::fromApi(job.statusWire);
    job.reason = text(map, "reason");
    job.returnDate = date(lenient::member(map, "return_date"));
    job.scheduledFor = date(lenient::member(map, "agendado_para"));
    job.autoReactivateCancelled = lenient::isTrue(map, "auto_reactivate_cancelled");
    job.mailForwardTo = text(map, "mail_forward_to");
    // Without a forwarding address the first mailbox delegate stands in; further delegates are not
    // kept.
    if (job.mailForwardTo.isEmpty()) {
        const Json& delegates = lenient::member(map, "mailbox_delegates");
        if (delegates.is_array() && !delegates.empty()) job.mailForwardTo = lenient::textFormOf(delegates.front());
    }
    job.createdBy = text(map, "created_by");
    // An unreadable creation date is replaced by `now` too, not just a missing one.
    job.createdAt = date(lenient::member(map, "created_at")).value_or(now);
    job.finishedAt = date(lenient::member(map, "finished_at"));
    job.steps = JobStep::listFromJson(lenient::member(map, "steps"));
    return job;
}

std::optional<int> OffboardingJob::daysUntilReturn(const QDate& today) const {
    if (!returnDate) return std::nullopt;
    // Negative once the day has passed: a return on 8 May seen on 10 May gives -2.
    return int(today.daysTo(returnDate->date()));
}

bool OffboardingJob::todosOsPassosOk() const {
    // The empty case needs its own test, because std::all_of is true for an empty range and a job
    // without reported steps would count as all done.
    return !steps.isEmpty() && std::all_of(steps.cbegin(), steps.cend(), [](const JobStep& s) { return s.ok; });
}

bool OffboardingJob::statusContradizPassos() const {
    return (status == JobStatus::failed || status == JobStatus::partial) && todosOsPassosOk();
}
