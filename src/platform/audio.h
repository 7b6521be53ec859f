#pragma once

#include "platform/app_error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>

// The microphone, delivering 16-bit linear PCM, 16,000 samples per second,
// one channel, little-endian, without a header: the dictation format. No
// gain control, echo cancellation or noise suppression is applied.
class AudioCapture : public QObject {
    Q_OBJECT
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kChannels = 1;
    static constexpr int kBytesPerSample = 2;

    using QObject::QObject;

    // Whether a microphone is there to record from.
    virtual bool hasDevice() = 0;
    // Whether a microphone may be used now (one is there and is not refused).
    virtual bool hasPermission() = 0;
    // Starts recording; throws AppError when it cannot. Chunks come through
    // `chunkReady` as the device delivers them.
    virtual void start() = 0;
    // Stops recording; nothing when not recording.
    virtual void stop() = 0;
    virtual bool isRecording() const = 0;

Q_SIGNALS:
    void chunkReady(const QByteArray& pcm);
    // The device stopped on its own with a failure; no chunk follows.
    void failed(const AppError& error);
};

// Plays one buffer of encoded audio (WAV, MP3… whatever the bytes are) at a
// time.
class AudioPlayback : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Stops what plays, then plays these bytes. Completes once playing has
    // begun, or at once when a later play() or stop() took over; throws
    // AppError when the bytes cannot be played, or there is no output device.
    virtual QCoro::Task<void> play(QByteArray audio) = 0;
    // Stops at once; `finished` is not emitted for what was stopped.
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;

Q_SIGNALS:
    // A playback reached its end.
    void finished();
    // A playback that had begun broke off; `finished` does not follow.
    void failed(const AppError& error);
};

// Makes the microphone and player a screen owns for as long as it is shown.
class AudioDevices {
public:
    virtual ~AudioDevices() = default;
    virtual std::unique_ptr<AudioCapture> newCapture() = 0;
    virtual std::unique_ptr<AudioPlayback> newPlayback() = 0;
};

// The audio plugin (plugins/audio/, Qt Multimedia) could not be loaded: it is
// missing, broken, or not the one this program expects.
class AudioUnavailableError : public AppError {
public:
    static inline const QString kMessage =
        QStringLiteral("Não foi possível carregar o áudio do Tessuro. Reinstale o Tessuro.");
    AudioUnavailableError() : AppError(kMessage) {}
};

// Qt Multimedia (QAudioSource for the microphone, QMediaPlayer for playback)
// in the audio plugin, loaded from plugin_loading::folder() on the first
// hasDevice(), hasPermission(), start() or play() of anything made here,
// never at start. Without the plugin, hasDevice() and hasPermission() are
// false and start() and play() throw AudioUnavailableError; the next use
// tries to load it again.
class QtAudioDevices final : public AudioDevices {
public:
    std::unique_ptr<AudioCapture> newCapture() override;
    std::unique_ptr<AudioPlayback> newPlayback() override;
};
