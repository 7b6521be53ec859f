#pragma once

#include "core/json.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The kind of account action. `unknown` is a type the back end sent that
// this client does not know; it is shown by its wire text and never taken
// for one of the others.
enum class JobType { desligamento, licenca, ferias, afastamento, reativacao, unknown };

namespace JobTypeX {
// The five known types, in their declared order.
QList<JobType> known();
QString wire(JobType type);
// Exact comparison; a text that is no known type gives `unknown`.
JobType fromApi(const QString& text);
// The label shown to users; `wireText` stands for an unknown type.
QString label(JobType type, const QString& wireText = {});
// The label up to its first space ("Licença").
QString shortLabel(JobType type, const QString& wireText = {});
// The blocks that carry a return date and an optional start date.
bool isTemporary(JobType type);
}  // namespace JobTypeX

// The colour every view of the people screen gives the type.
QColor actionColor(JobType type);

// The state of a job, owned by the back end. `unknown` is a state this
// client does not know: shown by its wire text, not in progress.
enum class JobStatus { pending, running, done, failed, partial, unknown };

namespace JobStatusX {
JobStatus fromApi(const QString& text);
QString label(JobStatus status, const QString& wireText = {});
// Queued or being carried out: the screen follows jobs in these states.
bool inProgress(JobStatus status);
}  // namespace JobStatusX

// One step the worker reported for a job.
struct JobStep {
    QString name;
    bool ok = false;
    QString detail;

    static inline const QString kUnnamed = QStringLiteral("passo sem nome");
    static inline const QString kUnreadable = QStringLiteral("formato não reconhecido");
    static constexpr int kMaxItemText = 120;

    static JobStep fromJson(const Json& map);
    // Items that are not objects become an unreadable step, never a failure.
    static QList<JobStep> listFromJson(const Json& value);

    bool operator==(const JobStep&) const = default;
};

// One account action on one person, as the back end lists it.
struct OffboardingJob {
    QString id;
    QString targetEmail;
    QString targetName;
    JobType type = JobType::licenca;
    QString typeWire;  // the type as sent, shown for an unknown one
    JobStatus status = JobStatus::pending;
    QString statusWire;
    QString reason;
    std::optional<QDateTime> returnDate;
    std::optional<QDateTime> scheduledFor;
    bool autoReactivateCancelled = false;
    QString mailForwardTo;
    QString createdBy;
    QDateTime createdAt;
    std::optional<QDateTime> finishedAt;
    QList<JobStep> steps;

    // `now` stands in for a missing creation date.
    static OffboardingJob fromJson(const Json& map, const QDateTime& now = QDateTime::currentDateTime());
    // The wire's dates: "Z" or an offset as given, a bare date at local
    // midnight, a date-time without a zone as UTC; anything else none.
    static std::optional<QDateTime> date(const Json& value);

    QString typeLabel() const { return JobTypeX::label(type, typeWire); }
    QString statusLabel() const { return JobStatusX::label(status, statusWire); }
    // The name, else the e-mail.
    QString displayName() const { return targetName.isEmpty() ? targetEmail : targetName; }
    // Calendar days from `today` to the return date's own day; none without one.
    std::optional<int> daysUntilReturn(const QDate& today = QDate::currentDate()) const;
    bool todosOsPassosOk() const;
    bool statusContradizPassos() const;

    bool operator==(const OffboardingJob&) const = default;
};
