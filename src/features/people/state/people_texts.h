#pragma once

#include "features/people/data/offboarding_job.h"
#include "features/people/data/people_repository.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

struct DornellUser;

// The texts and rules of the people screen that need no widget.
namespace people_texts {

// Day/month/year from the value's own calendar fields, no zone conversion.
QString fmtDate(const QDate& day);
inline QString fmtDate(const QDateTime& moment) { return fmtDate(moment.date()); }
// In local time: "05/03/2025 às 09:07".
QString fmtDateTime(const QDateTime& moment);

// The plain-text receipt of a job, every line ended by a line feed.
QString comprovante(const OffboardingJob& job);

// What a status chip says: the scheduled day of a pending job whose start
// lies after `now`, else the status label.
QString statusChipText(const OffboardingJob& job, const QDateTime& now);

// Whether `user` may retry a job of `type`: terminations (and types this
// client does not know) need the termination right, the rest the block right.
bool podeRefazer(const DornellUser* user, JobType type);

// The failed steps' names, in step order, repeats included.
QStringList falhos(const OffboardingJob& job);

// A row of the list of people on temporary block.
struct LeaveLine {
    QString text;
    bool highlighted = false;
    enum class Icon { lockedClock, sync, bell } icon = Icon::sync;
};
LeaveLine leaveLine(const OffboardingJob& job, const QDate& today);

// Addresses found in pasted text, lower-cased, in order; a match glued to a
// letter, digit or mark before or after it ("produção@…", "…@x.com2") is
// skipped whole, not cut, and each word skipped is named once.
struct PastedAddresses {
    QStringList found;
    QStringList skipped;  // the whole words that held the skipped matches
};
PastedAddresses findAddresses(const QString& text);

// What the form holds when "Executar" is pressed.
struct ExecuteForm {
    std::optional<JobType> action;
    int selected = 0;
    std::optional<QDate> returnDate;
    std::optional<QDate> startDate;
    QString forward;  // as typed
};
// The first hint that stops the action, or none when the dialog may open.
std::optional<QString> validationHint(const ExecuteForm& form, const QDate& today);

// The snack after a bulk request: its text, and whether anything was queued.
QString bulkResultText(const BulkResult& result);

}  // namespace people_texts
