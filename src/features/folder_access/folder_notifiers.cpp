/*
 * Loads the two folder-access lists and holds the state the screen reads. A load takes a
 * generation number, asks the repository through readOnce, which hands a failure back as a value,
 * and lets settled work out the next state. That state is published only if neither a later load
 * nor a change of person has raised the generation meanwhile. followSession raises it and resets
 * the list, so nothing of one person is left for the next.
 */
#include "features/folder_access/folder_notifiers.h"

#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "features/folder_access/folder_repository.h"

#include <QPointer>

#include <functional>

namespace {

const QString kUnknownFailure = QStringLiteral("Falha desconhecida.");

template <class T>
struct Reading {
    std::optional<T> value;
    std::optional<AppError> failure;
};

// Catching here gives load a single path after its await, whether the call worked or not. One of
// the two members of the result is set, never both.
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
    // A silent load that fails leaves the list on show as it is; with no data yet, the error is
    // shown even so.
    if (silent && current.hasData()) return std::nullopt;
    next.phase = FolderListState<T>::Phase::error;
    next.error = reading.failure;
    return next;
}

// The e-mail stands for the person. Nobody signed in is the empty text, so signing out counts as a
// change too.
QString signedInEmail(const AuthState& state) { return state.user ? state.user->email : QString(); }

}  // namespace

void FolderListHolder::ensureLoaded() {
    // load sets m_started before it first awaits, so a second call while the first load is under
    // way starts nothing.
    if (m_started) return;
    detached(load(), QStringLiteral("folder-access list load"));
}

void FolderListHolder::followSession(AuthController& auth) {
    connect(&auth, &AuthController::stateChanged, this,
            [this, email = signedInEmail(auth.state())](const AuthState& state) mutable {
                const QString now = signedInEmail(state);
                // A session change that keeps the e-mail leaves the lists alone.
                if (now == email) return;
                email = now;
                // Makes load drop an answer still on its way for the earlier person.
                ++m_generation;
                // Lets ensureLoaded work again; nothing is loaded from here.
                m_started = false;
                reset();
            });
}

FolderRequestsNotifier::FolderRequestsNotifier(FolderRepository& repository, QObject* parent)
    : FolderListHolder(parent), m_repository(repository) {}

QCoro::Task<void> FolderRequestsNotifier::load(bool silent) {
    // The notifier may be destroyed while the request is out, so after the await members are
    // reached only through this pointer.
    QPointer<FolderRequestsNotifier> self(this);
    FolderRepository& repository = m_repository;
    // Silent loads count as well: with loads 4 and 5 out, only the answer to 5 is published,
    // whichever arrives first.
    const quint64 generation = ++m_generation;
    m_started = true;
    ++m_inFlight;
    // A silent load leaves the shown list in place while it runs. When the state is loading
    // already, the reset would just repeat the signal.
    if (!silent && !(m_state.isLoading())) {
        m_state = FolderRequestsState{};
        Q_EMIT changed();
    }
    Reading<FolderRequestsBundle> reading =
        co_await readOnce<FolderRequestsBundle>([&repository] { return repository.listRequests(); });
    if (!self) co_return;
    // Lowered before the generation is compared, because an overtaken load has ended too.
    --self->m_inFlight;
    // Overtaken by a later load or by a change of person.
    if (generation != self->m_generation) co_return;
    std::optional<FolderRequestsState> next = settled(self->m_state, std::move(reading), silent);
    if (!next) co_return;
    self->m_state = std::move(*next);
    Q_EMIT self->changed();
}

void FolderRequestsNotifier::reset() {
    m_state = FolderRequestsState{};
    Q_EMIT changed();
}

FolderGrantedNotifier::FolderGrantedNotifier(FolderRepository& repository, QObject* parent)
    : FolderListHolder(parent), m_repository(repository) {}

// The same steps as FolderRequestsNotifier::load over the other list; a change to the order of one
// belongs in both.
QCoro::Task<void> FolderGrantedNotifier::load(bool silent) {
    QPointer<FolderGrantedNotifier> self(this);
    FolderRepository& repository = m_repository;
    const quint64 generation = ++m_generation;
    m_started = true;
    ++m_inFlight;
    if (!silent && !(m_state.isLoading())) {
        m_state = FolderGrantedState{};
        Q_EMIT changed();
    }
    Reading<QList<FolderRequest>> reading =
        co_await readOnce<QList<FolderRequest>>([&repository] { return repository.listGranted(); });
    if (!self) co_return;
    --self->m_inFlight;
    if (generation != self->m_generation) co_return;
    std::optional<FolderGrantedState> next = settled(self->m_state, std::move(reading), silent);
    if (!next) co_return;
    self->m_state = std::move(*next);
    Q_EMIT self->changed();
}

void FolderGrantedNotifier::reset() {
    m_state = FolderGrantedState{};
    Q_EMIT changed();
}
