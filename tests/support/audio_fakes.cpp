/*
 * Stands in for the microphone and the player without touching a sound device. A timer cuts the
 * clip into chunks and emits them as signals, while playback only keeps the buffer until the test
 * ends it with finishPlaying or breakOff. The device factory gives each fake away and keeps a raw
 * pointer, so the test can steer it while its owner lives.
 */
#include "support/audio_fakes.h"

#include <QFile>
#include <QtTest/QTest>

QByteArray dictationClip() {
    QFile file(QFINDTESTDATA("fixtures/voice/bom_dia_preciso_de_ajuda.pcm"));
    if (!file.open(QIODevice::ReadOnly)) qFatal("dictation clip not found");
    return file.readAll();
}

FakeAudioCapture::FakeAudioCapture(QByteArray clip, QObject* parent) : AudioCapture(parent), m_clip(std::move(clip)) {
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The end shows one tick after the last chunk: 7000 bytes go out as 3200, 3200 and 600,
        // and the fourth tick emits clipDone. A restart resumes at `delivered`, which nothing here
        // resets.
        if (delivered >= m_clip.size()) {
            m_timer.stop();
            Q_EMIT clipDone();
            return;
        }
        const QByteArray chunk = m_clip.mid(delivered, chunkBytes);
        delivered += chunk.size();
        Q_EMIT chunkReady(chunk);
    });
}

void FakeAudioCapture::start() {
    ++starts;
    if (failStartWith) throw AppError(*failStartWith);
    if (m_recording) return;
    m_recording = true;
    m_timer.start(interval);
}

void FakeAudioCapture::stop() {
    ++stops;
    m_recording = false;
    m_timer.stop();
}

void FakeAudioCapture::breakDown(const QString& why) {
    m_recording = false;
    m_timer.stop();
    Q_EMIT failed(AppError(why));
}

QCoro::Task<void> FakeAudioPlayback::play(QByteArray audio) {
    // Stopping first makes a replaced buffer count in stopsWhilePlaying, even when this call then
    // throws.
    stop();
    if (failWith) throw AppError(*failWith);
    played << audio;
    m_playing = true;
    co_return;
}

void FakeAudioPlayback::stop() {
    if (m_playing) ++stopsWhilePlaying;
    m_playing = false;
}

void FakeAudioPlayback::finishPlaying() {
    if (!m_playing) return;
    m_playing = false;
    Q_EMIT finished();
}

void FakeAudioPlayback::breakOff(const QString& why) {
    if (!m_playing) return;
    m_playing = false;
    Q_EMIT failed(AppError(why));
}

std::unique_ptr<AudioCapture> FakeAudioDevices::newCapture() {
    auto capture = std::make_unique<FakeAudioCapture>();
    captures << capture.get();
    return capture;
}

std::unique_ptr<AudioPlayback> FakeAudioDevices::newPlayback() {
    auto playback = std::make_unique<FakeAudioPlayback>();
    playbacks << playback.get();
    return playback;
}
