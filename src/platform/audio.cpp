#include "platform/audio.h"

#include "platform/logging.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSource>
#include <QBuffer>
#include <QCoro/QCoroSignal>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>

namespace {

QAudioFormat dictationFormat() {
    QAudioFormat format;
    format.setSampleRate(AudioCapture::kSampleRate);
    format.setChannelCount(AudioCapture::kChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

class QtAudioCapture final : public AudioCapture {
public:
    bool hasPermission() override { return !QMediaDevices::defaultAudioInput().isNull(); }

    void start() override {
        if (m_source) return;
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) throw AppError(QStringLiteral("Nenhum microfone encontrado."));
        const QAudioFormat format = dictationFormat();
        if (!device.isFormatSupported(format))
            throw AppError(QStringLiteral("O microfone não grava no formato da transcrição (16 kHz, mono)."));

        m_source = new QAudioSource(device, format, this);
        QIODevice* io = m_source->start();
        if (!io || m_source->error() != QAudio::NoError) {
            delete m_source;
            m_source = nullptr;
            throw AppError(QStringLiteral("Não foi possível abrir o microfone."));
        }
        connect(io, &QIODevice::readyRead, this, [this, io] {
            const QByteArray chunk = io->readAll();
            if (!chunk.isEmpty()) Q_EMIT chunkReady(chunk);
        });
        connect(m_source, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
            if (state != QAudio::StoppedState || !m_source || m_source->error() == QAudio::NoError) return;
            qCWarning(lcPlatform, "microphone stopped: error %d", int(m_source->error()));
            m_source->deleteLater();
            m_source = nullptr;
            Q_EMIT failed(AppError(QStringLiteral("O microfone parou de gravar.")));
        });
    }

    void stop() override {
        if (!m_source) return;
        QAudioSource* source = std::exchange(m_source, nullptr);
        source->disconnect(this);
        source->stop();
        source->deleteLater();
    }

    bool isRecording() const override { return m_source != nullptr; }

private:
    QAudioSource* m_source = nullptr;
};

class QtAudioPlayback final : public AudioPlayback {
public:
    QtAudioPlayback() : m_output(new QAudioOutput(this)), m_player(new QMediaPlayer(this)) {
        m_player->setAudioOutput(m_output);
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia && m_playing) {
                m_playing = false;
                Q_EMIT finished();
            }
        });
        connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
            qCWarning(lcPlatform, "playback failed: %s", qPrintable(text));
            if (!m_playing) return;  // still loading: play() reports it
            m_playing = false;
            Q_EMIT finished();
        });
    }

    QCoro::Task<void> play(QByteArray audio) override {
        stop();
        const quint64 generation = ++m_generation;
        if (audio.isEmpty()) throw AppError(kCannotPlay);

        auto* buffer = new QBuffer(this);
        buffer->setData(audio);
        buffer->open(QIODevice::ReadOnly);
        m_buffer = buffer;
        m_player->setSourceDevice(buffer);

        QPointer<QtAudioPlayback> self(this);
        // Loading is asynchronous: wait until the player knows whether it can play.
        while (self && generation == m_generation) {
            const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
            if (m_player->error() != QMediaPlayer::NoError || status == QMediaPlayer::InvalidMedia)
                throw AppError(kCannotPlay);
            if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
                status == QMediaPlayer::BufferingMedia)
                break;
            const auto changed = co_await qCoro(m_player, &QMediaPlayer::mediaStatusChanged, kLoadLimit);
            if (!self) co_return;
            if (!changed && generation == m_generation && m_player->error() == QMediaPlayer::NoError &&
                m_player->mediaStatus() == QMediaPlayer::LoadingMedia)
                throw AppError(kCannotPlay);
        }
        if (!self || generation != m_generation) co_return;
        m_playing = true;
        m_player->play();
    }

    void stop() override {
        ++m_generation;
        m_playing = false;
        m_player->stop();
        m_player->setSourceDevice(nullptr);
        if (m_buffer) m_buffer->deleteLater();
        m_buffer = nullptr;
    }

    bool isPlaying() const override { return m_playing; }

private:
    static inline const QString kCannotPlay = QStringLiteral("Não foi possível tocar o áudio.");
    static constexpr std::chrono::milliseconds kLoadLimit{10000};

    QAudioOutput* m_output;
    QMediaPlayer* m_player;
    QBuffer* m_buffer = nullptr;
    quint64 m_generation = 0;
    bool m_playing = false;
};

}  // namespace

QtAudioDevices::QtAudioDevices() {
#ifdef Q_OS_LINUX
    // Qt 6.4's GStreamer back end crashes while building a player where some
    // GStreamer elements are missing; the FFmpeg one ships with Qt itself.
    // Read when the first player is made, so it must be set before.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
#endif
}

std::unique_ptr<AudioCapture> QtAudioDevices::newCapture() { return std::make_unique<QtAudioCapture>(); }
std::unique_ptr<AudioPlayback> QtAudioDevices::newPlayback() { return std::make_unique<QtAudioPlayback>(); }
