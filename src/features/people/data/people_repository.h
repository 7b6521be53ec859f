#pragma once

#include "features/people/data/directory_user.h"
#include "features/people/data/offboarding_job.h"
#include "features/people/data/worker_status.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class ApiClient;

// What a bulk request queued and what the back end refused, per address.
struct BulkResult {
    QStringList created;
    QList<QPair<QString, QString>> rejected;  // e-mail, reason
};

// The back end's HR account actions and its directory search. Every call
// raises the shared client's failure unchanged; an answer of the wrong
// shape raises a failure of its own.
class PeopleRepository {
public:
    explicit PeopleRepository(ApiClient& api);

    QCoro::Task<QList<OffboardingJob>> listJobs();
    QCoro::Task<QList<OffboardingJob>> listOnLeave();
    QCoro::Task<WorkerStatus> workerStatus();
    // Dates go as YYYY-MM-DD; "return_date", "start_date" and
    // "mail_forward_to" only when given.
    QCoro::Task<BulkResult> createBulk(QStringList emails, JobType type, QString reason,
                                       std::optional<QDate> returnDate, std::optional<QDate> startDate,
                                       QString forwardTo);
    // Queues a reactivation of the person.
    QCoro::Task<void> createJob(QString targetEmail, QString targetName);
    QCoro::Task<void> postpone(QString id, QDate returnDate);
    QCoro::Task<void> setAutoReactivation(QString id, bool cancelled);
    // The names of the steps the worker will run again.
    QCoro::Task<QStringList> retryJob(QString id);
    QCoro::Task<QList<DirectoryUser>> searchUsers(QString query);

private:
    QCoro::Task<QList<OffboardingJob>> jobsAt(QString path);

    ApiClient& m_api;
};
