#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The speech stand-in: synthesis answers a short tone, and dictation turns
// the audio it receives into transcripts by its loudness. Each utterance
// (speech followed by a pause) reveals the words of the next transcript
// below, one more with every 200 ms of speech ("parcial"), and settles it
// when the pause has lasted 400 ms ("final").
struct DevVoiceSeed {
    static constexpr const char* kTtsPath = "/api/voz/tts";
    static constexpr const char* kSttPath = "/api/voz/stt-realtime";

    QStringList transcripts = {QStringLiteral("bom dia"), QStringLiteral("preciso de ajuda")};

    // A frame the stand-in sends.
    struct Frame {
        QByteArray data;
        bool binary = false;
    };
    // What every new dictation connection gets instead of the transcriber.
    struct Script {
        QList<Frame> frames;  // sent right after the handshake
        enum class Then { Transcribe, Close, Drop, Silent };
        Then then = Then::Transcribe;
        int closeCode = 1000;  // for Then::Close
    };
    std::optional<Script> script;

    // One dictation connection, as the stand-in saw it.
    struct Connection {
        QString path;
        QByteArray authorization;   // the handshake's header, empty when absent
        QString email;              // the session it carried, empty when none
        QList<QByteArray> audio;    // binary frames received, in order
        QList<QByteArray> sent;     // text frames sent
        int closeCode = -1;         // once closed: the code the client sent (1006 when none)
        bool open = true;
    };
    QList<Connection> connections;

    // A WAV file of 16-bit mono PCM at 16 kHz: a soft 440 Hz tone this long.
    static QByteArray toneWav(int ms);

    qint64 audioBytes(int connection) const {
        qint64 total = 0;
        for (const QByteArray& frame : connections.value(connection).audio) total += frame.size();
        return total;
    }
};
