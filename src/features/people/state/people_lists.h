#pragma once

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
struct JobListState {
    enum class Phase { loading, data, error };
    Phase phase = Phase::loading;
    QList<OffboardingJob> jobs;  // only with data
    std::optional<AppError> error;

    bool isLoading() const { return phase == Phase::loading; }
    bool hasData() const { return phase == Phase::data; }
    bool hasError() const { return phase == Phase::error; }
    // Whether a job is queued or being carried out; false without data.
    bool anyInProgress() const;
};

// A job list of the people screen, kept for the life of the process. Loads
// may overlap; an answer never replaces what a load started later (or a
// change of person) published, and a failed silent load never speaks over a
// loud one still on its way. A change of person drops the list and every
// load on its way, and loads it again for a person with the right to it.
class JobListNotifier : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<QList<OffboardingJob>>()>;

    const JobListState& state() const { return m_state; }

    // Unless silent, shows loading first. A failed silent load keeps the
    // list on show. Never throws.
    QCoro::Task<void> load(bool silent = false);
    // Loads unless a list was loaded for this person or a load is on its way
    // (a screen that shows the list opens).
    void ensureLoaded();
    // A change of person drops the list; it is loaded again at once only for
    // a person who may read it.
    void followSession(AuthController& auth);

Q_SIGNALS:
    void changed(const JobListState& state);

protected:
    JobListNotifier(Fetch fetch, QObject* parent);

private:
    void publish(JobListState state);
    // The latest loud load is on its way and may still publish.
    bool loudLoadOnWay() const;

    Fetch m_fetch;
    JobListState m_state;
    quint64 m_started = 0;
    quint64 m_floor = 0;
    // The latest loud load while it is on its way (0 when none): only the
    // latest can still publish, as each raises the floor to itself.
    quint64 m_loudOnWay = 0;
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

    const std::optional<WorkerStatus>& last() const { return m_last; }
    // The last status aged by the time since it was fetched.
    std::optional<WorkerStatus> current() const;
    // The latest fetch failed after a status had arrived.
    bool isStale() const { return m_stale; }
    bool isFetching() const { return m_fetching; }

    // Forgets the status; every answer on its way is dropped.
    void reset();
    void followSession(AuthController& auth);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> fetch();

    PeopleRepository& m_repository;
    std::optional<WorkerStatus> m_last;
    QElapsedTimer m_fetchedAt;
    bool m_stale = false;
    bool m_fetching = false;
    quint64 m_started = 0;
    quint64 m_floor = 0;
};
