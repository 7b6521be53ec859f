#include "features/folder_access/state/folder_notifiers.h"

#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "features/folder_access/data/folder_repository.h"

#include <QPointer>

#include <functional>

namespace {

const QString kUnknownFailure = QStringLiteral("Falha desconhecida.");

template <class T>
struct Reading {
    std::optional<T> value;
    std::optional<AppError> failure;
};

template <class T>
QCoro::Task<Reading<T>> readOnce(std::function<QCoro::Task<T>()> call) {
    Reading<T> reading;
    try {
        T value = co_await call();
        reading.value = std::move(value);
    } catch (const AppError& e) {
        reading.failure = e;
    } catch (const std::exception& e) {
        reading.failure = AppError(failureText(e));
    } catch (...) {
        reading.failure = AppError(kUnknownFailure);
    }
    co_return reading;
}

// The state a finished load leaves, or none when it leaves it as it is.
template <class T>
std::optional<FolderListState<T>> settled(const FolderListState<T>& current, Reading<T> reading, bool silent) {
    FolderListState<T> next;
    if (reading.value) {
        next.phase = FolderListState<T>::Phase::data;
        next.value = std::move(*reading.value);
        return next;
    }
    if (silent && current.hasData()) return std::nullopt;
    next.phase = FolderListState<T>::Phase::error;
    next.error = reading.failure;
    return next;
}

QString signedInEmail(const AuthState& state) { return state.user ? state.user->email : QString(); }

}  // namespace

void FolderListHolder::ensureLoaded() {
    if (m_started) return;
    detached(load(), QStringLiteral("folder-access list load"));
}

void FolderListHolder::followSession(AuthController& auth) {
    connect(&auth, &AuthController::stateChanged, this,
            [this, email = signedInEmail(auth.state())](const AuthState& state) mutable {
                const QString now = signedInEmail(state);
                if (now == email) return;
                email = now;
                m_barrier = ++m_generation;
                m_started = false;
                reset();
            });
}

quint64 FolderListHolder::beginLoad(bool silent) {
    const quint64 load = ++m_generation;
    if (!silent) m_barrier = load;
    m_started = true;
    ++m_inFlight;
    return load;
}

bool FolderListHolder::answerLands(quint64 load, bool withData) {
    if (load < m_barrier || load < m_landed) return false;
    // A failure is no newer data: an earlier answer still on its way may follow it.
    if (withData) m_landed = load;
    return true;
}

FolderRequestsNotifier::FolderRequestsNotifier(FolderRepository& repository, QObject* parent)
    : FolderListHolder(parent), m_repository(repository) {}

QCoro::Task<void> FolderRequestsNotifier::load(bool silent) {
    QPointer<FolderRequestsNotifier> self(this);
    FolderRepository& repository = m_repository;
    const quint64 generation = beginLoad(silent);
    if (!silent && !(m_state.isLoading())) {
        m_state = FolderRequestsState{};
        Q_EMIT changed();
    }
    Reading<FolderRequestsBundle> reading =
        co_await readOnce<FolderRequestsBundle>([&repository] { return repository.listRequests(); });
    if (!self) co_return;
    // A silent failure that keeps the data lands nothing.
    std::optional<FolderRequestsState> next = settled(self->m_state, std::move(reading), silent);
    --self->m_inFlight;
    if (!next || !self->answerLands(generation, next->hasData())) co_return;
    self->m_state = std::move(*next);
    Q_EMIT self->changed();
}

void FolderRequestsNotifier::reset() {
    m_state = FolderRequestsState{};
    Q_EMIT changed();
}

FolderGrantedNotifier::FolderGrantedNotifier(FolderRepository& repository, QObject* parent)
    : FolderListHolder(parent), m_repository(repository) {}

QCoro::Task<void> FolderGrantedNotifier::load(bool silent) {
    QPointer<FolderGrantedNotifier> self(this);
    FolderRepository& repository = m_repository;
    const quint64 generation = beginLoad(silent);
    if (!silent && !(m_state.isLoading())) {
        m_state = FolderGrantedState{};
        Q_EMIT changed();
    }
    Reading<QList<FolderRequest>> reading =
        co_await readOnce<QList<FolderRequest>>([&repository] { return repository.listGranted(); });
    if (!self) co_return;
    std::optional<FolderGrantedState> next = settled(self->m_state, std::move(reading), silent);
    --self->m_inFlight;
    if (!next || !self->answerLands(generation, next->hasData())) co_return;
    self->m_state = std::move(*next);
    Q_EMIT self->changed();
}

void FolderGrantedNotifier::reset() {
    m_state = FolderGrantedState{};
    Q_EMIT changed();
}
