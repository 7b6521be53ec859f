#include "app/services.h"

#include "app/env.h"
#include "core/http/api_client.h"
#include "core/http/tls_trust.h"

Services::Services(PlatformServices platform, TrayService* tray)
    : m_platform(std::move(platform)), m_tray(tray) {}

Services::~Services() = default;

ApiClient& Services::apiClient() {
    if (!m_apiClient) {
        ApiClientSettings settings;
        settings.extraCaCertificates = extraTrustedCertificates();
        m_apiClient = std::make_unique<ApiClient>(Env::apiBaseUrl(), secureStore(), settings);
    }
    return *m_apiClient;
}
