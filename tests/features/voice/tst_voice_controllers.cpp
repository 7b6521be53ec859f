/*
 * Checks the voice state holders without any window: FalaController, which keeps the id of the
 * message being read, and VoiceSettingsController, which keeps the read-aloud switch and writes it
 * to the preferences. Signal spies count the changes, so a repeated value that signals again fails
 * as surely as a wrong one. The last test builds the whole Services container on fake platform
 * parts and checks which objects it shares and which it creates anew.
 */
#include "app/services.h"
#include "core/config/config.h"
#include "features/voice/fala_controller.h"
#include "features/voice/stt_realtime_client.h"
#include "features/voice/tts_repository.h"
#include "features/voice/voice_settings_controller.h"
#include "support/fakes.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Spelled out here rather than taken from the controller, so a changed key, which would lose
// settings already stored, fails these tests.
const QString kKey = QStringLiteral("tuli_ler_em_voz_alta");
using Id = std::optional<QString>;
}  // namespace

class TestVoiceControllers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nothingIsReadAtFirst() {
        FalaController speech;
        QCOMPARE(speech.state(), Id());
    }

    // One message at a time: the button of the one being read stops it, any
    // other message's button switches to that one.
    void toggleReading_data() {
        QTest::addColumn<Id>("before");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<Id>("after");
        QTest::newRow("nothing read: starts") << Id() << "m1" << Id("m1");
        QTest::newRow("same message: stops") << Id("m1") << "m1" << Id();
        QTest::newRow("another message: switches") << Id("m1") << "m2" << Id("m2");
        // "M1" differs from "m1" only in case and still counts as another message, so reading
        // switches instead of stopping.
        QTest::newRow("ids compare exactly") << Id("m1") << "M1" << Id("M1");
    }
    void toggleReading() {
        QFETCH(Id, before);
        QFETCH(QString, pressed);
        QFETCH(Id, after);
        FalaController speech;
        // The starting state is set before the spy exists, so the single signal expected below
        // comes from alternar() alone.
        speech.setState(before);
        QSignalSpy changes(&speech, &FalaController::stateChanged);
        speech.alternar(pressed);
        QCOMPARE(speech.state(), after);
        QCOMPARE(changes.size(), 1);
        // The signal carries the new state, an empty optional when reading stops.
        QCOMPARE(changes.at(0).at(0).value<Id>(), after);
    }

    void startingAnotherReplacesTheFirstAndStopClears() {
        FalaController speech;
        QSignalSpy changes(&speech, &FalaController::stateChanged);
        speech.setState(QStringLiteral("m1"));
        speech.setState(QStringLiteral("m2"));
        QCOMPARE(speech.state(), Id("m2"));
        speech.setState(QStringLiteral("m2"));  // no change, no signal
        speech.parar();
        speech.parar();
        QCOMPARE(speech.state(), Id());
        // The three signals are nothing to m1, m1 to m2, and m2 to nothing; the repeated m2 and
        // the second parar() add none.
        QCOMPARE(changes.size(), 3);
    }

    void readAloudSettingStartsFromTheStore_data() {
        QTest::addColumn<Id>("stored");
        QTest::addColumn<bool>("expected");
        QTest::newRow("missing") << Id() << false;
        QTest::newRow("true") << Id("true") << true;
        QTest::newRow("false") << Id("false") << false;
        // Only the exact text "true" is expected to turn the setting on; "1" reads as off, just
        // like a missing key.
        QTest::newRow("anything else") << Id("1") << false;
    }
    void readAloudSettingStartsFromTheStore() {
        QFETCH(Id, stored);
        QFETCH(bool, expected);
        MemoryPreferences prefs;
        if (stored) prefs.values.insert(kKey, *stored);
        VoiceSettingsController settings(prefs);
        QCOMPARE(settings.state(), expected);
    }

    void toggleFlipsAtOnceAndIsStored() {
        MemoryPreferences prefs;
        VoiceSettingsController settings(prefs);
        QSignalSpy changes(&settings, &VoiceSettingsController::stateChanged);
        settings.toggle();
        QCOMPARE(settings.state(), true);
        QCOMPARE(prefs.values.value(kKey), QStringLiteral("true"));
        settings.toggle();
        QCOMPARE(settings.state(), false);
        QCOMPARE(prefs.values.value(kKey), QStringLiteral("false"));
        QCOMPARE(changes.size(), 2);

        // What was stored is what the next start reads.
        settings.toggle();
        // A second controller on the same preferences stands for a restart. Three toggles from off
        // give on, off, on, so it must start on.
        VoiceSettingsController restarted(prefs);
        QCOMPARE(restarted.state(), true);
    }

    // The container keeps one of each, and gives each screen a dictation
    // client of its own pointed at the configured back end.
    void theContainerHoldsTheVoiceServices() {
        // The address is configured before the container is built, so it is in place whenever a
        // service reads it.
        Config::set({{QStringLiteral("API_BASE_URL"), QStringLiteral("https://api.grupodornell.com.br")}});
        FakePlatform fakes;
        // Stored ahead of the container too, because the settings controller takes its starting
        // state from the preferences.
        fakes.preferences->values.insert(kKey, QStringLiteral("true"));
        Services services(fakes.services());
        QCOMPARE(&services.speech(), &services.speech());
        QCOMPARE(&services.ttsRepository(), &services.ttsRepository());
        QCOMPARE(&services.voiceSettings(), &services.voiceSettings());
        QCOMPARE(services.voiceSettings().state(), true);
        QCOMPARE(services.speech().state(), Id());

        const std::unique_ptr<SttRealtimeClient> a = services.newSttRealtimeClient();
        const std::unique_ptr<SttRealtimeClient> b = services.newSttRealtimeClient();
        // Both clients are still alive here, so different addresses prove two objects; a freed one
        // could have had its address reused.
        QVERIFY(a.get() != b.get());
        // The socket address is derived from the configured one: https becomes wss, the host
        // stays, and the dictation path is appended.
        QCOMPARE(a->url().toString(), QStringLiteral("wss://api.grupodornell.com.br/api/voz/stt-realtime"));
        QVERIFY(!a->current());
    }
};

QTEST_GUILESS_MAIN(TestVoiceControllers)
#include "tst_voice_controllers.moc"
