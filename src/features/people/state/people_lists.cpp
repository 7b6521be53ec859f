/*
 * Connects people repository calls to LoadableList members, which run the loads, hold the state
 * and report changes through callbacks that become Qt signals. The two job lists differ only in
 * the fetch they hand to the shared base, while the worker status adds a monotonic clock so that
 * its age can be worked out on reading. The repository is captured by reference and must outlive
 * these objects.
 */
#include "features/people/state/people_lists.h"

#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "features/people/data/people_repository.h"

#include <algorithm>

namespace {
const QString kLoadFailed = QStringLiteral("Não foi possível carregar.");
}  // namespace

bool JobListState::anyInProgress() const {
    return std::any_of(jobs.cbegin(), jobs.cend(), [](const OffboardingJob& j) { return JobStatusX::inProgress(j.status); });
}

JobListNotifier::JobListNotifier(Fetch fetch, const QString& what, QObject* parent)
    : QObject(parent), m_list(*this, std::move(fetch), {kLoadFailed, what}, [this] { Q_EMIT changed(m_list.state()); }) {
    // The first load is requested while only the base is built, so a fetch must not rely on the
    // derived object; those below use just the repository.
    m_list.ensureLoaded();
}

void JobListNotifier::followSession(AuthController& auth) {
    // Whoever may not read the lists would get a refusal: the screen loads
    // them if it ever opens.
    m_list.followSession(auth, [](const AuthState& state) { return state.user && state.user->canGenteGestao(); });
}

OffboardingJobsNotifier::OffboardingJobsNotifier(PeopleRepository& repository, QObject* parent)
    : JobListNotifier([&repository] { return repository.listJobs(); }, QStringLiteral("HR job list load"), parent) {}

OnLeaveNotifier::OnLeaveNotifier(PeopleRepository& repository, QObject* parent)
    : JobListNotifier([&repository] { return repository.listOnLeave(); }, QStringLiteral("on-leave list load"),
                      parent) {}

WorkerStatusProvider::WorkerStatusProvider(PeopleRepository& repository, QObject* parent)
    : QObject(parent),
      m_status(
          *this, [&repository] { return repository.workerStatus(); },
          {kLoadFailed, QStringLiteral("worker status")}, [this] { Q_EMIT changed(); },
          [](WorkerStatusState& next, WorkerStatus status) -> std::optional<AppError> {
              next.status = std::move(status);
              // Restarted as each status is stored, so the age counts from arrival and not from
              // the request.
              next.fetchedAt.start();
              return std::nullopt;
          }) {}

void WorkerStatusProvider::watch() {
    // A fetch that ended without a status leaves both conditions false, so the next watch tries
    // again.
    if (last() || m_status.loadsInFlight() > 0) return;
    detached(m_status.load(true), QStringLiteral("worker status"));
}

void WorkerStatusProvider::invalidate() { detached(m_status.load(true), QStringLiteral("worker status")); }

std::optional<WorkerStatus> WorkerStatusProvider::current() const {
    const WorkerStatusState& state = m_status.state();
    if (!state.status) return std::nullopt;
    // Whole seconds are passed on: 2999 ms ages the status by 2.
    return state.status->agedBy(state.fetchedAt.isValid() ? state.fetchedAt.elapsed() / 1000 : 0);
}
