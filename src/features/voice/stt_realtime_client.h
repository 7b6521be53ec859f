#pragma once

#include "features/voice/evento_transcricao.h"
#include "platform/app_error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class QTimer;
class QWebSocket;

struct SttRealtimeSettings {
    // Where to connect instead of the base URL's own dictation address. The
    // session token goes there only when it is the base URL's own origin.
    std::optional<QUrl> url;
    // The opening handshake must finish within this; otherwise the stream fails.
    std::chrono::milliseconds connectTimeout{10000};
    // How long a normal close waits for the server's answer before cutting.
    std::chrono::milliseconds closeTimeout{3000};
    // Audio kept while the handshake runs, sent once it is done; past this
    // much the oldest chunks are dropped.
    qsizetype maxPendingBytes = 16000 * 2 * 10;
    // Trusted in addition to the system's CAs (the stand-in's test CA).
    QList<QSslCertificate> extraCaCertificates;
};

// One dictation connection and the transcript it yields. Exactly one of
// `failed` and `finished` ends it; events may come before.
class TranscriptStream final : public QObject {
    Q_OBJECT
public:
    bool ended() const { return m_ended; }
    bool connected() const;

Q_SIGNALS:
    void transcriptEvent(const EventoTranscricao& event);
    // The connection could not be made, or it broke.
    void failed(const AppError& error);
    // Either side closed the connection.
    void finished();

private:
    friend class SttRealtimeClient;
    TranscriptStream(QWebSocket* socket, qsizetype maxPendingBytes, QObject* parent);
    void send(const QByteArray& chunk);
    void fail(const QString& why);
    void end();
    void onConnected();
    void onDisconnected();

    QWebSocket* m_socket;  // child
    QList<QByteArray> m_pending;
    qsizetype m_pendingBytes = 0;
    qsizetype m_maxPendingBytes;
    bool m_ended = false;
    bool m_closing = false;     // this side asked to close
    bool m_closeFrame = false;  // a close handshake began
};

// The dictation client: streams microphone audio to the back end over a
// WebSocket and hands back the transcript. At most one connection is kept.
class SttRealtimeClient final : public QObject {
    Q_OBJECT
public:
    explicit SttRealtimeClient(QString baseUrl, SttRealtimeSettings settings = {}, QObject* parent = nullptr);
    ~SttRealtimeClient() override;

    // The base URL with "http" turned into "ws" ("https" into "wss"),
    // followed by "/api/voz/stt-realtime".
    static QUrl dictationUrl(const QString& baseUrl);
    // Where conectar() connects.
    QUrl url() const;
    // Whether the session token may go to `url`: same scheme (ws for http,
    // wss for https), host and port as the base URL.
    bool sendsTokenTo(const QUrl& url) const;

    // Opens a connection and keeps it as the current one (an earlier one is
    // left open). The returned stream is owned by this client; connect to it
    // before returning to the event loop: every failure arrives later.
    TranscriptStream* conectar(const std::optional<QString>& token);
    // One binary frame on the current connection; nothing without one.
    void enviarAudio(const QByteArray& chunk);
    // Closes the current connection, waits for the close, forgets it.
    QCoro::Task<void> encerrar();

    TranscriptStream* current() const { return m_current; }

    // The failure every broken connection carries.
    static inline const QString kTranscriptDropped = QStringLiteral("A transcrição caiu. Tente gravar de novo.");

private:
    QString m_baseUrl;
    SttRealtimeSettings m_settings;
    QPointer<TranscriptStream> m_current;
};
