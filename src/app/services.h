#pragma once

#include "platform/platform.h"

#include <memory>

class ApiClient;
class TrayService;

// The one container of long-lived objects. Each accessor creates its object
// on first use and keeps it for the life of the container (the process).
// Accessor names follow the providers they stand for: apiClient() is
// apiClientProvider, and so on.
class Services {
public:
    explicit Services(PlatformServices platform, TrayService* tray = nullptr);
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    const PlatformServices& platform() const { return m_platform; }
    SecureStore& secureStore() const { return *m_platform.secureStore; }
    Preferences& preferences() const { return *m_platform.preferences; }
    KnownFolders& knownFolders() const { return *m_platform.knownFolders; }
    ProcessControl& processControl() const { return *m_platform.processControl; }
    WindowHost& windowHost() const { return *m_platform.windowHost; }
    Clock& clock() const { return *m_platform.clock; }
    TrayService* trayService() const { return m_tray; }

    ApiClient& apiClient();

private:
    PlatformServices m_platform;
    TrayService* m_tray;
    std::unique_ptr<ApiClient> m_apiClient;
};
