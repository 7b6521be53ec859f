#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>
#include <optional>

// The audio devices as the audio plugin (plugins/audio/) offers them, under
// AudioCapture and AudioPlayback (platform/audio.h). Qt Multimedia and its
// back ends are large and most starts never record or play, so they live in
// that plugin, loaded on first use. Nothing here is a QObject or throws: no
// class of the program has to exist inside the plugin, and every failure
// comes back as its reason, for the log.

// A microphone delivering the dictation format (AudioCapture's constants).
class MicrophoneEngine {
public:
    virtual ~MicrophoneEngine() = default;
    // Whether a microphone is there to record from.
    virtual bool available() = 0;
    // Starts recording: `chunk` is called with the PCM as the device delivers
    // it, `broke` once with the reason when the device stops on its own.
    // Returns the reason when it cannot start (nothing records then).
    virtual std::optional<QString> start(std::function<void(const QByteArray&)> chunk,
                                         std::function<void(const QString&)> broke) = 0;
    // Stops recording; neither callback is called afterwards.
    virtual void stop() = 0;
};

// Plays one buffer of encoded audio at a time.
class SpeakerEngine {
public:
    // How a play() ended.
    struct Outcome {
        bool superseded = false;        // a later play() or stop() took over, or the engine went away
        std::optional<QString> failure;  // why the bytes cannot be played
    };

    virtual ~SpeakerEngine() = default;
    // Called whenever a playback ends by itself: at its end without a
    // failure, or broken off by the player with its reason.
    virtual void onEnded(std::function<void(const std::optional<QString>& failure)> ended) = 0;
    // Stops what plays, loads these bytes and starts them on the current
    // output device; completes once playing has begun, or with what
    // prevented it (no output device among them).
    virtual QCoro::Task<Outcome> play(QByteArray audio) = 0;
    virtual void stop() = 0;
};

class AudioEngine {
public:
    virtual ~AudioEngine() = default;
    virtual std::unique_ptr<MicrophoneEngine> newMicrophone() = 0;
    virtual std::unique_ptr<SpeakerEngine> newSpeaker() = 0;
};

#define TESSURO_AUDIO_ENGINE_IID "app.tessuro.AudioEngine/2"
Q_DECLARE_INTERFACE(AudioEngine, TESSURO_AUDIO_ENGINE_IID)
