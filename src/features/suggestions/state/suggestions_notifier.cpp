#include "features/suggestions/state/suggestions_notifier.h"

#include "core/async/detached.h"
#include "core/auth/auth_controller.h"

#include <QPointer>

#include <algorithm>

namespace {
const QString kGenericFailure = QStringLiteral("Não foi possível carregar as especificações funcionais.");
const QString kWhat = QStringLiteral("EF list load");

QString signedInEmail(const AuthState& state) { return state.user ? state.user->email : QString(); }

// Whose sign-in loads the list at once: those whose screens show it. The
// list of anyone else is loaded when something of theirs needs it (a page,
// a sent EF), not refused at every sign-in.
bool showsTheList(const AuthState& state) {
    return state.user && (state.user->canApprovals() || state.user->canSuggestions());
}
}  // namespace

int SuggestionsState::awaitingManagers() const {
    return int(std::count_if(suggestions.cbegin(), suggestions.cend(), [](const Suggestion& s) {
        return s.status == SuggestionStatus::aguardandoGestor;
    }));
}

SuggestionsNotifier::SuggestionsNotifier(SuggestionRepository& repository, QObject* parent)
    : QObject(parent), m_repository(repository) {
    detached(load(), kWhat);
}

QCoro::Task<void> SuggestionsNotifier::load(bool mostrarCarregando) {
    QPointer<SuggestionsNotifier> self(this);
    SuggestionRepository& repository = m_repository;
    const quint64 generation = ++m_started;
    if (mostrarCarregando) {
        m_floor = generation;
        if (!m_state.isLoading()) publish(SuggestionsState{});
    }
    SuggestionsState next;
    try {
        next.suggestions = co_await repository.list();
        next.phase = SuggestionsState::Phase::data;
    } catch (const AppError& e) {
        next.phase = SuggestionsState::Phase::error;
        next.error = e;
    } catch (...) {
        next.phase = SuggestionsState::Phase::error;
        next.error = AppError(kGenericFailure);
    }
    // Something started later (or a change of person) already spoke.
    if (!self || generation < self->m_floor) co_return;
    self->m_floor = generation;
    self->publish(std::move(next));
}

QCoro::Task<void> SuggestionsNotifier::send(QString message, SuggestionCategory category, Json spec,
                                            QString targetArea) {
    QPointer<SuggestionsNotifier> self(this);
    co_await m_repository.send(std::move(message), category, std::move(spec), std::move(targetArea));
    if (!self) co_return;
    co_await self->load(false);
}

QCoro::Task<void> SuggestionsNotifier::update(QString id, SuggestionChanges changes) {
    QPointer<SuggestionsNotifier> self(this);
    co_await m_repository.update(std::move(id), std::move(changes));
    if (!self) co_return;
    co_await self->load(true);
}

QCoro::Task<void> SuggestionsNotifier::approve(QString id, bool approved, QString stage, QString comment) {
    QPointer<SuggestionsNotifier> self(this);
    co_await m_repository.approve(std::move(id), approved, std::move(comment), std::move(stage));
    if (!self) co_return;
    co_await self->load(true);
}

QCoro::Task<void> SuggestionsNotifier::deleteSuggestion(QString id) {
    if (m_state.hasError()) throw *m_state.error;
    QPointer<SuggestionsNotifier> self(this);
    SuggestionRepository& repository = m_repository;
    SuggestionsState kept;
    kept.phase = SuggestionsState::Phase::data;
    for (const Suggestion& s : m_state.suggestions)
        if (s.id != id) kept.suggestions << s;
    m_floor = ++m_started;
    publish(std::move(kept));
    bool failed = false;
    try {
        co_await repository.deleteSuggestion(std::move(id));
    } catch (...) {
        failed = true;
    }
    if (failed && self) co_await self->load(true);
}

void SuggestionsNotifier::reset() {
    m_floor = ++m_started;
    if (!m_state.isLoading()) publish(SuggestionsState{});
}

void SuggestionsNotifier::followSession(AuthController& auth) {
    connect(&auth, &AuthController::stateChanged, this,
            [this, email = signedInEmail(auth.state())](const AuthState& state) mutable {
                const QString now = signedInEmail(state);
                if (now == email) return;
                email = now;
                reset();
                if (showsTheList(state)) detached(load(), kWhat);
            });
}

void SuggestionsNotifier::publish(SuggestionsState state) {
    m_state = std::move(state);
    Q_EMIT changed(m_state);
}
