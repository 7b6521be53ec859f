// The chat screen's voice on this machine's own audio devices: the audio
// plugin over Qt Multimedia, as the program reaches it. Rows that need a
// machine without some device are skipped where it has one.
#include "core/http/url_guard.h"
#include "features/agent_chat/state/chat_voice.h"
#include "features/voice/fala_controller.h"
#include "platform/audio.h"
#include "support/async_test.h"
#include "support/chat_voice_deps.h"
#include "support/signed_in_fixture.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QtTest>

namespace {

const QString kEntry = QStringLiteral("msg-2");

}  // namespace

class TestChatVoiceDevices : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;
    QtAudioDevices audio;
    QString composer;
    QList<QPair<QString, qint64>> snacks;

    std::unique_ptr<ChatVoice> makeVoice() {
        ChatVoiceDeps deps = chatVoiceDeps(*fx, audio);
        ChatVoiceComposer access{.text = [this] { return composer; },
                                 .setText = [this](const QString& t) { composer = t; },
                                 .busy = [] { return false; }};
        auto voice = std::make_unique<ChatVoice>(std::move(deps), QStringLiteral("tuli-v2"), std::move(access));
        connect(voice.get(), &ChatVoice::snack, this,
                [this](const QString& t, std::chrono::milliseconds d) { snacks.append({t, d.count()}); });
        return voice;
    }

private Q_SLOTS:
    void initTestCase() {
        UrlGuard::setCorporateDomain(QStringLiteral("localhost"));
        UrlGuard::setAllowLoopbackHttp(true);
    }

    void init() {
        composer.clear();
        snacks.clear();
        fx = std::make_unique<SignedInFixture>();
        QVERIFY(fx->ready());
        QVERIFY(fx->server().listenSockets() != 0);
        QVERIFY(fx->signIn());
    }
    void cleanup() { fx.reset(); }

    // Audio that cannot be played ends the reading with the notice, and the
    // bubble's button is back at rest: on a machine without an output
    // device, and when the player rejects the bytes.
    void readAloudThatCannotPlay_data() {
        QTest::addColumn<bool>("playableAudio");
        QTest::newRow("no output device") << true;
        QTest::newRow("the player rejects the audio") << false;
    }
    void readAloudThatCannotPlay() {
        QFETCH(bool, playableAudio);
        if (playableAudio && !QMediaDevices::defaultAudioOutput().isNull()) QSKIP("this machine has an audio output");
        if (!playableAudio)
            fx->server().script("POST", QString::fromLatin1(DevVoiceSeed::kTtsPath),
                                DevScript::answer(200, QByteArray(4000, 'x'), "audio/mpeg"));
        auto voice = makeVoice();
        runTask(voice->alternarFala(kEntry, QStringLiteral("Suas férias começam em março.")));
        QCOMPARE(fx->services().speech().state(), std::nullopt);
        QVERIFY(!voice->isSpeaking(kEntry));
        QCOMPARE(voice->readAloudToolTip(kEntry), ChatVoice::kTipReadAloud);
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks[0].first, ChatVoice::kAudioFailed);
        QCOMPARE(snacks[0].second, qint64(4000));

        // The next press tries again, and ends the same way.
        runTask(voice->alternarFala(kEntry, QStringLiteral("Suas férias começam em março.")));
        QCOMPARE(fx->services().speech().state(), std::nullopt);
        QCOMPARE(snacks.size(), 2);
    }

    // Without a microphone the press says so; nothing records and no
    // dictation connection is opened.
    void dictationWithoutAMicrophone() {
        if (!QMediaDevices::defaultAudioInput().isNull()) QSKIP("this machine has a microphone");
        auto voice = makeVoice();
        runTask(voice->iniciarGravacao());
        QVERIFY(!voice->recording());
        QCOMPARE(voice->microphoneToolTip(), ChatVoice::kTipStartRecording);
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks[0].first, ChatVoice::kNoMicrophone);
        QTest::qWait(50);
        QVERIFY(fx->server().seed().voice.connections.isEmpty());
    }
};

QTEST_MAIN(TestChatVoiceDevices)
#include "tst_chat_voice_devices.moc"
