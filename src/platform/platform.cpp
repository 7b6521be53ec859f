/*
 * Fills the bundle with the implementations that talk to the real system.
 */
#include "platform/platform.h"

#include "platform/audio.h"

// Each call makes a new set of objects, while copies of one returned bundle share theirs,
// including whatever state a service keeps.
PlatformServices PlatformServices::system() {
    PlatformServices p;
    p.secureStore = std::make_shared<KeychainSecureStore>();
    p.preferences = std::make_shared<SettingsPreferences>();
    p.knownFolders = std::make_shared<SystemKnownFolders>();
    p.processControl = std::make_shared<SystemProcessControl>();
    p.windowHost = std::make_shared<QtWindowHost>();
    p.clock = std::make_shared<SystemClock>();
    p.audioDevices = std::make_shared<QtAudioDevices>();
    p.originMark = std::make_shared<SystemOriginMark>();
    return p;
}
