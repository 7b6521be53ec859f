/*
 * Answers speech requests with a plain tone and turns dictation audio into prepared transcripts,
 * without recognising any words. For dictation, serveDictation records the connection in the seed,
 * then either plays the seed's script or feeds the incoming audio to a Transcriber, which sends
 * "parcial" frames during loud stretches and a "final" one after a pause. What is received and the
 * text sent are kept in the connection's record.
 */
#include "dev_server.h"
#include "routes.h"

#include <QPointer>
#include <QWebSocket>
#include <QtEndian>

#include <cmath>
#include <memory>

// The back end's voice calls: speech synthesis ("/api/voz/tts", for a
// signed-in session) and the dictation WebSocket ("/api/voz/stt-realtime" on
// the socket listeners). The socket takes connections without a session too:
// on a port of its own it is another origin, where the client sends no token.

namespace {

constexpr int kRate = 16000;

// Longer for longer texts.
QByteArray toneWavFor(const QString& text) {
    // Runs of spaces count as one gap. Five words give 400 ms; one word is raised to 200 ms and
    // thirty are held at 2000 ms.
    const qsizetype words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    return DevVoiceSeed::toneWav(std::clamp(int(words) * 80, 200, 2000));
}

// Utterances by loudness, in 20 ms windows of the audio received.
class Transcriber {
public:
    explicit Transcriber(QStringList transcripts) : m_transcripts(std::move(transcripts)) {}

    // The frames to send for this much more audio.
    QList<Json> feed(const QByteArray& audio) {
        QList<Json> out;
        m_rest.append(audio);
        // 16000 / 50 gives 320 samples, and at two bytes each a window is 640 bytes.
        constexpr qsizetype kWindowBytes = kRate / 50 * 2;
        qsizetype at = 0;
        for (; at + kWindowBytes <= m_rest.size(); at += kWindowBytes) window(m_rest.constData() + at, kWindowBytes / 2, out);
        // Messages need not end on a window: of 1000 bytes, 640 are used and 360 wait here for the
        // next call.
        m_rest.remove(0, at);
        return out;
    }

private:
    static constexpr double kLoud = 300.0;      // RMS of a spoken window
    static constexpr int kWindowsPerWord = 10;  // 200 ms
    static constexpr int kPauseWindows = 20;    // 400 ms

    void window(const char* data, qsizetype samples, QList<Json>& out) {
        double sum = 0;
        for (qsizetype i = 0; i < samples; ++i) {
            const double s = qFromLittleEndian<qint16>(data + 2 * i);
            sum += s * s;
        }
        // Root mean square of the window, on the scale of 16-bit samples.
        const bool loud = std::sqrt(sum / double(samples)) >= kLoud;
        if (loud) {
            m_inUtterance = true;
            m_quiet = 0;
            // Each tenth loud window shows one more word. Quiet windows shorter than the full
            // pause do not reset the count, so a brief gap does not start the text over.
            if (++m_loud % kWindowsPerWord == 0) {
                const QString shown = words(m_loud / kWindowsPerWord);
                // Once the transcript has no more words the text stops growing, and the same
                // partial is not sent twice.
                if (shown != m_lastPartial) out << frame("parcial", shown);
                m_lastPartial = shown;
            }
        } else if (m_inUtterance && ++m_quiet >= kPauseWindows) {
            // The final frame carries the whole transcript, however little of it the partials had
            // shown.
            out << frame("final", words(-1));
            m_inUtterance = false;
            m_loud = m_quiet = 0;
            m_lastPartial.clear();
            ++m_utterance;
        }
    }

    QString words(int count) const {
        if (m_transcripts.isEmpty()) return {};
        // Utterances go through the transcripts in turn and start over: with two of them, the
        // third utterance gets the first again.
        const QStringList all = m_transcripts[m_utterance % m_transcripts.size()].split(QLatin1Char(' '));
        return count < 0 ? all.join(QLatin1Char(' ')) : all.mid(0, count).join(QLatin1Char(' '));
    }

    static Json frame(const char* tipo, const QString& texto) {
        Json f = Json::object();
        f["tipo"] = tipo;
        f["texto"] = json::fromQString(texto);
        return f;
    }

    QStringList m_transcripts;
    QByteArray m_rest;
    bool m_inUtterance = false;
    int m_loud = 0;
    int m_quiet = 0;
    int m_utterance = 0;
    QString m_lastPartial;
};

void serveDictation(DevServer& server, QWebSocket* socket, DevRequest& handshake) {
    DevSeed& seed = server.seed();
    DevVoiceSeed::Connection record;
    record.path = handshake.path;
    record.authorization = handshake.header("Authorization");
    record.email = seed.sessionEmail(handshake);
    seed.voice.connections << record;
    // An index is kept instead of a pointer, because later connections can make the list move its
    // elements.
    const int index = int(seed.voice.connections.size()) - 1;
    QPointer<DevServer> guard(&server);
    auto entry = [guard, index]() -> DevVoiceSeed::Connection* {
        // The callbacks may run after the server is gone or the list has been shortened; they then
        // skip the record.
        if (!guard || index >= guard->seed().voice.connections.size()) return nullptr;
        return &guard->seed().voice.connections[index];
    };
    auto sendText = [socket, entry](const QByteArray& text) {
        if (auto* c = entry()) c->sent << text;
        socket->sendTextMessage(QString::fromUtf8(text));
    };

    QObject::connect(socket, &QWebSocket::disconnected, socket, [socket, entry] {
        if (auto* c = entry()) {
            c->open = false;
            c->closeCode = int(socket->closeCode());
        }
        socket->deleteLater();
    });

    // Copied, so a later change to the seed's script affects new connections but not this one.
    const std::optional<DevVoiceSeed::Script> script = seed.voice.script;
    auto transcriber = std::make_shared<Transcriber>(seed.voice.transcripts);
    // Without a script the socket transcribes; with one, only if its ending says so. In the other
    // cases audio is recorded but gets no answer.
    const bool transcribe = !script || script->then == DevVoiceSeed::Script::Then::Transcribe;
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                     [entry, sendText, transcriber, transcribe](const QByteArray& audio) {
                         if (auto* c = entry()) c->audio << audio;
                         if (!transcribe) return;
                         for (const Json& f : transcriber->feed(audio)) sendText(json::dump(f));
                     });
    if (!script) return;

    // The script's frames go out at once, before any audio arrives. Text frames are noted in the
    // record, binary ones are not.
    for (const DevVoiceSeed::Frame& f : script->frames) {
        if (f.binary) socket->sendBinaryMessage(f.data);
        else sendText(f.data);
    }
    switch (script->then) {
    case DevVoiceSeed::Script::Then::Close:
        socket->close(QWebSocketProtocol::CloseCode(script->closeCode));
        break;
    case DevVoiceSeed::Script::Then::Drop:
        // abort throws away what is still buffered, so the frames are pushed out first. The
        // connection then ends without a closing handshake.
        socket->flush();
        socket->abort();
        break;
    case DevVoiceSeed::Script::Then::Transcribe:
    case DevVoiceSeed::Script::Then::Silent:
        break;
    }
}

}  // namespace

// One second gives 16000 samples, 32000 bytes of sound and, with the 44-byte header, a file of
// 32044 bytes.
QByteArray DevVoiceSeed::toneWav(int ms) {
    const int samples = kRate * ms / 1000;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        // The volume rises over the first 400 samples, 25 ms, and falls over the last 400, which
        // avoids a click at either end.
        const double fade = std::min({1.0, i / 400.0, (samples - i) / 400.0});
        const auto value = qint16(std::lround(3000.0 * fade * std::sin(2.0 * M_PI * 440.0 * i / kRate)));
        qToLittleEndian(value, pcm.data() + 2 * i);
    }
    QByteArray wav;
    auto u32 = [&wav](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    auto u16 = [&wav](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    wav.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes, so it is the other 36 header bytes plus the
    // sound.
    u32(quint32(36 + pcm.size()));
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);              // PCM
    u16(1);              // mono
    u32(kRate);
    u32(kRate * 2);      // bytes per second
    u16(2);              // block align
    u16(16);             // bits per sample
    wav.append("data");
    u32(quint32(pcm.size()));
    wav.append(pcm);
    return wav;
}

void registerVoiceRoutes(DevServer& server) {
    server.route("POST", QString::fromLatin1(DevVoiceSeed::kTtsPath), [&server](DevRequest& r) {
        if (server.seed().sessionEmail(r).isEmpty())
            return DevResponse::detail(401, QStringLiteral("Sessão inválida ou expirada."));
        const std::optional<Json> body = r.json();
        // A body that is not JSON and a text of only spaces both end up empty here and get the
        // same 422.
        const QString texto = body ? lenient::text(*body, "texto").trimmed() : QString();
        if (texto.isEmpty()) return DevResponse::detail(422, QStringLiteral("Informe o texto."));
        return DevResponse::text(toneWavFor(texto), 200, "audio/wav");
    });

    server.socketRoute(QString::fromLatin1(DevVoiceSeed::kSttPath),
                       [&server](QWebSocket* socket, DevRequest& handshake) {
                           serveDictation(server, socket, handshake);
                       });
}
