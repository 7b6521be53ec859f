#include "core/auth/auth_controller.h"
#include "core/http/api_client.h"
#include "core/http/url_guard.h"
#include "features/agent_chat/state/chat_voice.h"
#include "features/voice/fala_controller.h"
#include "features/voice/stt_realtime_client.h"
#include "features/voice/voice_settings_controller.h"
#include "design_system/atoms/toggle_switch.h"
#include "features/voice/voice_settings_dialog.h"
#include "support/async_test.h"
#include "support/audio_fakes.h"
#include "support/chat_voice_deps.h"
#include "support/signed_in_fixture.h"

#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString kNoVoiceUser = QStringLiteral("rafael.tavares@grupodornell.com.br");
const QString kTuli = QStringLiteral("tuli-v2");
// Used both to script replies and to count requests, so it must equal the path the speech client
// posts to; otherwise the counts stay at zero.
const QString kTtsPath = QStringLiteral("/api/voz/tts");

// The chat screen as the driver sees it: a composer, a busy flag, the
// notices it was asked to show.
struct ScreenDouble {
    QString composer;
    // Every setText call is kept, even when the text is unchanged, so tests can count writes as
    // well as compare them.
    QStringList writes;
    bool busy = false;
    // Text of each notice with its duration in milliseconds, in the order shown.
    QList<QPair<QString, qint64>> snacks;
    // Runs inside setText after the write is recorded, so writes.size() already counts the current
    // one. Lets a test act at an exact point of the transcript.
    std::function<void()> afterWrite;
};

}  // namespace

class TestChatVoice : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> fx;
    // Lives as long as the test object, while the fixture is rebuilt per test; init() therefore
    // empties its lists so that no device of an earlier test is found by last().
    FakeAudioDevices audio;
    ScreenDouble screen;

    DevVoiceSeed& voiceSeed() { return fx->server().seed().voice; }
    FalaController& speech() { return fx->services().speech(); }

    // The composer callbacks read screen at the moment of the call, so a test may change the text
    // or the busy flag after the voice has been built. They capture this, which is fine because
    // the voice is always shorter-lived than the test object.
    std::unique_ptr<ChatVoice> makeVoice(const QString& agentId = kTuli) {
        ChatVoiceDeps deps = chatVoiceDeps(*fx, audio);
        ChatVoiceComposer composer{
            .text = [this] { return screen.composer; },
            .setText =
                [this](const QString& t) {
                    screen.composer = t;
                    screen.writes << t;
                    if (screen.afterWrite) screen.afterWrite();
                },
            .busy = [this] { return screen.busy; }};
        auto voice = std::make_unique<ChatVoice>(std::move(deps), agentId, std::move(composer));
        connect(voice.get(), &ChatVoice::snack, this,
                [this](const QString& t, std::chrono::milliseconds d) { screen.snacks.append({t, d.count()}); });
        return voice;
    }
    // The device of the latest makeVoice(). Call it only after a voice was made, since last()
    // needs a non-empty list, and not once that voice is gone: the voice owns its devices, as
    // closingMidDictation() shows.
    FakeAudioCapture* mic() { return audio.captures.last(); }
    FakeAudioPlayback* player() { return audio.playbacks.last(); }

    // The controller is only flipped here, so the state is compared first; an unconditional
    // toggle() would turn the setting off when it was already on.
    void setReadAloud(bool on) {
        if (fx->services().voiceSettings().state() != on) fx->services().voiceSettings().toggle();
    }

private Q_SLOTS:
    // These are static settings that belong to no fixture, so they are made once, before the first
    // init() builds one.
    void initTestCase() {
        UrlGuard::setCorporateDomain(QStringLiteral("localhost"));
        UrlGuard::setAllowLoopbackHttp(true);
    }

    void init() {
        // Also drops the previous test's afterWrite, whose captured references point to locals
        // that no longer exist.
        screen = ScreenDouble{};
        audio.captures.clear();
        audio.playbacks.clear();
        fx = std::make_unique<SignedInFixture>();
        // A failed check in init() makes Qt Test skip the test function, so tests can rely on a
        // signed-in fixture.
        QVERIFY(fx->ready());
        QVERIFY(fx->server().listenSockets() != 0);
        QVERIFY(fx->signIn());
    }
    void cleanup() { fx.reset(); }

    // What the user had typed stays in front; each settled utterance joins
    // the base and the next one shows after it. A send clears the composer
    // and nothing that went out comes back, even when it was sent in the
    // middle of an utterance.
    void dictationIntoTheComposer_data() {
        // Number of the write after which the screen sends. With 5, "Oi, bom dia preciso de" goes
        // out and only "ajuda" may remain at the end.
        QTest::addColumn<int>("sendAfterWrite");  // 0: no send
        QTest::addColumn<QString>("end");
        // The writes without a send: "Oi, bom", "Oi, bom dia", "Oi, bom dia" (settled),
        // "Oi, bom dia preciso", "Oi, bom dia preciso de", then "... de ajuda" twice.
        QTest::newRow("no send") << 0 << "Oi, bom dia preciso de ajuda";
        QTest::newRow("sent in the middle of the first utterance") << 2 << "preciso de ajuda";
        QTest::newRow("sent after the first utterance settled") << 3 << "preciso de ajuda";
        QTest::newRow("sent in the middle of the second utterance") << 5 << "ajuda";
    }
    void dictationIntoTheComposer() {
        QFETCH(int, sendAfterWrite);
        QFETCH(QString, end);
        auto voice = makeVoice();
        screen.composer = QStringLiteral("Oi,");
        QStringList sentWords;
        qsizetype sentAt = -1;
        screen.afterWrite = [&] {
            // Fires once, at the chosen write. With 0 it never matches, because at least one write
            // has been recorded by the time this runs.
            if (screen.writes.size() != sendAfterWrite) return;
            // The screen's send: what the composer holds goes out, the composer is cleared.
            sentWords = screen.composer.split(QLatin1Char(' '));
            sentAt = screen.writes.size();
            screen.composer.clear();
            // The voice can't see the composer being cleared, so it has to be told; this is what
            // lets it leave the words already sent out of later writes.
            voice->noteSent();
        };

        QCOMPARE(voice->microphoneToolTip(), ChatVoice::kTipStartRecording);
        runTask(voice->iniciarGravacao());
        QVERIFY(voice->recording());
        QCOMPARE(voice->microphoneToolTip(), ChatVoice::kTipStopRecording);
        // Seven writes are expected in every row: a send changes what is written, not how often.
        // Waiting for the count also ensures the last transcript has arrived before the composer
        // is compared.
        QTRY_COMPARE_WITH_TIMEOUT(screen.writes.size(), 7, 8000);
        QCOMPARE(screen.composer, end);
        // Everything written from the send onwards is checked word by word, not just the final
        // text, so a sent word that flashed up and vanished again would also fail. The words of
        // the two utterances are all different, which makes this comparison meaningful.
        if (sendAfterWrite > 0) {
            for (const QString& later : screen.writes.mid(sentAt))
                for (const QString& word : later.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    QVERIFY2(!sentWords.contains(word), qPrintable(later));
        }

        runTask(voice->pararGravacao());
        QVERIFY(!voice->recording());
        QVERIFY(!mic()->isRecording());
        // The server notices the close only through the event loop, hence the retry. 1000 is the
        // WebSocket code for a normal closure.
        QTRY_VERIFY(!voiceSeed().connections.at(0).open);
        QCOMPARE(voiceSeed().connections.at(0).closeCode, 1000);
        QVERIFY(screen.snacks.isEmpty());
    }

    // The microphone is the dictation format, and every chunk goes out as it comes.
    void everyChunkReachesTheServer() {
        auto voice = makeVoice();
        runTask(voice->iniciarGravacao());
        // First wait until the microphone has handed over the whole clip, then until the server
        // has counted as many bytes, since the last chunks may still be under way. The joined
        // comparison then proves order and content, not only length.
        QTRY_COMPARE(mic()->delivered, dictationClip().size());
        QTRY_COMPARE(voiceSeed().audioBytes(0), dictationClip().size());
        QCOMPARE(voiceSeed().connections.at(0).audio.join(), dictationClip());
        runTask(voice->pararGravacao());
    }

    void dictationDoesNotStart_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("permission");
        QTest::newRow("an exchange runs") << SignedInFixture::kAdmin << true << true;
        QTest::newRow("no microphone permission") << SignedInFixture::kAdmin << false << false;
        QTest::newRow("user without voice") << kNoVoiceUser << false << true;
    }
    void dictationDoesNotStart() {
        QFETCH(QString, user);
        QFETCH(bool, busy);
        QFETCH(bool, permission);
        // Signing in again comes before makeVoice(), so the voice is built for the user of the
        // row.
        if (user != SignedInFixture::kAdmin) QVERIFY(fx->signIn(user));
        auto voice = makeVoice();
        screen.busy = busy;
        mic()->permission = permission;
        runTask(voice->iniciarGravacao());
        QVERIFY(!voice->recording());
        QCOMPARE(mic()->starts, 0);
        // Something that must not happen can't be waited for, so a late connection gets 50 ms to
        // show itself. These refusals are silent, unlike the missing microphone below.
        QTest::qWait(50);
        QVERIFY(voiceSeed().connections.isEmpty());
        QVERIFY(screen.snacks.isEmpty());
    }

    // Without a microphone the press says so, and nothing starts.
    void aMissingMicrophoneIsSaid() {
        auto voice = makeVoice();
        mic()->device = false;
        runTask(voice->iniciarGravacao());
        QVERIFY(!voice->recording());
        QCOMPARE(mic()->starts, 0);
        QCOMPARE(screen.snacks.size(), 1);
        QCOMPARE(screen.snacks[0].first, ChatVoice::kNoMicrophone);
        QTest::qWait(50);
        QVERIFY(voiceSeed().connections.isEmpty());
    }

    void withoutVoiceNothingIsOffered() {
        QVERIFY(fx->signIn(kNoVoiceUser));
        // The setting is switched on so that reading aloud can only be unavailable because of the
        // user.
        setReadAloud(true);
        auto voice = makeVoice();
        QVERIFY(!voice->dictationAvailable());
        QVERIFY(!voice->readAloudAvailable());
        QCOMPARE(voice->microphoneToolTip(), ChatVoice::kTipDictationUnavailable);
    }

    // A second press while the first is starting opens no second connection.
    void aSecondPressStartsNothingMore() {
        auto voice = makeVoice();
        // A QCoro task starts running when called, not when awaited, so the second call happens
        // while the first is suspended. Awaiting the first before calling the second would test a
        // press during a running dictation instead.
        QCoro::Task<void> first = voice->iniciarGravacao();
        QCoro::Task<void> second = voice->iniciarGravacao();
        runTask(std::move(first));
        runTask(std::move(second));
        QTRY_COMPARE(voiceSeed().connections.size(), 1);
        QTest::qWait(50);
        QCOMPARE(voiceSeed().connections.size(), 1);
        QCOMPARE(mic()->starts, 1);
        runTask(voice->pararGravacao());
    }

    // A microphone that cannot start ends dictation silently and closes the connection.
    void aFailedStartEndsSilently() {
        auto voice = makeVoice();
        mic()->failStartWith = QStringLiteral("Nenhum microfone encontrado.");
        runTask(voice->iniciarGravacao());
        QVERIFY(!voice->recording());
        QTest::qWait(100);
        // Whether a connection was opened before the microphone failed is left open; what counts
        // is that none remains open.
        for (const DevVoiceSeed::Connection& c : std::as_const(voiceSeed().connections)) QVERIFY(!c.open);
        QVERIFY(screen.snacks.isEmpty());
    }

    // How the transcription's end shows: a service error with its own
    // message, a cut line with the fixed one, the server's close silently.
    void theStreamEndsDictation_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("then");
        QTest::addColumn<QString>("notice");  // empty: none
        using Then = DevVoiceSeed::Script::Then;
        QTest::newRow("error event") << QByteArray(R"({"tipo":"erro","mensagem":"Cota de voz esgotada."})")
                                     << int(Then::Silent) << "Cota de voz esgotada.";
        // "oi" is not JSON, so the notice is a fixed text rather than anything taken from the
        // frame.
        QTest::newRow("unreadable frame") << QByteArray("oi") << int(Then::Silent) << "Mensagem inválida do servidor.";
        QTest::newRow("line cut") << QByteArray() << int(Then::Drop) << "A transcrição caiu. Tente gravar de novo.";
        QTest::newRow("server closes") << QByteArray() << int(Then::Close) << "";
    }
    void theStreamEndsDictation() {
        QFETCH(QByteArray, frame);
        QFETCH(int, then);
        QFETCH(QString, notice);
        DevVoiceSeed::Script script;
        // An empty frame column means the server sends nothing before it goes on to the scripted
        // ending.
        if (!frame.isEmpty()) script.frames << DevVoiceSeed::Frame{frame, false};
        script.then = DevVoiceSeed::Script::Then(then);
        // Set before dictation starts, so that the connection is served with this script.
        voiceSeed().script = script;
        auto voice = makeVoice();
        int changes = 0;
        connect(voice.get(), &ChatVoice::changed, this, [&] { ++changes; });
        runTask(voice->iniciarGravacao());
        QTRY_VERIFY(!voice->recording());
        // recording() is also false if dictation never began, so the count shows that it went on
        // and off again. It is a lower bound, leaving room for further signals in between.
        QVERIFY(changes >= 2);
        QVERIFY(!mic()->isRecording());
        QTRY_VERIFY(!voiceSeed().connections.at(0).open);
        if (notice.isEmpty()) {
            QVERIFY(screen.snacks.isEmpty());
        } else {
            QCOMPARE(screen.snacks.size(), 1);
            QCOMPARE(screen.snacks[0].first, notice);
        }
        QVERIFY(screen.writes.isEmpty());
    }

    void speakableText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("plain") << "  Bom dia, Ana. " << "Bom dia, Ana.";
        // Only the link itself is cut and the spaces on both sides stay, which gives two spaces in
        // a row; just the ends are trimmed. A text of links alone shrinks to spaces and then to
        // nothing.
        QTest::newRow("links removed") << "Veja https://rh.grupodornell.com.br/ferias?x=1 e www.dornell.com ok"
                                       << "Veja  e  ok";
        QTest::newRow("only links") << "https://a.example http://b.example/x www.c.example" << "";
    }
    void speakableText() {
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        QCOMPARE(ChatVoice::speakableText(text), spoken);
    }

    // The answer's audio plays, and the bubble shows its stop button until
    // the playback ends.
    void readAloudPlaysUntilTheEnd() {
        auto voice = makeVoice();
        runTask(voice->falar(QStringLiteral("Suas férias começam em março."), QStringLiteral("msg-2")));
        QVERIFY(voice->isSpeaking(QStringLiteral("msg-2")));
        QCOMPARE(voice->readAloudToolTip(QStringLiteral("msg-2")), ChatVoice::kTipStopReading);
        QCOMPARE(player()->played.size(), 1);
        // "RIFF" opens a WAV file, so the player received the audio bytes and not, say, a JSON
        // body.
        QVERIFY(player()->played[0].startsWith("RIFF"));
        const QList<DevRequest> sent = fx->server().requestsTo(kTtsPath);
        QCOMPARE(sent.size(), 1);
        player()->finishPlaying();
        QCOMPARE(speech().state(), std::nullopt);
        QCOMPARE(voice->readAloudToolTip(QStringLiteral("msg-2")), ChatVoice::kTipReadAloud);
    }

    void anAnswerOfLinksOnlyReadsNothing() {
        auto voice = makeVoice();
        runTask(voice->falar(QStringLiteral("https://rh.grupodornell.com.br"), QStringLiteral("msg-2")));
        QCOMPARE(speech().state(), std::nullopt);
        // Nothing speakable is left, so falar() gives up before asking the server, not after
        // receiving empty audio.
        QVERIFY(fx->server().requestsTo(kTtsPath).isEmpty());
        QVERIFY(player()->played.isEmpty());
    }

    // The button of the bubble being read stops it; another bubble's switches.
    void theButtonStopsOrSwitches() {
        auto voice = makeVoice();
        runTask(voice->alternarFala(QStringLiteral("msg-2"), QStringLiteral("Primeira resposta.")));
        QVERIFY(player()->isPlaying());
        runTask(voice->alternarFala(QStringLiteral("msg-4"), QStringLiteral("Segunda resposta, mais longa.")));
        QCOMPARE(speech().state(), std::optional<QString>(QStringLiteral("msg-4")));
        QCOMPARE(player()->played.size(), 2);
        // Switching stops the first audio before the second plays. The third press names the
        // bubble already being read, so it only stops: played stays at 2.
        QCOMPARE(player()->stopsWhilePlaying, 1);
        runTask(voice->alternarFala(QStringLiteral("msg-4"), QStringLiteral("Segunda resposta, mais longa.")));
        QCOMPARE(speech().state(), std::nullopt);
        QVERIFY(!player()->isPlaying());
        QCOMPARE(player()->played.size(), 2);
    }

    // Audio made for an older generation never plays: a newer answer, the
    // stop button or the start of dictation moved it on.
    void staleAudioIsDropped_data() {
        QTest::addColumn<QString>("then");
        QTest::newRow("another answer") << "speak";
        QTest::newRow("the stop button") << "stop";
        QTest::newRow("dictation starts") << "dictate";
    }
    void staleAudioIsDropped() {
        QFETCH(QString, then);
        auto voice = makeVoice();
        // Only the first request is slow. In the "speak" row the second answer is served at once
        // and overtakes it.
        fx->server().script("POST", kTtsPath, DevScript{.delay = 400ms, .times = 1});
        QCoro::Task<void> slow = voice->falar(QStringLiteral("Uma resposta lenta."), QStringLiteral("msg-2"));
        // The slow request must have reached the server before the next step, or the newer answer
        // could use up the delayed reply.
        QTRY_COMPARE(fx->server().requestsTo(kTtsPath).size(), 1);
        if (then == QLatin1String("speak")) {
            runTask(voice->falar(QStringLiteral("Outra."), QStringLiteral("msg-4")));
            QCOMPARE(player()->played.size(), 1);
        } else if (then == QLatin1String("stop")) {
            // The bubble counts as being read while its audio is still being made, so pressing its
            // button now stops it rather than starting it again.
            runTask(voice->alternarFala(QStringLiteral("msg-2"), QStringLiteral("Uma resposta lenta.")));
        } else {
            runTask(voice->iniciarGravacao());
            QVERIFY(voice->recording());
        }
        // Taken after the newer action: one clip in the "speak" row, none in the others. The 450
        // ms wait below outlasts the 400 ms delay, so a late reply would have shown up as an extra
        // clip.
        const QList<QByteArray> before = player()->played;
        runTask(std::move(slow));
        QTest::qWait(450);
        QCOMPARE(player()->played, before);
        QVERIFY(screen.snacks.isEmpty());
        if (then == QLatin1String("speak")) QCOMPARE(speech().state(), std::optional<QString>(QStringLiteral("msg-4")));
        else QCOMPARE(speech().state(), std::nullopt);
        if (voice->recording()) runTask(voice->pararGravacao());
    }

    void startingDictationStopsTheAudio() {
        auto voice = makeVoice();
        runTask(voice->falar(QStringLiteral("Resposta."), QStringLiteral("msg-2")));
        QVERIFY(player()->isPlaying());
        runTask(voice->iniciarGravacao());
        QVERIFY(!player()->isPlaying());
        QCOMPARE(speech().state(), std::nullopt);
        runTask(voice->pararGravacao());
    }

    void aSpeechFailureShowsANotice_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("playerFails");
        QTest::newRow("voice not configured") << 503 << false;
        QTest::newRow("server error") << 500 << false;
        QTest::newRow("audio that cannot play") << 0 << true;
    }
    void aSpeechFailureShowsANotice() {
        QFETCH(int, status);
        QFETCH(bool, playerFails);
        auto voice = makeVoice();
        // Status 0 leaves the server unscripted; it then answers normally and the failure comes
        // from the player. In every row the user sees the same fixed notice, not the server's
        // detail or the player's message.
        if (status) fx->server().script("POST", kTtsPath, DevScript{.status = status, .detail = QStringLiteral("x")});
        if (playerFails) player()->failWith = QStringLiteral("Não foi possível tocar o áudio.");
        runTask(voice->falar(QStringLiteral("Resposta."), QStringLiteral("msg-2")));
        QCOMPARE(speech().state(), std::nullopt);
        QCOMPARE(screen.snacks.size(), 1);
        QCOMPARE(screen.snacks[0].first, ChatVoice::kAudioFailed);
        QCOMPARE(screen.snacks[0].second, qint64(4000));
    }

    // A playback the player breaks off ends the reading with the notice; one
    // of a bubble no longer being read shows nothing.
    void aBrokenPlaybackShowsANotice_data() {
        QTest::addColumn<bool>("stillRead");
        QTest::newRow("the bubble being read") << true;
        QTest::newRow("another bubble is read since") << false;
    }
    void aBrokenPlaybackShowsANotice() {
        QFETCH(bool, stillRead);
        auto voice = makeVoice();
        runTask(voice->falar(QStringLiteral("Resposta."), QStringLiteral("msg-2")));
        QVERIFY(player()->isPlaying());
        // Moves the shared state alone, without touching the player, so the audio of msg-2 is
        // still playing when it breaks off.
        if (!stillRead) speech().setState(QStringLiteral("msg-4"));
        player()->breakOff(QStringLiteral("decoder error"));
        QCOMPARE(speech().state(), stillRead ? std::nullopt : std::optional<QString>(QStringLiteral("msg-4")));
        QCOMPARE(screen.snacks.size(), stillRead ? 1 : 0);
        if (stillRead) QCOMPARE(screen.snacks[0].first, ChatVoice::kAudioFailed);
        speech().parar();
    }

    // Only the HR assistant's answers, only for a user with voice, only with
    // the setting on.
    void automaticReadAloud_data() {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("reads");
        QTest::newRow("HR assistant, setting on") << kTuli << SignedInFixture::kAdmin << true << true;
        QTest::newRow("setting off") << kTuli << SignedInFixture::kAdmin << false << false;
        QTest::newRow("another assistant") << "zarvo" << SignedInFixture::kAdmin << true << false;
        QTest::newRow("user without voice") << kTuli << kNoVoiceUser << true << false;
    }
    void automaticReadAloud() {
        QFETCH(QString, agent);
        QFETCH(QString, user);
        QFETCH(bool, setting);
        QFETCH(bool, reads);
        if (user != SignedInFixture::kAdmin) QVERIFY(fx->signIn(user));
        setReadAloud(setting);
        auto voice = makeVoice(agent);
        runTask(voice->falarSeAtivado(QStringLiteral("Olá, sou a Tuli."), QStringLiteral("msg-1")));
        QCOMPARE(player()->played.size(), reads ? 1 : 0);
        // An empty optional compares unequal to any string, so this covers both outcomes: msg-1
        // being read, or not.
        QCOMPARE(speech().state() == QStringLiteral("msg-1"), reads);
        setReadAloud(false);
    }

    // Closing mid-dictation releases the microphone and the connection (closed
    // normally), and no transcript that arrives later touches the composer.
    void closingMidDictation() {
        auto voice = makeVoice();
        // A QPointer turns null when its object is deleted, so these show that destroying the
        // voice deletes both devices.
        QPointer<FakeAudioCapture> microphone = mic();
        QPointer<FakeAudioPlayback> speaker = player();
        runTask(voice->iniciarGravacao());
        QTRY_VERIFY(!screen.writes.isEmpty());
        const QStringList seen = screen.writes;
        voice.reset();
        QVERIFY(!microphone);
        QVERIFY(!speaker);
        QTRY_VERIFY(!voiceSeed().connections.at(0).open);
        QCOMPARE(voiceSeed().connections.at(0).closeCode, 1000);
        // Gives transcripts still on their way time to arrive; the composer callbacks must not run
        // for a destroyed voice.
        QTest::qWait(300);
        QCOMPARE(screen.writes, seen);
        QVERIFY(screen.snacks.isEmpty());
    }

    // Closing while a stop waits for the server's close: the stop still ends.
    void closingWhileStopping() {
        auto voice = makeVoice();
        runTask(voice->iniciarGravacao());
        // Waits for audio at the server, so the stop acts on a live stream rather than on a
        // connection still being opened.
        QTRY_VERIFY(voiceSeed().connections.size() == 1 && !voiceSeed().connections.at(0).audio.isEmpty());
        QCoro::Task<void> stopping = voice->pararGravacao();
        voice.reset();
        // The coroutine outlives the object it was called on, and must finish without it;
        // otherwise runTask() would not get its result.
        runTask(std::move(stopping));
        QTRY_VERIFY(!voiceSeed().connections.at(0).open);
        QCOMPARE(voiceSeed().connections.at(0).closeCode, 1000);
    }

    // Closing while the audio is being made: the request is given up, nothing
    // plays, no notice shows, and the bubble stops showing as read.
    void closingMidSynthesis() {
        fx->server().script("POST", kTtsPath, DevScript{.delay = 300ms, .times = 1});
        auto voice = makeVoice();
        QPointer<FakeAudioPlayback> speaker = player();
        QCoro::Task<void> speaking = voice->falar(QStringLiteral("Resposta."), QStringLiteral("msg-2"));
        QTRY_COMPARE(fx->server().requestsTo(kTtsPath).size(), 1);
        // The state is set as soon as synthesis is requested, before there is any audio, so
        // closing now has something to clear.
        QCOMPARE(speech().state(), std::optional<QString>(QStringLiteral("msg-2")));
        voice.reset();
        QVERIFY(!speaker);
        runTask(std::move(speaking));
        QTRY_COMPARE(speech().state(), std::nullopt);
        // Longer than the 300 ms delay, so a reply to the abandoned request would have come by
        // now.
        QTest::qWait(350);
        QVERIFY(screen.snacks.isEmpty());
    }

    // A screen closing after another one started reading leaves that reading alone.
    void closingLeavesAnotherScreensReading() {
        auto first = makeVoice();
        auto second = makeVoice();
        runTask(first->falar(QStringLiteral("Primeira."), QStringLiteral("msg-2")));
        runTask(second->falar(QStringLiteral("Segunda."), QStringLiteral("msg-2b")));
        // Both voices share one speech state, which the second has moved to msg-2b. Closing the
        // first may clear only its own msg-2; the short wait lets any deferred clearing run before
        // the check.
        first.reset();
        QTest::qWait(20);
        QCOMPARE(speech().state(), std::optional<QString>(QStringLiteral("msg-2b")));
    }

    void voiceSettingsFromTheScreen() {
        setReadAloud(false);
        auto voice = makeVoice();
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Runs up to its first suspension during the call, so the dialog already exists as a child
        // of window on the next line. The task ends only after the dialog closes, which is why it
        // is awaited last.
        QCoro::Task<void> open = voice->openVoiceSettings(&window);
        auto* dialog = window.findChild<VoiceSettingsDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        QTest::keyClick(dialog->readAloudSwitch(), Qt::Key_Space);
        QVERIFY(fx->services().voiceSettings().state());
        // The switch changes the live setting and stores it too, as the text "true".
        QCOMPARE(fx->fakes().preferences->value(VoiceSettingsController::preferencesKey),
                 std::optional<QString>(QStringLiteral("true")));
        dialog->closeButton()->click();
        runTask(std::move(open));
        setReadAloud(false);
    }
};

QTEST_MAIN(TestChatVoice)
#include "tst_chat_voice.moc"
