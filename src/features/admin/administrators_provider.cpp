#include "features/admin/administrators_provider.h"

#include "core/async/detached.h"
#include "features/admin/admin_repository.h"

#include <QCoroSignal>
#include <QPointer>

AdministratorsProvider::AdministratorsProvider(AdminRepository& repository, QObject* parent)
    : QObject(parent), m_repository(repository) {}

const AdministratorsProvider::State& AdministratorsProvider::state() {
    if (!m_cached && !m_fetching) fetch();
    return m_state;
}

void AdministratorsProvider::fetch() {
    m_fetching = true;
    m_state.loading = true;
    auto run = [](QPointer<AdministratorsProvider> self, AdminRepository& repository,
                  quint64 generation) -> QCoro::Task<void> {
        std::optional<QList<AdminRecord>> admins;
        std::optional<AppError> error;
        try {
            admins = co_await repository.listAdministrators();
        } catch (const AppError& e) {
            error = e;
        } catch (...) {
            error = AppError(kFalhaGenerica);
        }
        // Invalidated or reset meanwhile: this answer belongs to no one.
        if (!self || generation != self->m_generation) co_return;
        self->m_fetching = false;
        self->m_cached = true;
        self->m_state.loading = false;
        self->m_state.error = std::move(error);
        if (admins) self->m_state.admins = std::move(admins);
        Q_EMIT self->changed();
        Q_EMIT self->settled();
    };
    detached(run(QPointer<AdministratorsProvider>(this), m_repository, m_generation),
             QStringLiteral("administrators fetch"));
}

QCoro::Task<QList<AdminRecord>> AdministratorsProvider::list() {
    QPointer<AdministratorsProvider> self(this);
    const quint64 resets = m_resets;
    for (;;) {
        const State& current = self->state();
        if (self->m_cached) {
            if (current.error) throw *current.error;
            co_return current.admins.value_or(QList<AdminRecord>{});
        }
        co_await qCoro(self.data(), &AdministratorsProvider::settled);
        if (!self || self->m_resets != resets) throw AppError(kSessaoEncerrada);
    }
}

void AdministratorsProvider::invalidate() {
    ++m_generation;
    m_cached = false;
    m_fetching = false;
    m_state.loading = false;
    Q_EMIT changed();
    Q_EMIT settled();
}

void AdministratorsProvider::reset() {
    ++m_generation;
    ++m_resets;
    m_cached = false;
    m_fetching = false;
    m_state = State{};
    Q_EMIT settled();
}
