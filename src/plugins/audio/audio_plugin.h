#pragma once

#include "platform/audio_engine.h"

#include <QObject>

// Qt Multimedia as a plugin: QAudioSource for the microphone, QMediaPlayer
// for playback. The only code that links Qt Multimedia; loaded by
// QtAudioDevices (platform/audio.h) on the first use of either.
class AudioPlugin : public QObject, public AudioEngine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TESSURO_AUDIO_ENGINE_IID)
    Q_INTERFACES(AudioEngine)
public:
    AudioPlugin();
    std::unique_ptr<MicrophoneEngine> newMicrophone() override;
    std::unique_ptr<SpeakerEngine> newSpeaker() override;
};
