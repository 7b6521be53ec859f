#include "features/agents/custom_bots_notifier.h"

#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "features/agents/bot_repository.h"

#include <QPointer>

namespace {
const QString kFalhaGenerica = QStringLiteral("Não foi possível carregar os assistentes personalizados.");

QString signedInEmail(const AuthState& state) {
    return state.user ? state.user->email : QString();
}
}  // namespace

CustomBotsNotifier::CustomBotsNotifier(BotRepository& repository, QObject* parent)
    : QObject(parent), m_repository(repository) {
    detached(load(), QStringLiteral("custom bots load"));
}

QCoro::Task<void> CustomBotsNotifier::load() {
    QPointer<CustomBotsNotifier> self(this);
    BotRepository& repository = m_repository;
    const quint64 generation = ++m_generation;
    if (!m_state.isLoading()) publish(CustomBotsState{});
    CustomBotsState next;
    try {
        next.bots = co_await repository.listBots();
        next.phase = CustomBotsState::Phase::data;
    } catch (const AppError& e) {
        next.phase = CustomBotsState::Phase::error;
        next.error = e;
    } catch (...) {
        next.phase = CustomBotsState::Phase::error;
        next.error = AppError(kFalhaGenerica);
    }
    // Overtaken or reset meanwhile: this answer belongs to no one.
    if (!self || generation != self->m_generation) co_return;
    self->publish(std::move(next));
}

void CustomBotsNotifier::reset() {
    ++m_generation;
    if (!m_state.isLoading()) publish(CustomBotsState{});
}

void CustomBotsNotifier::followSession(AuthController& auth) {
    connect(&auth, &AuthController::stateChanged, this,
            [this, email = signedInEmail(auth.state())](const AuthState& state) mutable {
                const QString now = signedInEmail(state);
                if (now == email) return;
                email = now;
                reset();
                if (!now.isEmpty()) detached(load(), QStringLiteral("custom bots load"));
            });
}

void CustomBotsNotifier::publish(CustomBotsState state) {
    m_state = std::move(state);
    Q_EMIT changed(m_state);
}
