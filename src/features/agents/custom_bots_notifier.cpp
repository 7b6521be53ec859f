/*
 * Connects a LoadableList to the repository's listBots() and passes its state changes on as the
 * changed signal, with the first load started on construction.
 */
#include "features/agents/custom_bots_notifier.h"

#include "core/auth/auth_controller.h"
#include "features/agents/bot_repository.h"

// The repository is captured by reference, so it must outlive this notifier.
CustomBotsNotifier::CustomBotsNotifier(BotRepository& repository, QObject* parent)
    : QObject(parent),
      m_list(*this, [&repository] { return repository.listBots(); },
             {QStringLiteral("Não foi possível carregar os assistentes personalizados."),
              QStringLiteral("custom bots load")},
             [this] { Q_EMIT changed(m_list.state()); }) {
    m_list.ensureLoaded();
}

void CustomBotsNotifier::followSession(AuthController& auth) {
    m_list.followSession(auth, [](const AuthState& state) { return state.user.has_value(); });
}
