#pragma once

#include "platform/platform.h"

#include <memory>

class ApiClient;
class BallWindow;
class BolinhaController;
class ChatCarteiraProvider;
class ChatHabilitadoProvider;
class CronometroController;
class Displays;
class QtBallWindow;
class StoredSessionPerson;
class ThemeModeController;
struct ServiceDeskChatDeps;

// The floating ball process's own container, apart from the main window's:
// the ball's controller, the theme choice, and what the service-desk panel
// reads. It registers no session participant: the ball reports no machine,
// opens no assistant session and renews no token. Each accessor creates its
// object on first use; the back-end client waits for the configuration.
class BolinhaServices {
public:
    struct Parts {
        PlatformServices platform;
        std::shared_ptr<BallWindow> window;
        std::shared_ptr<Displays> displays;
    };
    explicit BolinhaServices(Parts parts);
    ~BolinhaServices();
    BolinhaServices(const BolinhaServices&) = delete;
    BolinhaServices& operator=(const BolinhaServices&) = delete;

    const PlatformServices& platform() const { return m_parts.platform; }
    BallWindow& window() const { return *m_parts.window; }
    Displays& displays() const { return *m_parts.displays; }

    BolinhaController& bolinha();
    ThemeModeController& themeMode();
    ApiClient& apiClient();
    StoredSessionPerson& signedInPerson();
    CronometroController& cronometro();
    ChatHabilitadoProvider& chatHabilitado();
    ChatCarteiraProvider& chatCarteira();
    ServiceDeskChatDeps serviceDesk();

private:
    Parts m_parts;
    // In dependency order, destroyed in reverse.
    std::unique_ptr<BolinhaController> m_controller;
    std::unique_ptr<ThemeModeController> m_themeMode;
    std::unique_ptr<ApiClient> m_apiClient;
    std::unique_ptr<StoredSessionPerson> m_person;
    std::unique_ptr<CronometroController> m_cronometro;
    std::unique_ptr<ChatHabilitadoProvider> m_chatHabilitado;
    std::unique_ptr<ChatCarteiraProvider> m_chatCarteira;
};
