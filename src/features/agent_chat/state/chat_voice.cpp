/*
 * Drives dictation and read-aloud for one chat screen. While dictating, microphone chunks go to
 * the transcription client, and the transcripts that come back are rebuilt into the composer text
 * as a settled base plus the utterance still changing. For read-aloud, falar() sends cleaned text
 * for synthesis and plays the audio if its round is still the current one. The two meet in
 * newSpeechRound() and the player, since starting dictation ends the reading. Tickets from m_life
 * and m_speechRounds guard code that runs after a wait.
 */
#include "features/agent_chat/state/chat_voice.h"

#include "core/async/detached.h"
#include "core/auth/auth_controller.h"
#include "features/voice/fala_controller.h"
#include "features/voice/stt_realtime_client.h"
#include "features/voice/tts_repository.h"
#include "features/voice/voice_settings_controller.h"
#include "features/voice/voice_settings_dialog.h"
#include "platform/audio.h"
#include "platform/logging.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace {

QString joined(const QString& base, const QString& more) { return (base + QLatin1Char(' ') + more).trimmed(); }

// A word as two transcripts of one utterance may spell it differently.
QString comparable(const QString& word) {
    // Case and punctuation go, so "Olá," and "olá" match. A word of punctuation alone becomes
    // empty and matches another such word.
    QString out;
    for (const QChar c : word)
        if (c.isLetterOrNumber()) out += c.toLower();
    return out;
}

// Keeps the closing of a screen's dictation connection going after the
// screen is gone, then frees the client.
QCoro::Task<void> closeInBackground(std::shared_ptr<SttRealtimeClient> client) {
    co_await client->encerrar();
}

}  // namespace

ChatVoice::ChatVoice(ChatVoiceDeps deps, QString agentId, ChatVoiceComposer composer, QObject* parent)
    : QObject(parent),
      m_auth(deps.auth),
      m_tts(deps.tts),
      m_speech(deps.speech),
      m_voiceSettings(deps.voiceSettings),
      m_readToken(std::move(deps.readToken)),
      m_agentId(std::move(agentId)),
      m_composer(std::move(composer)),
      _recorder(deps.audio.newCapture()),
      _player(deps.audio.newPlayback()),
      _stt(std::move(deps.stt)) {
    // The read-aloud state is shared, so a finished player clears it only while it still names the
    // entry this screen set.
    _playerDoneSub = connect(_player.get(), &AudioPlayback::finished, this, [this] {
        if (m_closed || !_speakingId || m_speech.state() != _speakingId) return;
        m_speech.parar();
    });
    connect(_player.get(), &AudioPlayback::failed, this, [this](const AppError& error) {
        if (m_closed || !_speakingId || m_speech.state() != _speakingId) return;
        qCWarning(lcApp, "read-aloud broke off: %s", qPrintable(error.message()));
        m_speech.parar();
        Q_EMIT snack(kAudioFailed, kAudioFailedFor);
    });
    connect(_recorder.get(), &AudioCapture::failed, this, [this](const AppError& error) {
        qCWarning(lcApp, "microphone failed during dictation: %s", qPrintable(error.message()));
        encerrarGravacaoComAviso(std::nullopt);
    });
    connect(&m_speech, &FalaController::stateChanged, this, [this] {
        if (!m_closed) Q_EMIT changed();
    });
    connect(&m_auth, &AuthController::stateChanged, this, [this] {
        if (!m_closed) Q_EMIT changed();
    });
}

ChatVoice::~ChatVoice() { close(); }

bool ChatVoice::userHasVoice() const {
    const std::optional<DornellUser>& user = m_auth.state().user;
    return user && user->vozDisponivel;
}

bool ChatVoice::dictationAvailable() const { return userHasVoice(); }

bool ChatVoice::readAloudAvailable() const { return m_agentId == kAgentWithReadAloud && userHasVoice(); }

bool ChatVoice::isSpeaking(const QString& entryId) const { return m_speech.state() == entryId; }

QString ChatVoice::microphoneToolTip() const {
    if (!dictationAvailable()) return kTipDictationUnavailable;
    return _recording ? kTipStopRecording : kTipStartRecording;
}

QString ChatVoice::readAloudToolTip(const QString& entryId) const {
    return isSpeaking(entryId) ? kTipStopReading : kTipReadAloud;
}

// The pattern runs to the next whitespace, so punctuation stuck to an address goes with it. A
// message that is only an address comes out empty, and falar() then reads nothing.
QString ChatVoice::speakableText(const QString& text) {
    static const QRegularExpression links(QStringLiteral("https?://[^\\s]+|www\\.[^\\s]+"));
    QString out = text;
    out.remove(links);
    return out.trimmed();
}

void ChatVoice::newSpeechRound() {
    // Tickets are dropped before the stop, so a request that ends because of it already finds its
    // round out of date.
    m_speechRounds.dropPending();
    // The audio would be dropped anyway: let the request go too.
    m_speechStop.stop();
    m_speechStop = RequestStop();
}

// ---------------------------------------------------------------------------
// Read-aloud

QCoro::Task<void> ChatVoice::falarSeAtivado(QString text, QString entryId) {
    if (m_closed || !readAloudAvailable() || !m_voiceSettings.state()) co_return;
    co_await falar(std::move(text), std::move(entryId));
}

QCoro::Task<void> ChatVoice::falar(QString text, QString entryId) {
    if (m_closed) co_return;
    newSpeechRound();
    const AnswerTicket round = m_speechRounds.ticket();
    _speakingId = entryId;
    m_speech.setState(entryId);

    const QString clean = speakableText(text);
    if (clean.isEmpty()) {
        m_speech.parar();
        co_return;
    }

    // The ticket is tested first because it lives in this coroutine's frame, while m_closed is
    // read through the driver, which may be gone after the wait.
    auto current = [this, &round] { return round && !m_closed; };
    std::optional<QString> failure;
    try {
        const QByteArray audio = co_await m_tts.sintetizar(clean, m_speechStop);
        if (current()) {
            // The local copy keeps the player alive if close() resets the member during the wait.
            // falar() itself leaves earlier audio playing until this point, when the new audio has
            // arrived.
            const std::shared_ptr<AudioPlayback> player = _player;
            player->stop();
            co_await player->play(audio);
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure) co_return;
    qCWarning(lcApp, "read-aloud failed: %s", qPrintable(*failure));
    if (!current()) co_return;
    m_speech.parar();
    Q_EMIT snack(kAudioFailed, kAudioFailedFor);
}

QCoro::Task<void> ChatVoice::alternarFala(QString entryId, QString text) {
    if (m_closed) co_return;
    // Read before alternar(), which may change the state being compared.
    const bool wasSpeaking = m_speech.state() == entryId;
    m_speech.alternar(entryId);
    if (wasSpeaking) {
        // The round ends before the player stops, so audio still being synthesized is not played
        // when it arrives.
        newSpeechRound();
        _player->stop();
        co_return;
    }
    co_await falar(std::move(text), std::move(entryId));
}

// ---------------------------------------------------------------------------
// Dictation

QCoro::Task<void> ChatVoice::iniciarGravacao() {
    if (m_closed || _recording || m_starting || !dictationAvailable()) co_return;
    if (m_composer.busy && m_composer.busy()) co_return;
    if (!_recorder->hasDevice()) {
        Q_EMIT snack(kNoMicrophone, std::chrono::milliseconds::zero());
        co_return;
    }
    if (!_recorder->hasPermission()) co_return;

    _player->stop();
    newSpeechRound();
    m_speech.parar();
    _dictationBase = m_composer.text ? m_composer.text() : QString();
    m_lastPartial.clear();
    m_sentPartial.clear();
    // _recording stays false until the connection is made, so this flag is what turns away a
    // second press while the token is being read.
    m_starting = true;

    const AnswerTicket alive = m_life.ticket();
    // C++ allows no co_await inside a catch block, so the failure is kept here and pararGravacao()
    // is awaited after the try blocks.
    std::optional<QString> failure;
    std::optional<QString> token;
    try {
        token = co_await m_readToken();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!alive) co_return;
    m_starting = false;
    if (m_closed) co_return;

    if (!failure) {
        try {
            TranscriptStream* stream = _stt->conectar(token);
            _sttSub << connect(stream, &TranscriptStream::transcriptEvent, this, &ChatVoice::onTranscript)
                    << connect(stream, &TranscriptStream::failed, this,
                               [this] { encerrarGravacaoComAviso(SttRealtimeClient::kTranscriptDropped); })
                    << connect(stream, &TranscriptStream::finished, this,
                               [this] { encerrarGravacaoComAviso(std::nullopt); });
            _recorder->start();
            _micSub = connect(_recorder.get(), &AudioCapture::chunkReady, this,
                              [this](const QByteArray& chunk) { _stt->enviarAudio(chunk); });
            _recording = true;
            Q_EMIT changed();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    if (!failure) co_return;
    qCWarning(lcApp, "Falha ao iniciar gravação: %s", qPrintable(*failure));
    co_await pararGravacao();
}

// Also reached after a failed start and from close(): disconnecting an empty connection does
// nothing in Qt, so no check is needed.
void ChatVoice::disconnectDictation() {
    disconnect(_micSub);
    _micSub = {};
    for (const QMetaObject::Connection& c : std::as_const(_sttSub)) disconnect(c);
    _sttSub.clear();
}

QCoro::Task<void> ChatVoice::pararGravacao() {
    if (m_closed) co_return;
    try {
        _recorder->stop();
    } catch (const std::exception& e) {
        qCWarning(lcApp, "Falha ao parar gravação: %s", e.what());
    }
    // From here no chunk goes out and no transcript comes in.
    disconnectDictation();

    const AnswerTicket alive = m_life.ticket();
    // The copy keeps the client alive if close() moves _stt away during the wait. _recording stays
    // true until the closing ends, so iniciarGravacao() refuses a new start until then.
    const std::shared_ptr<SttRealtimeClient> stt = _stt;
    co_await stt->encerrar();
    if (!alive || m_closed) co_return;
    if (_recording) {
        _recording = false;
        Q_EMIT changed();
    }
}

void ChatVoice::encerrarGravacaoComAviso(std::optional<QString> message) {
    if (!_recording || m_closed) return;
    detached(pararGravacao(), QStringLiteral("stopping dictation"));
    if (message) Q_EMIT snack(*message, std::chrono::milliseconds::zero());
}

void ChatVoice::onTranscript(const EventoTranscricao& event) {
    if (m_closed || !_recording) return;
    if (const auto* partial = std::get_if<EventoTranscricao::Parcial>(&event.kind)) {
        // A partial replaces the one before it and leaves the base alone: with base "Olá", the
        // partials "tudo" and "tudo bem" show "Olá tudo" and then "Olá tudo bem". The text is kept
        // whole, sent words included, so that noteSent() can record all of it.
        m_lastPartial = partial->texto;
        if (m_composer.setText) m_composer.setText(joined(_dictationBase, withoutSentWords(partial->texto)));
    } else if (const auto* final = std::get_if<EventoTranscricao::Final>(&event.kind)) {
        _dictationBase = joined(_dictationBase, withoutSentWords(final->texto));
        m_lastPartial.clear();
        m_sentPartial.clear();
        if (m_composer.setText) m_composer.setText(_dictationBase);
    } else if (const auto* error = std::get_if<EventoTranscricao::Erro>(&event.kind)) {
        encerrarGravacaoComAviso(error->mensagem);
    }
    // Checked again because the composer callback or a notice may have led the screen to close the
    // driver.
    if (!m_closed) Q_EMIT changed();
}

void ChatVoice::noteSent() {
    // The base and the utterance shown after it went out with the send.
    _dictationBase.clear();
    if (!m_lastPartial.isEmpty()) m_sentPartial = m_lastPartial;
}

QString ChatVoice::withoutSentWords(const QString& transcript) const {
    if (m_sentPartial.isEmpty()) return transcript;
    const QStringList sent = m_sentPartial.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList words = transcript.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Sent "bom dia" against "Bom dia, tudo bem" matches two words and leaves "tudo bem". The
    // count stops at the first differing word, and everything from there on is kept.
    qsizetype same = 0;
    while (same < sent.size() && same < words.size() && comparable(sent[same]) == comparable(words[same])) ++same;
    return words.mid(same).join(QLatin1Char(' '));
}

// ---------------------------------------------------------------------------

QCoro::Task<void> ChatVoice::openVoiceSettings(QWidget* context) {
    if (m_closed || !context) co_return;
    co_await VoiceSettingsDialog::ask(context, m_voiceSettings);
}

void ChatVoice::pressMicrophone() {
    if (_recording) detached(pararGravacao(), QStringLiteral("stopping dictation"));
    else detached(iniciarGravacao(), QStringLiteral("starting dictation"));
}

void ChatVoice::pressReadAloud(const QString& entryId, const QString& text) {
    detached(alternarFala(entryId, text), QStringLiteral("read-aloud"));
}

void ChatVoice::offerReply(const QString& entryId, const QString& text) {
    detached(falarSeAtivado(text, entryId), QStringLiteral("read-aloud"));
}

void ChatVoice::close() {
    if (m_closed) return;
    // Set first, so that signals set off by the steps below emit nothing.
    m_closed = true;
    newSpeechRound();
    disconnect(_playerDoneSub);
    // Must precede the move of _stt below, since the microphone link sends its chunks through that
    // pointer.
    disconnectDictation();
    _recording = false;
    m_starting = false;

    try {
        _recorder->stop();
    } catch (const std::exception& e) {
        qCWarning(lcApp, "Falha ao parar gravação: %s", e.what());
    }
    _player->stop();
    // A close frame needs the event loop; the screen does not wait for it.
    detached(closeInBackground(std::move(_stt)), QStringLiteral("closing dictation"));
    _recorder.reset();
    _player.reset();

    // After the current event, and only when what is read is still this
    // screen's: another screen may have started reading since.
    if (const std::optional<QString> mine = _speakingId) {
        // The timer holds copies and not the driver, which may be gone when it fires. The QPointer
        // covers a controller destroyed before then.
        QPointer<FalaController> speech(&m_speech);
        QTimer::singleShot(0, speech, [speech, mine] {
            if (speech && speech->state() == mine) speech->parar();
        });
    }
}
