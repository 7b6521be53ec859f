#pragma once

#include "core/http/api_client.h"
#include "features/agent_chat/state/chat_voice.h"
#include "features/voice/stt_realtime_client.h"
#include "support/signed_in_fixture.h"

#include <chrono>

// What a chat screen's voice stands on, from a signed-in fixture's container
// over `audio`, its dictation client aimed at the stand-in's socket with
// short time-outs.
inline ChatVoiceDeps chatVoiceDeps(SignedInFixture& fx, AudioDevices& audio) {
    using namespace std::chrono_literals;
    SttRealtimeSettings settings;
    settings.url = QUrl(fx.server().socketBaseUrl().toString() + QStringLiteral("/api/voz/stt-realtime"));
    settings.connectTimeout = 2s;
    settings.closeTimeout = 1s;
    Services& s = fx.services();
    return ChatVoiceDeps{.auth = s.authController(),
                         .audio = audio,
                         .tts = s.ttsRepository(),
                         .speech = s.speech(),
                         .voiceSettings = s.voiceSettings(),
                         .stt = std::make_unique<SttRealtimeClient>(s.apiClient().baseUrl(), settings),
                         .readToken = [&s]() -> QCoro::Task<std::optional<QString>> {
                             co_return s.apiClient().sessionToken();
                         }};
}
