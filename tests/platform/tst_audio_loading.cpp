// The microphone and the player reached as the program reaches them: Qt
// Multimedia is a plugin, loaded into a process that does not link it, on
// the first use of either and not before.
#include "platform/audio.h"
#include "support/async_test.h"
#include "support/failure_of.h"
#include "support/plugin_test_helpers.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

bool multimediaMapped() { return libraryMapped("libQt6Multimedia"); }

}  // namespace

class TestAudioLoading : public QObject {
    Q_OBJECT

    QtAudioDevices devices;
    // Made while the plugin could not be loaded, used again once it can.
    std::unique_ptr<AudioCapture> earlyMic;

private Q_SLOTS:
    // Before any load (a loaded plugin stays loaded): a folder without the
    // plugin, or with something else under its name, is a failure the user
    // can read; nothing records or plays.
    void withoutThePlugin_data() { addUnusablePluginRows(); }
    void withoutThePlugin() {
        QFETCH(QByteArray, content);
        const UnusablePluginFolder folder(QStringLiteral("tessuro_audio.so"), content);
        QVERIFY(folder.ready());

        const std::unique_ptr<AudioCapture> mic = devices.newCapture();
        QVERIFY(!mic->hasPermission());
        QCOMPARE(messageOf<AudioUnavailableError>([&] { mic->start(); }), AudioUnavailableError::kMessage);
        QVERIFY(!mic->isRecording());
        mic->stop();

        const std::unique_ptr<AudioPlayback> player = devices.newPlayback();
        QSignalSpy finished(player.get(), &AudioPlayback::finished);
        QCOMPARE(messageOf<AudioUnavailableError>(player->play(QByteArray(4000, 'x'))), AudioUnavailableError::kMessage);
        QVERIFY(!player->isPlaying());
        player->stop();
        QCOMPARE(finished.size(), 0);

        if (!earlyMic) earlyMic = devices.newCapture();
        QVERIFY(!earlyMic->hasPermission());
        QVERIFY(!multimediaMapped());
    }

    // Making the devices loads nothing (every chat screen makes them); the
    // first play does, and a device made while the plugin was missing works
    // once it is there.
    void loadedOnFirstUse() {
        const std::unique_ptr<AudioCapture> mic = devices.newCapture();
        const std::unique_ptr<AudioPlayback> player = devices.newPlayback();
        QVERIFY(!multimediaMapped());

        QCOMPARE(messageOf(player->play(QByteArray(4000, 'x'))), QStringLiteral("Não foi possível tocar o áudio."));
        QVERIFY(multimediaMapped());
        QVERIFY(!player->isPlaying());

        QCOMPARE(earlyMic->hasPermission(), mic->hasPermission());
        if (mic->hasPermission()) {
            earlyMic->start();
            QVERIFY(earlyMic->isRecording());
            earlyMic->stop();
        } else {
            // No microphone on this machine: the device says so, not the loader.
            const QString why = messageOf([&] { earlyMic->start(); });
            QVERIFY(!why.isEmpty());
            QVERIFY(why != AudioUnavailableError::kMessage);
        }
        QVERIFY(!earlyMic->isRecording());
        earlyMic.reset();
    }
};

QTEST_MAIN(TestAudioLoading)
#include "tst_audio_loading.moc"
