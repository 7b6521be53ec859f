#pragma once

#include "core/async/late_answer_guard.h"
#include "core/http/request_stop.h"
#include "features/voice/evento_transcricao.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AudioCapture;
class AudioDevices;
class AudioPlayback;
class AuthController;
class FalaController;
class QWidget;
class SttRealtimeClient;
class TtsRepository;
class VoiceSettingsController;

// The services a chat screen's voice driver stands on.
struct ChatVoiceDeps {
    // Whose voice flag decides what is offered, read on every question.
    const AuthController& auth;
    // The microphone and the player are made here, one each per screen.
    AudioDevices& audio;
    TtsRepository& tts;
    // Which message is being read aloud; shared by every screen.
    FalaController& speech;
    VoiceSettingsController& voiceSettings;
    // The screen's own dictation client.
    std::unique_ptr<SttRealtimeClient> stt;
    // The back end's session token, for the dictation socket.
    std::function<QCoro::Task<std::optional<QString>>()> readToken;
};

// What the screen lends the driver: its composer, and whether an exchange runs.
struct ChatVoiceComposer {
    std::function<QString()> text;
    std::function<void(const QString&)> setText;
    // While true, dictation does not start (a running dictation goes on).
    std::function<bool()> busy;
};

// Dictation into the composer and read-aloud of the answers, for one chat
// screen. It owns the microphone, the player and the dictation connection,
// and releases all three when the screen closes (close(), or destruction):
// nothing that arrives later touches the screen or the shared read-aloud
// state of another screen.
//
// Read-aloud goes in rounds: every start of speech, stop by the user, start
// of dictation and close begins a new one, and audio made for an older round
// is dropped (its request is also given up).
//
// Every operation is a task that checks, after each wait, that the driver is
// still there and open; the screen starts them without waiting, through the
// press...() helpers or detached().
class ChatVoice final : public QObject {
    Q_OBJECT
public:
    ChatVoice(ChatVoiceDeps deps, QString agentId, ChatVoiceComposer composer, QObject* parent = nullptr);
    ~ChatVoice() override;

    // The microphone button is enabled: the signed-in user has voice.
    bool dictationAvailable() const;
    // Answers get a read-aloud button and the header the voice-settings
    // button: the HR assistant, for a user with voice.
    bool readAloudAvailable() const;
    bool recording() const { return _recording; }
    // The bubble of `entryId` shows its stop button.
    bool isSpeaking(const QString& entryId) const;
    FalaController& speech() const { return m_speech; }
    bool isClosed() const { return m_closed; }

    QString microphoneToolTip() const;
    QString readAloudToolTip(const QString& entryId) const;

    // Operations, as the controls call them.
    QCoro::Task<void> iniciarGravacao();
    QCoro::Task<void> pararGravacao();
    // Reads `text` aloud when the HR assistant's answers are read
    // automatically for this user; nothing otherwise.
    QCoro::Task<void> falarSeAtivado(QString text, QString entryId);
    QCoro::Task<void> falar(QString text, QString entryId);
    // The play/stop button of a bubble.
    QCoro::Task<void> alternarFala(QString entryId, QString text);
    // The voice-settings dialog over `context`'s window, until it closes.
    QCoro::Task<void> openVoiceSettings(QWidget* context);

    // The same, started without waiting.
    void pressMicrophone();
    void pressReadAloud(const QString& entryId, const QString& text);
    // An answer (or the greeting) was shown: read it when the setting says so.
    void offerReply(const QString& entryId, const QString& text);

    // A send cleared the composer: dictation goes on from an empty composer,
    // and what was sent never comes back into it.
    void noteSent();

    // The screen closes: a new speech round begins, the microphone,
    // player and dictation connection are released (the connection is closed
    // normally in the background), and the read-aloud state this screen set
    // is cleared right after. Nothing is emitted afterwards.
    void close();

    static inline const QString kAgentWithReadAloud = QStringLiteral("tuli-v2");
    static inline const QString kAudioFailed = QStringLiteral("Não consegui gerar o áudio agora.");
    // Dictation pressed on a machine without a microphone.
    static inline const QString kNoMicrophone = QStringLiteral("Nenhum microfone encontrado.");
    static constexpr std::chrono::milliseconds kAudioFailedFor{4000};
    static inline const QString kTipStartRecording = QStringLiteral("Clique para começar a gravar");
    static inline const QString kTipStopRecording = QStringLiteral("Clique para parar de gravar");
    static inline const QString kTipDictationUnavailable =
        QStringLiteral("Ditado indisponível: middleware de voz não configurado");
    static inline const QString kTipReadAloud = QStringLiteral("Ler em voz alta");
    static inline const QString kTipStopReading = QStringLiteral("Parar a leitura");
    static inline const QString kTipVoiceSettings = QStringLiteral("Configurações de voz");

    // `text` without its web addresses, trimmed: what is worth reading aloud.
    static QString speakableText(const QString& text);

Q_SIGNALS:
    // Something the screen draws from changed: recording, the composer after
    // a transcript, the bubble being read, the user's voice flag.
    void changed();
    // A notice for the snack bar; a zero duration is the screen's usual one.
    void snack(const QString& text, std::chrono::milliseconds duration);

private:
    bool userHasVoice() const;
    void onTranscript(const EventoTranscricao& event);
    void encerrarGravacaoComAviso(std::optional<QString> message);
    void newSpeechRound();
    void disconnectDictation();
    // `transcript` without the words that went out with the last send.
    QString withoutSentWords(const QString& transcript) const;

    const AuthController& m_auth;
    TtsRepository& m_tts;
    FalaController& m_speech;
    VoiceSettingsController& m_voiceSettings;
    std::function<QCoro::Task<std::optional<QString>>()> m_readToken;
    QString m_agentId;
    ChatVoiceComposer m_composer;

    std::unique_ptr<AudioCapture> _recorder;
    // Shared with a wait on them, so a close during the wait lets it finish.
    std::shared_ptr<AudioPlayback> _player;
    std::shared_ptr<SttRealtimeClient> _stt;
    std::optional<QString> _speakingId;
    bool _recording = false;
    QString _dictationBase;

    QMetaObject::Connection _playerDoneSub;
    QMetaObject::Connection _micSub;
    QList<QMetaObject::Connection> _sttSub;
    RequestStop m_speechStop;       // the current speech request's
    bool m_starting = false;        // between the press and the connection
    bool m_closed = false;
    QString m_lastPartial;          // the utterance shown after the base right now
    QString m_sentPartial;          // what of the current utterance went out with a send
    // Last, so that they go first: this still here; the read-aloud round.
    LateAnswerGuard m_life;
    LateAnswerGuard m_speechRounds;
};
