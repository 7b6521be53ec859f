#include "features/people/state/people_lists.h"

#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "features/people/data/people_repository.h"

#include <QPointer>

#include <algorithm>

namespace {
const QString kLoadFailed = QStringLiteral("Não foi possível carregar.");

QString signedInEmail(const AuthState& state) { return state.user ? state.user->email.toLower() : QString(); }

// Calls `onChange` whenever the signed-in person changes.
void onPersonChange(QObject* owner, AuthController& auth, std::function<void(bool signedIn)> onChange) {
    QObject::connect(&auth, &AuthController::stateChanged, owner,
                     [email = signedInEmail(auth.state()), onChange = std::move(onChange)](
                         const AuthState& state) mutable {
                         const QString now = signedInEmail(state);
                         if (now == email) return;
                         email = now;
                         onChange(!now.isEmpty());
                     });
}
}  // namespace

bool JobListState::anyInProgress() const {
    return std::any_of(jobs.cbegin(), jobs.cend(), [](const OffboardingJob& j) { return JobStatusX::inProgress(j.status); });
}

JobListNotifier::JobListNotifier(Fetch fetch, QObject* parent) : QObject(parent), m_fetch(std::move(fetch)) {}

QCoro::Task<void> JobListNotifier::load(bool silent) {
    QPointer<JobListNotifier> self(this);
    const quint64 generation = ++m_started;
    if (!silent) {
        m_floor = generation;
        m_loudOnWay = generation;
        if (!m_state.isLoading()) publish(JobListState{});
    }
    JobListState next;
    bool failed = false;
    try {
        next.jobs = co_await m_fetch();
        next.phase = JobListState::Phase::data;
    } catch (const AppError& e) {
        failed = true;
        next.phase = JobListState::Phase::error;
        next.error = e;
    } catch (...) {
        failed = true;
        next.phase = JobListState::Phase::error;
        next.error = AppError(kLoadFailed);
    }
    if (!self) co_return;
    if (self->m_loudOnWay == generation) self->m_loudOnWay = 0;
    if (generation < self->m_floor) co_return;
    if (failed && silent) {
        // A failed silent load keeps what is on show, and leaves the word to
        // a loud load still on its way (its answer may come after this).
        if (self->m_state.hasData() || self->loudLoadOnWay()) co_return;
    }
    self->m_floor = generation;
    self->publish(std::move(next));
}

void JobListNotifier::ensureLoaded() {
    if (m_state.isLoading() && !loudLoadOnWay()) detached(load(), QStringLiteral("HR job list load"));
}

bool JobListNotifier::loudLoadOnWay() const { return m_loudOnWay != 0 && m_loudOnWay >= m_floor; }

void JobListNotifier::followSession(AuthController& auth) {
    onPersonChange(this, auth, [this, &auth](bool) {
        m_floor = ++m_started;
        if (!m_state.isLoading()) publish(JobListState{});
        // Whoever may not read the lists would get a refusal: the screen
        // loads them if it ever opens.
        const std::optional<DornellUser>& user = auth.state().user;
        if (user && user->canGenteGestao()) detached(load(), QStringLiteral("HR job list load"));
    });
}

void JobListNotifier::publish(JobListState state) {
    m_state = std::move(state);
    Q_EMIT changed(m_state);
}

OffboardingJobsNotifier::OffboardingJobsNotifier(PeopleRepository& repository, QObject* parent)
    : JobListNotifier([&repository] { return repository.listJobs(); }, parent) {
    detached(load(), QStringLiteral("HR job list load"));
}

OnLeaveNotifier::OnLeaveNotifier(PeopleRepository& repository, QObject* parent)
    : JobListNotifier([&repository] { return repository.listOnLeave(); }, parent) {
    detached(load(), QStringLiteral("on-leave list load"));
}

WorkerStatusProvider::WorkerStatusProvider(PeopleRepository& repository, QObject* parent)
    : QObject(parent), m_repository(repository) {}

void WorkerStatusProvider::watch() {
    if (m_last || m_fetching) return;
    detached(fetch(), QStringLiteral("worker status"));
}

void WorkerStatusProvider::invalidate() { detached(fetch(), QStringLiteral("worker status")); }

std::optional<WorkerStatus> WorkerStatusProvider::current() const {
    if (!m_last) return std::nullopt;
    return m_last->agedBy(m_fetchedAt.isValid() ? m_fetchedAt.elapsed() / 1000 : 0);
}

QCoro::Task<void> WorkerStatusProvider::fetch() {
    QPointer<WorkerStatusProvider> self(this);
    PeopleRepository& repository = m_repository;
    const quint64 generation = ++m_started;
    m_fetching = true;
    std::optional<WorkerStatus> got;
    try {
        got = co_await repository.workerStatus();
    } catch (...) {
    }
    if (!self || generation < self->m_floor) co_return;
    self->m_floor = generation;
    self->m_fetching = false;
    if (got) {
        self->m_last = got;
        self->m_fetchedAt.start();
        self->m_stale = false;
    } else {
        self->m_stale = self->m_last.has_value();
    }
    Q_EMIT self->changed();
}

void WorkerStatusProvider::reset() {
    m_floor = ++m_started;
    m_fetching = false;
    m_stale = false;
    m_fetchedAt.invalidate();
    if (m_last) {
        m_last.reset();
        Q_EMIT changed();
    }
}

void WorkerStatusProvider::followSession(AuthController& auth) {
    onPersonChange(this, auth, [this](bool) { reset(); });
}
