#include "app/services.h"

#include "app/env.h"
#include "core/http/api_client.h"

Services::Services(PlatformServices platform, TrayService* tray)
    : m_platform(std::move(platform)), m_tray(tray) {}

Services::~Services() = default;

ApiClient& Services::apiClient() {
    if (!m_apiClient) m_apiClient = std::make_unique<ApiClient>(Env::apiBaseUrl(), secureStore());
    return *m_apiClient;
}
