#pragma once

#include "platform/clock.h"
#include "platform/known_folders.h"
#include "platform/origin_mark.h"
#include "platform/preferences.h"
#include "platform/process_control.h"
#include "platform/secure_store.h"
#include "platform/window_host.h"

#include <memory>

class AudioDevices;  // platform/audio.h

// Everything the program asks of the operating system, in one bundle so the
// service container can be built over real or fake parts.
struct PlatformServices {
    std::shared_ptr<SecureStore> secureStore;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<KnownFolders> knownFolders;
    std::shared_ptr<ProcessControl> processControl;
    std::shared_ptr<WindowHost> windowHost;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<AudioDevices> audioDevices;
    std::shared_ptr<OriginMark> originMark;

    static PlatformServices system();
};
