/*
 * Serves a cached list through state() for watchers and list() for coroutines, both over a single
 * fetch. Flags say whether the current generation is cached or being fetched, and bumping
 * m_generation orphans a running fetch. Waiters in list() sleep on settled() and look again after
 * each wake-up.
 */
#include "features/avisos/announcement_history.h"

#include "core/async/detached.h"
#include "features/avisos/announcement_repository.h"

#include <QCoroSignal>
#include <QPointer>

AnnouncementHistoryProvider::AnnouncementHistoryProvider(AnnouncementRepository& repository, QObject* parent)
    : QObject(parent), m_repository(repository) {}

const AnnouncementHistoryProvider::State& AnnouncementHistoryProvider::state() {
    if (!m_cached && !m_fetching) fetch();
    return m_state;
}

void AnnouncementHistoryProvider::fetch() {
    m_fetching = true;
    m_state.loading = true;
    // Captures nothing: a lambda's captures would die with fetch(), while parameters are kept in
    // the coroutine's frame. The repository is held by reference and must outlive the fetch.
    auto run = [](QPointer<AnnouncementHistoryProvider> self, AnnouncementRepository& repository,
                  quint64 generation) -> QCoro::Task<void> {
        std::optional<QList<TessuroAnnouncement>> avisos;
        std::optional<AppError> error;
        try {
            avisos = co_await repository.list(true);
        } catch (const AppError& e) {
            error = e;
        } catch (...) {
            error = AppError(kFalhaGenerica);
        }
        if (!self || generation != self->m_generation) co_return;
        self->m_fetching = false;
        self->m_cached = true;
        self->m_state.loading = false;
        self->m_state.error = std::move(error);
        // A failure leaves the previous list beside the error; a success has cleared the error
        // above.
        if (avisos) self->m_state.avisos = std::move(avisos);
        Q_EMIT self->changed();
        Q_EMIT self->settled();
    };
    detached(run(QPointer<AnnouncementHistoryProvider>(this), m_repository, m_generation),
             QStringLiteral("announcement history fetch"));
}

QCoro::Task<QList<TessuroAnnouncement>> AnnouncementHistoryProvider::list() {
    QPointer<AnnouncementHistoryProvider> self(this);
    const quint64 resets = m_resets;
    for (;;) {
        const State& current = self->state();
        if (self->m_cached) {
            if (current.error) throw *current.error;
            // A copy: the member may change while the caller's frame is resumed.
            QList<TessuroAnnouncement> out = current.avisos.value_or(QList<TessuroAnnouncement>{});
            co_return out;
        }
        // An invalidate() wakes this too; the loop then starts or joins the new fetch, while a
        // reset() ends in the throw.
        co_await qCoro(self.data(), &AnnouncementHistoryProvider::settled);
        if (!self || self->m_resets != resets) throw AppError(kSessaoEncerrada);
    }
}

void AnnouncementHistoryProvider::invalidate() {
    ++m_generation;
    m_cached = false;
    m_fetching = false;
    m_state.loading = false;
    Q_EMIT changed();
    Q_EMIT settled();
}

void AnnouncementHistoryProvider::reset() {
    ++m_generation;
    ++m_resets;
    m_cached = false;
    m_fetching = false;
    m_state = State{};
    // No changed() here: a watcher answering it with state() would start a fetch.
    Q_EMIT settled();
}
