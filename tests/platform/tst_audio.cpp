#include "platform/audio.h"
#include "seed_voice.h"
#include "support/async_test.h"
#include "support/failure_of.h"

#include <QAudioFormat>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QtTest>

namespace {

}  // namespace

// The Qt Multimedia implementations, as far as this machine's devices allow.
class TestAudio : public QObject {
    Q_OBJECT

    QtAudioDevices devices;

private Q_SLOTS:
    void captureIsTheDictationFormat() {
        QCOMPARE(AudioCapture::kSampleRate * AudioCapture::kChannels * AudioCapture::kBytesPerSample, 32000);
        const std::unique_ptr<AudioCapture> mic = devices.newCapture();
        QVERIFY(!mic->isRecording());
        QCOMPARE(mic->hasDevice(), !QMediaDevices::defaultAudioInput().isNull());
        if (!mic->hasPermission()) {
            // Without a microphone, starting fails clearly and nothing records.
            QVERIFY_THROWS_EXCEPTION(AppError, mic->start());
            QVERIFY(!mic->isRecording());
            mic->stop();
            return;
        }
        mic->start();
        QVERIFY(mic->isRecording());
        mic->stop();
        QVERIFY(!mic->isRecording());
    }

    void bytesThatAreNotAudioFail() {
        const std::unique_ptr<AudioPlayback> player = devices.newPlayback();
        QSignalSpy finished(player.get(), &AudioPlayback::finished);
        QCOMPARE(messageOf(player->play(QByteArray())), QStringLiteral("Não foi possível tocar o áudio."));
        QCOMPARE(messageOf(player->play(QByteArray(4000, 'x'))), QStringLiteral("Não foi possível tocar o áudio."));
        QVERIFY(!player->isPlaying());
        QCOMPARE(finished.size(), 0);
    }

    // Without an output device, audio that loads fine fails like audio that
    // does not, and the player stays usable; the device is asked on every play.
    void withoutAnOutputDevicePlayingFails() {
        if (!QMediaDevices::defaultAudioOutput().isNull()) QSKIP("this machine has an audio output");
        const std::unique_ptr<AudioPlayback> player = devices.newPlayback();
        QSignalSpy finished(player.get(), &AudioPlayback::finished);
        QSignalSpy failed(player.get(), &AudioPlayback::failed);
        for (int attempt = 0; attempt < 2; ++attempt) {
            QCOMPARE(messageOf(player->play(DevVoiceSeed::toneWav(150))), QStringLiteral("Não foi possível tocar o áudio."));
            QVERIFY(!player->isPlaying());
        }
        QCOMPARE(messageOf(player->play(QByteArray(4000, 'x'))), QStringLiteral("Não foi possível tocar o áudio."));
        player->stop();
        QTest::qWait(100);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(failed.size(), 0);
    }

    // One playback at a time: a second play stops the first, which then
    // never reports an end; the second one does.
    void aSecondPlayStopsTheFirst() {
        if (QMediaDevices::audioOutputs().isEmpty()) QSKIP("this machine has no audio output");
        const std::unique_ptr<AudioPlayback> player = devices.newPlayback();
        QSignalSpy finished(player.get(), &AudioPlayback::finished);
        runTask(player->play(DevVoiceSeed::toneWav(2000)));
        QVERIFY(player->isPlaying());
        runTask(player->play(DevVoiceSeed::toneWav(150)));
        QVERIFY(player->isPlaying());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
        QVERIFY(!player->isPlaying());
        QTest::qWait(300);
        QCOMPARE(finished.size(), 1);

        runTask(player->play(DevVoiceSeed::toneWav(2000)));
        player->stop();
        QVERIFY(!player->isPlaying());
        QTest::qWait(300);
        QCOMPARE(finished.size(), 1);
    }
};

QTEST_MAIN(TestAudio)
#include "tst_audio.moc"
