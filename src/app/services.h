#pragma once

#include "platform/platform.h"

#include <QList>

#include <memory>

class AdDirectoryService;
class AdminRepository;
class AdministratorsProvider;
class ApiClient;
class AuthController;
class AuthRepository;
class MachineRepository;
class MsalService;
class QuendraRepository;
class SelkaRepository;
class SessionParticipant;
class ThemeModeController;
class UpdateController;
class UpdateService;
class UpdateStatusProvider;
class UpdateWatcher;
class TrayService;
class TtsRepository;
class FalaController;
class VoiceSettingsController;
class SttRealtimeClient;

// The one container of long-lived objects. Each accessor creates its object
// on first use and keeps it for the life of the container (the process).
// Accessor names follow the providers they stand for: apiClient() is
// apiClientProvider, authController() is authControllerProvider, and so on.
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
    AuthRepository& authRepository();
    MsalService& msalService();
    MachineRepository& machineRepository();
    SelkaRepository& selkaRepository();
    QuendraRepository& quendraRepository();
    AdminRepository& adminRepository();
    AdDirectoryService& adDirectoryService();
    // What the authentication controller starts, opens, stops and forgets with each session.
    QList<SessionParticipant*> sessionParticipants();
    // Creating it registers its session-expiry handler with apiClient().
    AuthController& authController();
    // Cached until invalidated, and forgotten when the signed-in person changes.
    AdministratorsProvider& administrators();
    ThemeModeController& themeMode();
    UpdateService& updateService();
    UpdateStatusProvider& updateStatus();
    UpdateController& updateController();
    // Creating it starts the periodic update check.
    UpdateWatcher& updateWatcher();
    TtsRepository& ttsRepository();
    // The chat message being read aloud.
    FalaController& fala();
    // Whether the HR assistant's answers are read aloud automatically.
    VoiceSettingsController& voiceSettings();
    // A dictation client of its own for each chat screen, over the back end's address.
    std::unique_ptr<SttRealtimeClient> newSttRealtimeClient();

private:
    PlatformServices m_platform;
    TrayService* m_tray;
    // Declared in dependency order, so they are destroyed in reverse.
    std::unique_ptr<ApiClient> m_apiClient;
    std::unique_ptr<AuthRepository> m_authRepository;
    std::unique_ptr<MsalService> m_msalService;
    std::unique_ptr<MachineRepository> m_machineRepository;
    std::unique_ptr<SelkaRepository> m_selkaRepository;
    std::unique_ptr<QuendraRepository> m_quendraRepository;
    std::unique_ptr<AdminRepository> m_adminRepository;
    std::unique_ptr<AdDirectoryService> m_adDirectoryService;
    std::unique_ptr<AuthController> m_authController;
    std::unique_ptr<AdministratorsProvider> m_administrators;
    std::unique_ptr<ThemeModeController> m_themeMode;
    std::unique_ptr<UpdateService> m_updateService;
    std::unique_ptr<UpdateStatusProvider> m_updateStatus;
    std::unique_ptr<UpdateController> m_updateController;
    std::unique_ptr<UpdateWatcher> m_updateWatcher;
    std::unique_ptr<TtsRepository> m_ttsRepository;
    std::unique_ptr<FalaController> m_fala;
    std::unique_ptr<VoiceSettingsController> m_voiceSettings;
};
