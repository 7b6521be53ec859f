/*
 * Builds the list of assistants for the current user and republishes it when the sign-in state or
 * the custom bots change. Both signals lead to recompute(), which reads the two states afresh. It
 * filters the bots by right and emits only when the result differs.
 */
#include "features/agents/all_agents_provider.h"

#include "core/auth/auth_controller.h"
#include "features/agents/custom_bots_notifier.h"

namespace agents {

bool botVisibleTo(const CustomBot& bot, const DornellUser* user) {
    if (!bot.restricted) return true;
    if (!user) return false;
    return user->isAdmin || user->permissions.contains(bot.permissionId());
}

QList<DornellAgent> visibleAgents(const QList<CustomBot>& bots, const DornellUser* user, const QString& apiBaseUrl) {
    // Built-in entries go in whole, restricted ones included; the filter below concerns custom
    // bots only.
    QList<DornellAgent> out = builtInAgents();
    for (const CustomBot& bot : bots)
        if (botVisibleTo(bot, user)) out.append(bot.toDornellAgent(apiBaseUrl));
    return out;
}

}  // namespace agents

AllAgentsProvider::AllAgentsProvider(AuthController& auth, CustomBotsNotifier& bots, QString apiBaseUrl,
                                     QObject* parent)
    : QObject(parent), m_auth(auth), m_bots(bots), m_apiBaseUrl(std::move(apiBaseUrl)) {
    // Seeded first, so that recompute() finds no difference while the bots are still loading.
    m_value = agents::builtInAgents();
    recompute();
    connect(&m_auth, &AuthController::stateChanged, this, &AllAgentsProvider::recompute);
    connect(&m_bots, &CustomBotsNotifier::changed, this, &AllAgentsProvider::recompute);
}

void AllAgentsProvider::recompute() {
    const CustomBotsState& bots = m_bots.state();
    const AuthState& auth = m_auth.state();
    const DornellUser* user = auth.user ? &*auth.user : nullptr;
    QList<DornellAgent> next = bots.hasData() ? agents::visibleAgents(bots.bots, user, m_apiBaseUrl)
                                              : agents::builtInAgents();
    if (next == m_value) return;
    m_value = std::move(next);
    Q_EMIT changed(m_value);
}
