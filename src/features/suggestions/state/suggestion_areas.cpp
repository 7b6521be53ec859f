/*
 * Keeps the area names while at least one view watches them. The count of watchers drives it: the
 * first starts a read, the last to leave restores the initial loading state, and each answer is
 * published through changed().
 */
#include "features/suggestions/state/suggestion_areas.h"

#include "core/async/detached.h"
#include "features/suggestions/data/suggestion_repository.h"

SuggestionAreasProvider::SuggestionAreasProvider(SuggestionRepository& repository, QObject* parent)
    : QObject(parent), m_repository(repository) {}

void SuggestionAreasProvider::watch() {
    if (m_watchers++ == 0) fetch();
}

void SuggestionAreasProvider::unwatch() {
    // An unwatch without a watch is ignored, so the count never goes below zero.
    if (m_watchers == 0 || --m_watchers > 0) return;
    m_answers.dropPending();
    const bool had = !m_loading || !m_areas.isEmpty();
    m_areas.clear();
    m_loading = true;
    m_failed = false;
    if (had) Q_EMIT changed();
}

void SuggestionAreasProvider::retry() {
    if (m_watchers == 0) return;
    m_areas.clear();
    m_loading = true;
    m_failed = false;
    Q_EMIT changed();
    fetch();
}

void SuggestionAreasProvider::fetch() {
    // Passed as parameters, not captures: captures would die with the lambda while the coroutine
    // still waits.
    auto task = [](SuggestionAreasProvider* provider, AnswerTicket ticket,
                   SuggestionRepository& repository) -> QCoro::Task<void> {
        QStringList areas;
        bool failed = false;
        try {
            areas = co_await repository.listAreas();
        } catch (...) {
            areas.clear();  // no areas: the views fall back to free text
            failed = true;
        }
        if (!ticket) co_return;
        provider->m_areas = std::move(areas);
        provider->m_failed = failed;
        provider->m_loading = false;
        Q_EMIT provider->changed();
    };
    // Older reads lose their tickets before the new one is taken, so only the latest can publish.
    m_answers.dropPending();
    detached(task(this, m_answers.ticket(), m_repository), QStringLiteral("EF areas"));
}
