/*
 * Records and plays sound through an engine loaded from a plugin on first use and shared by the
 * objects made here. Capture passes the microphone's chunks on as signals; playback awaits the
 * speaker's start and later relays its end. Both create their device object lazily and keep it for
 * reuse. Failures reported while running are logged in the device's words, while the signals carry
 * fixed sentences.
 */
#include "platform/audio.h"

#include "platform/audio_engine.h"
#include "platform/logging.h"
#include "platform/plugin_loading.h"

#include <QPointer>

#include <utility>

namespace {

// Loaded once, never unloaded: its objects may outlive any one user.
AudioEngine* loadedEngine = nullptr;

AudioEngine* tryEngine() {
    if (!loadedEngine) loadedEngine = plugin_loading::load<AudioEngine>(QStringLiteral("tessuro_audio"));
    return loadedEngine;
}

AudioEngine& engine() {
    AudioEngine* loaded = tryEngine();
    if (!loaded) throw AudioUnavailableError();
    return *loaded;
}

class PluginAudioCapture final : public AudioCapture {
public:
    bool hasDevice() override {
        // tryEngine() is used instead of engine() so that a missing plugin answers false rather
        // than throwing.
        if (!m_microphone && tryEngine()) m_microphone = loadedEngine->newMicrophone();
        return m_microphone && m_microphone->available();
    }

    // Qt 6.4 asks for no permission: a microphone that is there may be used.
    bool hasPermission() override { return hasDevice(); }

    void start() override {
        if (m_recording) return;
        if (!m_microphone) m_microphone = engine().newMicrophone();
        const std::optional<QString> failure = m_microphone->start(
            [this](const QByteArray& pcm) { Q_EMIT chunkReady(pcm); },
            [this](const QString& why) {
                qCWarning(lcPlatform).noquote() << why;
                m_recording = false;
                Q_EMIT failed(AppError(QStringLiteral("O microfone parou de gravar.")));
            });
        // The flag is set only after a successful start, so a refused one can be retried on the
        // same microphone object.
        if (failure) throw AppError(*failure);
        m_recording = true;
    }

    void stop() override {
        if (!m_recording) return;
        m_recording = false;
        m_microphone->stop();
    }

    bool isRecording() const override { return m_recording; }

private:
    std::unique_ptr<MicrophoneEngine> m_microphone;  // made on first use
    bool m_recording = false;
};

class PluginAudioPlayback final : public AudioPlayback {
public:
    QCoro::Task<void> play(QByteArray audio) override {
        stop();
        // stop() raises the counter and this raises it again: a first play gets 2, and a stop()
        // during the wait makes it 3, so that play returns quietly below.
        const quint64 generation = ++m_generation;
        if (audio.isEmpty()) throw AppError(kCannotPlay);
        SpeakerEngine& speaker = this->speaker();

        QPointer<PluginAudioPlayback> self(this);
        const SpeakerEngine::Outcome outcome = co_await speaker.play(std::move(audio));
        // self is tested first, since this object may be gone after the wait and m_generation
        // could then not be read.
        if (!self || generation != m_generation || outcome.superseded) co_return;
        if (outcome.failure) {
            qCWarning(lcPlatform).noquote() << "playback failed:" << *outcome.failure;
            throw AppError(kCannotPlay);
        }
        m_playing = true;
    }

    void stop() override {
        ++m_generation;
        // Cleared before the speaker stops, so an end reported from within that call emits
        // nothing.
        m_playing = false;
        if (m_speaker) m_speaker->stop();
    }

    bool isPlaying() const override { return m_playing; }

private:
    static inline const QString kCannotPlay = QStringLiteral("Não foi possível tocar o áudio.");

    SpeakerEngine& speaker() {
        if (m_speaker) return *m_speaker;
        m_speaker = engine().newSpeaker();
        m_speaker->onEnded([this](const std::optional<QString>& failure) {
            // Reports are dropped unless a playback is marked as running, and clearing the flag
            // first means isPlaying() is already false when slots run.
            if (!std::exchange(m_playing, false)) return;
            if (!failure) {
                Q_EMIT finished();
                return;
            }
            qCWarning(lcPlatform).noquote() << "playback broke off:" << *failure;
            Q_EMIT failed(AppError(kCannotPlay));
        });
        return *m_speaker;
    }

    std::unique_ptr<SpeakerEngine> m_speaker;  // made on the first play
    quint64 m_generation = 0;
    bool m_playing = false;
};

}  // namespace

std::unique_ptr<AudioCapture> QtAudioDevices::newCapture() { return std::make_unique<PluginAudioCapture>(); }
std::unique_ptr<AudioPlayback> QtAudioDevices::newPlayback() { return std::make_unique<PluginAudioPlayback>(); }
