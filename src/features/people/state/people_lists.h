#pragma once

#include "core/async/loadable_list.h"
#include "features/people/data/offboarding_job.h"
#include "features/people/data/worker_status.h"
#include "platform/app_error.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class AuthController;
class PeopleRepository;

// A job list as last loaded: loading, the list, or the failure.
struct JobListState : LoadPhase {
    QList<OffboardingJob> jobs;  // only with data
    // Whether a job is queued or being carried out; false without data.
    bool anyInProgress() const;
};

// A job list of the people screen, kept for the life of the process; loads
// overlap as LoadableList says. A change of person drops the list and every
// load on its way, and loads it again for a person with the right to it.
class JobListNotifier : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<QList<OffboardingJob>>()>;

    const JobListState& state() const { return m_list.state(); }

    // Unless silent, shows loading first. A failed silent load keeps the
    // list on show, with the failure beside it. Never throws.
    QCoro::Task<void> load(bool silent = false) { return m_list.load(silent); }
    // Loads unless a load began for this person (a screen that shows the list opens).
    void ensureLoaded() { m_list.ensureLoaded(); }
    // A change of person drops the list; it is loaded again at once only for
    // a person who may read it.
    void followSession(AuthController& auth);

Q_SIGNALS:
    void changed(const JobListState& state);

protected:
    JobListNotifier(Fetch fetch, const QString& what, QObject* parent);

private:
    LoadableList<JobListState, &JobListState::jobs> m_list;
};

// Every job; loads once at creation.
class OffboardingJobsNotifier final : public JobListNotifier {
    Q_OBJECT
public:
    explicit OffboardingJobsNotifier(PeopleRepository& repository, QObject* parent = nullptr);
};

// The people blocked temporarily now; loads once at creation.
class OnLeaveNotifier final : public JobListNotifier {
    Q_OBJECT
public:
    explicit OnLeaveNotifier(PeopleRepository& repository, QObject* parent = nullptr);
};

// The worker's health as last fetched.
struct WorkerStatusState : LoadPhase {
    std::optional<WorkerStatus> status;  // only with data
    QElapsedTimer fetchedAt;             // monotonic, since the status arrived
};

// The worker's health: fetched at the first watch and again at every
// invalidation. The last status stays with the moment it was fetched
// (monotonic), so it can be aged, and whether the latest fetch failed.
class WorkerStatusProvider final : public QObject {
    Q_OBJECT
public:
    explicit WorkerStatusProvider(PeopleRepository& repository, QObject* parent = nullptr);

    // Fetches unless a status arrived or a fetch runs.
    void watch();
    // Fetches again; the last status stays on show meanwhile.
    void invalidate();

    const std::optional<WorkerStatus>& last() const { return m_status.state().status; }
    // The last status aged by the time since it was fetched.
    std::optional<WorkerStatus> current() const;
    // The latest fetch failed after a status had arrived.
    bool isStale() const { return m_status.state().hasData() && m_status.state().error.has_value(); }

    // Forgets the status; every answer on its way is dropped.
    void reset() { m_status.reset(); }
    void followSession(AuthController& auth) { m_status.followSession(auth); }

Q_SIGNALS:
    void changed();

private:
    LoadableList<WorkerStatusState, &WorkerStatusState::status, WorkerStatus> m_status;
};
