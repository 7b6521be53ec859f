/*
 * Builds the ball's objects one by one, each the first time it is asked for, and keeps them until
 * the container goes. An accessor that needs another object calls that object's accessor, so
 * asking for a late one creates its prerequisites first: chatCarteira() brings the API client and
 * the signed-in person with it.
 */
#include "app/bolinha_services.h"

#include "core/config/env.h"
#include "core/http/api_client.h"
#include "core/http/tls_trust.h"
#include "design_system/theme/theme_mode_controller.h"
#include "features/chat_atendimento/state/service_desk_providers.h"
#include "features/chat_atendimento/state/service_desk_chat.h"
#include "features/bolinha/state/bolinha_controller.h"
#include "features/bolinha/data/stored_session_person.h"
#include "features/chat_atendimento/state/cronometro.h"
#include "platform/ball_window.h"

namespace {
// Runs `make` only while the slot is empty, so whatever it reads is fixed by the first call and
// later calls return the same object.
template <typename T, typename Make>
T& lazy(std::unique_ptr<T>& slot, Make make) {
    if (!slot) slot = make();
    return *slot;
}
}  // namespace

BolinhaServices::BolinhaServices(Parts parts) : m_parts(std::move(parts)) {}

// Defined here because the header only forward-declares the held types, and unique_ptr needs them
// complete to delete them.
BolinhaServices::~BolinhaServices() = default;

BolinhaController& BolinhaServices::bolinha() {
    return lazy(m_controller, [this] { return std::make_unique<BolinhaController>(window(), displays()); });
}

ThemeModeController& BolinhaServices::themeMode() {
    return lazy(m_themeMode, [this] { return std::make_unique<ThemeModeController>(*m_parts.platform.preferences); });
}

ApiClient& BolinhaServices::apiClient() {
    return lazy(m_apiClient, [this] {
        ApiClientSettings settings;
        settings.extraCaCertificates = CaCertificates::extraTrusted();
        return std::make_unique<ApiClient>(Env::apiBaseUrl(), *m_parts.platform.secureStore, settings);
    });
}

StoredSessionPerson& BolinhaServices::signedInPerson() {
    return lazy(m_person, [this] { return std::make_unique<StoredSessionPerson>(apiClient()); });
}

CronometroController& BolinhaServices::cronometro() {
    return lazy(m_cronometro, [this] {
        auto cronometro = std::make_unique<CronometroController>(*m_parts.platform.preferences, *m_parts.platform.clock);
        // Tied to the person before it reaches the slot, so no caller gets it without an owner.
        ownedByPerson(cronometro.get(), signedInPerson());
        return cronometro;
    });
}

ChatHabilitadoProvider& BolinhaServices::chatHabilitado() {
    return lazy(m_chatHabilitado,
                [this] { return std::make_unique<ChatHabilitadoProvider>(apiClient(), signedInPerson()); });
}

ChatCarteiraProvider& BolinhaServices::chatCarteira() {
    return lazy(m_chatCarteira,
                [this] { return std::make_unique<ChatCarteiraProvider>(apiClient(), signedInPerson()); });
}

ServiceDeskChatDeps BolinhaServices::serviceDesk() {
    // Creates whichever of the five objects do not exist yet; the clock comes from the platform.
    return ServiceDeskChatDeps{apiClient(),     signedInPerson(), chatHabilitado(), chatCarteira(),
                               cronometro(),    *m_parts.platform.clock};
}
