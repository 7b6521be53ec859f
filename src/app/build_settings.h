#pragma once

// Deployment settings fixed at build time (see cmake/BuildSettings.cmake).
namespace BuildSettings {
extern const char* const corporateDomain;
extern const char* const devApiBaseUrl;
extern const char* const aadRedirectUri;
extern const char* const quendraApiBaseUrl;
extern const char* const selkaApiBaseUrl;
}  // namespace BuildSettings
