/*
 * Holds the shared EF list and carries out the changes made to it. Sending, updating and voting
 * wait for the repository and then reload, so the list shows what the back end holds; deleting
 * removes the EF from the list first and reloads only on failure. Each takes a ticket before
 * waiting and leaves the notifier alone if it has gone meanwhile.
 */
#include "features/suggestions/state/suggestions_notifier.h"

#include "core/async/detached.h"
#include "core/auth/auth_controller.h"

#include <QPointer>

#include <algorithm>

namespace {
const QString kGenericFailure = QStringLiteral("Não foi possível carregar as especificações funcionais.");
const QString kWhat = QStringLiteral("EF list load");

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
    : QObject(parent),
      m_repository(repository),
      m_list(*this, [&repository] { return repository.list(); }, {kGenericFailure, kWhat},
             [this] { Q_EMIT changed(m_list.state()); }) {
    // A failed reload of the EFs shows the error alone, silent or not.
    m_list.setFailureReplacesData(true);
    // Started after the failure rule is set, so the first load already follows it.
    m_list.ensureLoaded();
}

QCoro::Task<void> SuggestionsNotifier::send(QString message, SuggestionCategory category, Json spec,
                                            QString targetArea) {
    const AnswerTicket ticket = m_alive.ticket();
    co_await m_repository.send(std::move(message), category, std::move(spec), std::move(targetArea));
    if (!ticket) co_return;
    co_await load(false);
}

QCoro::Task<void> SuggestionsNotifier::update(QString id, SuggestionChanges changes) {
    const AnswerTicket ticket = m_alive.ticket();
    co_await m_repository.update(std::move(id), std::move(changes));
    if (!ticket) co_return;
    co_await load(true);
}

QCoro::Task<void> SuggestionsNotifier::approve(QString id, bool approved, QString stage, QString comment) {
    const AnswerTicket ticket = m_alive.ticket();
    // The repository takes the comment before the stage, the reverse of this method; both are
    // strings, so a swap would compile unnoticed.
    co_await m_repository.approve(std::move(id), approved, std::move(comment), std::move(stage));
    if (!ticket) co_return;
    co_await load(true);
}

QCoro::Task<void> SuggestionsNotifier::deleteSuggestion(QString id) {
    if (state().hasError()) throw *state().error;
    const AnswerTicket ticket = m_alive.ticket();
    // A local reference, usable after the wait without going through `this`.
    SuggestionRepository& repository = m_repository;
    SuggestionsState kept;
    kept.phase = SuggestionsState::Phase::data;
    for (const Suggestion& s : state().suggestions)
        if (s.id != id) kept.suggestions << s;
    m_list.show(std::move(kept));
    bool failed = false;
    try {
        co_await repository.deleteSuggestion(std::move(id));
    } catch (...) {
        // Only noted here, as a coroutine cannot co_await inside a catch handler; the reload
        // follows below.
        failed = true;
    }
    if (failed && ticket) co_await load(true);
}

// The predicate decides whether a newly signed-in person's list is loaded at once.
void SuggestionsNotifier::followSession(AuthController& auth) { m_list.followSession(auth, showsTheList); }
