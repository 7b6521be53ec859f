#pragma once

#include "core/async/late_answer_guard.h"
#include "core/async/loadable_list.h"
#include "features/suggestions/data/suggestion_repository.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class AuthController;

// The EF list as last loaded: loading, the list, or the failure.
struct SuggestionsState : LoadPhase {
    QList<Suggestion> suggestions;  // only in the data phase, in the back end's order

    // EFs waiting for their area's managers; 0 without a list.
    int awaitingManagers() const;
};

// The EF list every EF view shares. Created loading, it loads at once.
// Loads may overlap: an answer never replaces what a later-started load, an
// optimistic removal or a change of person published (see LoadableList). What one person's
// session loaded is dropped when the person changes, and the next person's
// list is loaded when that person has a screen that shows it.
class SuggestionsNotifier final : public QObject {
    Q_OBJECT
public:
    explicit SuggestionsNotifier(SuggestionRepository& repository, QObject* parent = nullptr);

    const SuggestionsState& state() const { return m_list.state(); }

    // Refreshes the list, first showing the loading state when asked; a
    // silent one marks the list on show as reloading. A failure (a silent
    // reload's too) ends in the error state. Never throws.
    QCoro::Task<void> load(bool mostrarCarregando = true) { return m_list.load(!mostrarCarregando); }
    // Posts the EF, then reloads silently. A failed post throws and reloads nothing.
    QCoro::Task<void> send(QString message, SuggestionCategory category, Json spec, QString targetArea);
    // Changes the EF, then reloads showing the loading state. A failure throws and reloads nothing.
    QCoro::Task<void> update(QString id, SuggestionChanges changes);
    // Votes, then reloads showing the loading state. A failure throws and reloads nothing.
    QCoro::Task<void> approve(QString id, bool approved, QString stage, QString comment = {});
    // Drops the EF from the list at once, then deletes it; when that fails
    // the list is reloaded so that the EF comes back. Throws the list's
    // error, sending nothing, when called in the error state.
    QCoro::Task<void> deleteSuggestion(QString id);

    // Back to loading, fetching nothing; every answer on its way is dropped.
    void reset() { m_list.reset(); }
    // From now on: when the signed-in person changes, reset, and load again
    // when the one signed in may see the approvals or the inbox.
    void followSession(AuthController& auth);

Q_SIGNALS:
    void changed(const SuggestionsState& state);

private:
    SuggestionRepository& m_repository;
    LoadableList<SuggestionsState, &SuggestionsState::suggestions> m_list;
    // What a change does after its answer (a reload) is dropped once this goes.
    LateAnswerGuard m_alive;
};
