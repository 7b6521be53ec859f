#pragma once

#include "platform/audio.h"

#include <QByteArray>
#include <QList>
#include <QTimer>

#include <chrono>
#include <optional>

// Fakes of the audio seam: a microphone that plays a recorded clip, and a
// player that only records what it was asked to play.

// The committed dictation clip: "bom dia", a pause, "preciso de ajuda", a
// pause; 16 kHz mono 16-bit PCM, no header.
QByteArray dictationClip();

class FakeAudioCapture final : public AudioCapture {
    Q_OBJECT
public:
    explicit FakeAudioCapture(QByteArray clip = dictationClip(), QObject* parent = nullptr);

    bool hasDevice() override { return device; }
    bool hasPermission() override { return device && permission; }
    void start() override;
    void stop() override;
    bool isRecording() const override { return m_recording; }

    // Stops delivering as a broken device would, with `failed`.
    void breakDown(const QString& why);

    bool device = true;
    bool permission = true;
    std::optional<QString> failStartWith;
    qsizetype chunkBytes = 3200;                // 100 ms of audio
    std::chrono::milliseconds interval{2};      // faster than real time
    int starts = 0;
    int stops = 0;
    qsizetype delivered = 0;                    // bytes of the clip sent so far

Q_SIGNALS:
    // The whole clip has been delivered.
    void clipDone();

private:
    QByteArray m_clip;
    QTimer m_timer;
    bool m_recording = false;
};

class FakeAudioPlayback final : public AudioPlayback {
    Q_OBJECT
public:
    QCoro::Task<void> play(QByteArray audio) override;
    void stop() override;
    bool isPlaying() const override { return m_playing; }

    // The playing buffer reaches its end.
    void finishPlaying();
    // The player breaks off the playing buffer, with `failed`.
    void breakOff(const QString& why);

    std::optional<QString> failWith;
    QList<QByteArray> played;
    int stopsWhilePlaying = 0;

private:
    bool m_playing = false;
};

class FakeAudioDevices final : public AudioDevices {
public:
    std::unique_ptr<AudioCapture> newCapture() override;
    std::unique_ptr<AudioPlayback> newPlayback() override;

    QList<FakeAudioCapture*> captures;   // owned by whoever took them
    QList<FakeAudioPlayback*> playbacks;
};
