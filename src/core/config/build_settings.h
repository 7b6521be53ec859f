#pragma once

// Deployment settings fixed at build time (see cmake/BuildSettings.cmake).
namespace BuildSettings {
extern const char* const corporateDomain;
extern const char* const devApiBaseUrl;
extern const char* const aadRedirectUri;
extern const char* const quendraApiBaseUrl;
extern const char* const selkaApiBaseUrl;
extern const char* const identityHost;        // host[:port], https
extern const char* const signInHosts;         // ';'-separated
extern const char* const graphHost;           // host[:port], https
extern const char* const graphScopeResource;  // prefix of the Graph scopes
extern const char* const extraCaFile;         // empty outside development
// The back end may be plain http on a loopback address (development only).
extern const bool allowLoopbackHttp;
// host[:port] of the automation webhooks, https
extern const char* const automationHost;
}  // namespace BuildSettings
