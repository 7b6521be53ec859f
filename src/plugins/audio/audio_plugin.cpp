/*
 * Records from the default microphone and plays audio held in memory through Qt Multimedia. The
 * microphone passes blocks of samples to one callback and reports a recording that breaks off
 * through another; stop() silences both. The speaker loads a clip, waits until the player can tell
 * whether it is playable, then starts it, and the callback given to onEnded() hears how playback
 * finished. A generation counter, raised by stop(), lets a newer request overtake a play() that is
 * still waiting.
 */
#include "plugins/audio/audio_plugin.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSource>
#include <QBuffer>
#include <QCoro/QCoroSignal>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>

#include <chrono>
#include <utility>

namespace {

// AudioCapture's format: 16-bit linear PCM, 16 kHz, mono.
QAudioFormat dictationFormat() {
    // Two bytes a sample at 16,000 samples a second make 32,000 bytes for each second of speech.
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

class QtMicrophone final : public QObject, public MicrophoneEngine {
public:
    ~QtMicrophone() override { stop(); }

    bool available() override { return !QMediaDevices::defaultAudioInput().isNull(); }

    std::optional<QString> start(std::function<void(const QByteArray&)> chunk,
                                 std::function<void(const QString&)> broke) override {
        // Already recording counts as success, but the running callbacks stay and the new ones are
        // dropped.
        if (m_source) return std::nullopt;
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) return QStringLiteral("Nenhum microfone encontrado.");
        const QAudioFormat format = dictationFormat();
        if (!device.isFormatSupported(format))
            return QStringLiteral("O microfone não grava no formato da transcrição (16 kHz, mono).");

        m_source = new QAudioSource(device, format, this);
        QIODevice* io = m_source->start();
        if (!io || m_source->error() != QAudio::NoError) {
            delete std::exchange(m_source, nullptr);
            return QStringLiteral("Não foi possível abrir o microfone.");
        }
        m_io = io;
        connect(io, &QIODevice::readyRead, m_source, [io, chunk = std::move(chunk)] {
            const QByteArray data = io->readAll();
            if (!data.isEmpty()) chunk(data);
        });
        connect(m_source, &QAudioSource::stateChanged, this, [this, broke = std::move(broke)](QAudio::State state) {
            // An ordinary stop leaves NoError, so only a stop caused by a fault goes on to
            // broke().
            if (state != QAudio::StoppedState || !m_source || m_source->error() == QAudio::NoError) return;
            const int error = int(m_source->error());
            // Cleared before broke(), so start() can already be called from it; deleted later
            // because the source is still emitting this signal.
            std::exchange(m_source, nullptr)->deleteLater();
            broke(QStringLiteral("microphone stopped: error %1").arg(error));
        });
        return std::nullopt;
    }

    void stop() override {
        if (!m_source) return;
        QAudioSource* source = std::exchange(m_source, nullptr);
        // Both disconnects come before source->stop(), which could otherwise still signal a state
        // change or last data to the callbacks.
        source->disconnect(this);
        if (m_io) m_io->disconnect(source);
        source->stop();
        source->deleteLater();
    }

private:
    QAudioSource* m_source = nullptr;
    QPointer<QIODevice> m_io;  // the source's, gone with it
};

class QtSpeaker final : public QObject, public SpeakerEngine {
public:
    QtSpeaker() : m_output(new QAudioOutput(this)), m_player(new QMediaPlayer(this)) {
        m_player->setAudioOutput(m_output);
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia && m_playing) {
                // Cleared before the callback, so a play() begun inside it is not marked as
                // finished afterwards.
                m_playing = false;
                if (m_ended) m_ended(std::nullopt);
            }
        });
        connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString&) {
            if (!m_playing) return;  // still loading: play() reports it
            m_playing = false;
            if (m_ended) m_ended(failureText());
        });
    }

    void onEnded(std::function<void(const std::optional<QString>&)> ended) override { m_ended = std::move(ended); }

    QCoro::Task<Outcome> play(QByteArray audio) override {
        stop();
        // From 0, stop() makes the counter 1 and this increment 2; a second play() ends at 4, so
        // the first finds its 2 out of date and returns superseded.
        const quint64 generation = ++m_generation;
        auto* buffer = new QBuffer(this);
        buffer->setData(audio);
        buffer->open(QIODevice::ReadOnly);
        // The player reads from the buffer without owning it, so it stays in m_buffer until the
        // next stop().
        m_buffer = buffer;
        m_player->setSourceDevice(buffer);

        // The speaker may be destroyed during the wait while the coroutine lives on, so self is
        // tested before any member is touched again.
        QPointer<QtSpeaker> self(this);
        // Loading is asynchronous: wait until the player knows whether it can play.
        while (self && generation == m_generation) {
            const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
            if (m_player->error() != QMediaPlayer::NoError || status == QMediaPlayer::InvalidMedia)
                co_return Outcome{.failure = failureText()};
            if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
                status == QMediaPlayer::BufferingMedia)
                break;
            const auto changed = co_await qCoro(m_player, &QMediaPlayer::mediaStatusChanged, kLoadLimit);
            if (!self) co_return Outcome{.superseded = true};
            // An empty result means the limit passed. That is a failure only if the clip is still
            // loading; otherwise the loop looks at the status again. The limit starts afresh with
            // each wait, so it does not bound the whole load.
            if (!changed && generation == m_generation && m_player->error() == QMediaPlayer::NoError &&
                m_player->mediaStatus() == QMediaPlayer::LoadingMedia)
                co_return Outcome{.failure = QStringLiteral("still loading after %1 ms").arg(kLoadLimit.count())};
        }
        if (!self || generation != m_generation) co_return Outcome{.superseded = true};
        // Qt's audio back end crashes when it is asked to play with no device.
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) co_return Outcome{.failure = QStringLiteral("no audio output device")};
        // The output keeps the device it was made with, which may be gone.
        if (m_output->device() != device) m_output->setDevice(device);
        // Set before play(), because the handlers ignore an end or error that arrives while it is
        // false.
        m_playing = true;
        m_player->play();
        co_return Outcome{};
    }

    void stop() override {
        ++m_generation;
        // Lowered before the player stops, so a requested stop is not reported to the ended
        // callback.
        m_playing = false;
        m_player->stop();
        // The player lets go of the buffer before it is deleted.
        m_player->setSourceDevice(nullptr);
        if (m_buffer) m_buffer->deleteLater();
        m_buffer = nullptr;
    }

private:
    static constexpr std::chrono::milliseconds kLoadLimit{10000};

    QString failureText() const {
        const QString text = m_player->errorString();
        return text.isEmpty() ? QStringLiteral("media status %1").arg(int(m_player->mediaStatus())) : text;
    }

    QAudioOutput* m_output;
    QMediaPlayer* m_player;
    QBuffer* m_buffer = nullptr;
    std::function<void(const std::optional<QString>&)> m_ended;
    quint64 m_generation = 0;
    bool m_playing = false;
};

}  // namespace

AudioPlugin::AudioPlugin() {
#ifdef Q_OS_LINUX
    // Qt 6.4's GStreamer back end crashes while building a player where some
    // GStreamer elements are missing; the FFmpeg one ships with Qt itself.
    // Read when the first player is made, so it must be set before.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
#endif
}

std::unique_ptr<MicrophoneEngine> AudioPlugin::newMicrophone() { return std::make_unique<QtMicrophone>(); }
std::unique_ptr<SpeakerEngine> AudioPlugin::newSpeaker() { return std::make_unique<QtSpeaker>(); }
