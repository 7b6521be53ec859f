/*
 * Streams microphone audio over a web socket and hands back transcript events. conectar() checks
 * the address, starts the handshake under a deadline and returns a stream at once; enviarAudio()
 * feeds the current stream, which queues chunks until the socket is connected. Each stream ends
 * once, through either fail() or end(), and m_ended silences whatever the socket still reports.
 * encerrar() closes the current stream in an orderly way and waits a limited time for the other
 * side.
 */
#include "features/voice/stt_realtime_client.h"

#include "core/http/url_guard.h"
#include "platform/logging.h"

#include <QCoro/QCoroSignal>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QWebSocket>

namespace {

const QString kPath = QStringLiteral("/api/voz/stt-realtime");

// The http scheme a socket scheme stands for, so the origin rule compares like with like.
QString httpSchemeOf(const QString& scheme) {
    // Without this mapping a wss address would never match an https base in sendsTokenTo().
    if (scheme == QLatin1String("ws")) return QStringLiteral("http");
    if (scheme == QLatin1String("wss")) return QStringLiteral("https");
    return scheme;
}

int defaultPortOf(const QString& httpScheme) { return httpScheme == QLatin1String("https") ? 443 : 80; }

}  // namespace

// ---------------------------------------------------------------------------
// TranscriptStream

TranscriptStream::TranscriptStream(QWebSocket* socket, qsizetype maxPendingBytes, QObject* parent)
    : QObject(parent), m_socket(socket), m_maxPendingBytes(maxPendingBytes) {
    // The stream owns the socket, so a socket pointer is good for as long as its stream lives.
    m_socket->setParent(this);
    connect(m_socket, &QWebSocket::connected, this, &TranscriptStream::onConnected);
    connect(m_socket, &QWebSocket::disconnected, this, &TranscriptStream::onDisconnected);
    // Comes with a close frame from either side, never with a cut line.
    connect(m_socket, &QWebSocket::aboutToClose, this, [this] { m_closeFrame = true; });
    connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
        if (!m_ended) Q_EMIT transcriptEvent(EventoTranscricao::fromTextFrame(text.toUtf8()));
    });
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray&) {
        if (!m_ended) Q_EMIT transcriptEvent(EventoTranscricao::fromBinaryFrame());
    });
    connect(m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this](QAbstractSocket::SocketError error) {
        // Once connected, a drop also ends in `disconnected`, which tells a
        // close frame from a broken line; before that, nothing else may come.
        if (m_socket->state() == QAbstractSocket::ConnectedState) return;
        // fail() comes first and marks the stream as ended, so a disconnected signal caused by the
        // abort is ignored. The abort is queued so that the socket is not torn down inside its own
        // error signal.
        fail(QStringLiteral("socket error %1").arg(int(error)));
        QMetaObject::invokeMethod(m_socket, &QWebSocket::abort, Qt::QueuedConnection);
    });
}

bool TranscriptStream::connected() const { return !m_ended && m_socket->state() == QAbstractSocket::ConnectedState; }

// Sends at once when connected and queues otherwise. Over the byte limit the oldest chunks go
// first: with a limit of 100 and three chunks of 40, the first is dropped and 80 bytes stay. A
// single chunk above the limit is dropped too.
void TranscriptStream::send(const QByteArray& chunk) {
    if (m_ended || m_closing || chunk.isEmpty()) return;
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->sendBinaryMessage(chunk);
        return;
    }
    // The microphone starts with the handshake: keep its first words.
    m_pending.append(chunk);
    m_pendingBytes += chunk.size();
    while (m_pendingBytes > m_maxPendingBytes && !m_pending.isEmpty()) m_pendingBytes -= m_pending.takeFirst().size();
}

void TranscriptStream::onConnected() {
    if (m_ended) return;
    // Empties the queue before sending, and sends in the order of recording.
    const QList<QByteArray> pending = std::exchange(m_pending, {});
    m_pendingBytes = 0;
    for (const QByteArray& chunk : pending) m_socket->sendBinaryMessage(chunk);
}

void TranscriptStream::onDisconnected() {
    if (m_ended) return;
    // A close frame from either side is an end; a line cut without one is a failure.
    if (!m_closing && !m_closeFrame)
        fail(QStringLiteral("connection lost"));
    else
        end();
}

// Sets m_ended before emitting, so a handler that calls back into the stream finds it closed. The
// reason goes to the log only; the listener gets the fixed transcript message.
void TranscriptStream::fail(const QString& why) {
    if (m_ended) return;
    m_ended = true;
    m_pending.clear();
    qCWarning(lcApp, "dictation: %s", qPrintable(why));
    Q_EMIT failed(AppError(SttRealtimeClient::kTranscriptDropped));
}

void TranscriptStream::end() {
    if (m_ended) return;
    m_ended = true;
    m_pending.clear();
    Q_EMIT finished();
}

// ---------------------------------------------------------------------------
// SttRealtimeClient

SttRealtimeClient::SttRealtimeClient(QString baseUrl, SttRealtimeSettings settings, QObject* parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)), m_settings(std::move(settings)) {}

SttRealtimeClient::~SttRealtimeClient() = default;

QUrl SttRealtimeClient::dictationUrl(const QString& baseUrl) {
    QString base = baseUrl.trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    // Replacing just the first four letters keeps a following "s", so http becomes ws and https
    // becomes wss. Trailing slashes are gone by now, as kPath brings its own.
    if (base.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) base = QStringLiteral("ws") + base.mid(4);
    return QUrl(base + kPath);
}

// An address in the settings wins over the one derived from the base.
QUrl SttRealtimeClient::url() const { return m_settings.url.value_or(dictationUrl(m_baseUrl)); }

// Scheme, host and port must all match. A missing port counts as the scheme's default, so an https
// base without a port equals a wss address with 443. A base without scheme or host matches
// nothing.
bool SttRealtimeClient::sendsTokenTo(const QUrl& url) const {
    const QUrl base(m_baseUrl);
    const QString baseScheme = base.scheme().toLower();
    const QString scheme = httpSchemeOf(url.scheme().toLower());
    if (baseScheme.isEmpty() || scheme != baseScheme || base.host().isEmpty()) return false;
    return url.host().compare(base.host(), Qt::CaseInsensitive) == 0 &&
           url.port(defaultPortOf(scheme)) == base.port(defaultPortOf(baseScheme));
}

TranscriptStream* SttRealtimeClient::conectar(const std::optional<QString>& token) {
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest);
    auto* stream = new TranscriptStream(socket, m_settings.maxPendingBytes, this);
    // An earlier connection stays open; it goes away once it has ended.
    if (TranscriptStream* earlier = m_current) {
        // An ended stream will not signal again, so it is deleted here; a running one is deleted
        // on whichever end signal it sends.
        if (earlier->ended()) {
            earlier->deleteLater();
        } else {
            connect(earlier, &TranscriptStream::finished, earlier, &QObject::deleteLater, Qt::QueuedConnection);
            connect(earlier, &TranscriptStream::failed, earlier, &QObject::deleteLater, Qt::QueuedConnection);
        }
    }
    m_current = stream;

    const QUrl target = url();
    // Same trust as every other call to the back end: nothing goes to a base
    // the rule refuses, and the token only to the base's own origin.
    if (!UrlGuard::isAllowedApiBase(m_baseUrl) || !target.isValid() ||
        (target.scheme() != QLatin1String("ws") && target.scheme() != QLatin1String("wss"))) {
        // Queued, so the caller has the stream in hand and can connect to failed() before it is
        // emitted.
        QMetaObject::invokeMethod(stream, [stream] { stream->fail(QStringLiteral("address refused")); },
                                  Qt::QueuedConnection);
        return stream;
    }

    QNetworkRequest request(target);
    if (token && !token->isEmpty() && sendsTokenTo(target))
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    if (!m_settings.extraCaCertificates.isEmpty() && target.scheme() == QLatin1String("wss")) {
        // Starts from the default configuration, so the extra certificates add to the usual ones
        // instead of replacing them.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(m_settings.extraCaCertificates);
        socket->setSslConfiguration(ssl);
    }

    // Child of the stream, so it cannot fire after the stream is destroyed.
    auto* deadline = new QTimer(stream);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, stream, [stream] {
        if (stream->ended() || stream->m_socket->state() == QAbstractSocket::ConnectedState) return;
        stream->fail(QStringLiteral("no answer to the handshake"));
        // The stream has already failed by now, so the abort brings no second signal from it.
        stream->m_socket->abort();
    });
    connect(socket, &QWebSocket::connected, deadline, &QTimer::stop);
    deadline->start(m_settings.connectTimeout);

    // Opened last, when the request, certificates and deadline are all in place.
    socket->open(request);
    return stream;
}

void SttRealtimeClient::enviarAudio(const QByteArray& chunk) {
    if (m_current) m_current->send(chunk);
}

QCoro::Task<void> SttRealtimeClient::encerrar() {
    QPointer<TranscriptStream> stream = m_current;
    // Cleared before any waiting, so audio arriving meanwhile goes nowhere and a new conectar()
    // does not touch this stream.
    m_current = nullptr;
    if (!stream) co_return;

    QWebSocket* socket = stream->m_socket;
    // Makes onDisconnected() treat the coming disconnect as a normal end and stops send() from
    // accepting more.
    stream->m_closing = true;
    stream->m_pending.clear();
    if (socket->state() == QAbstractSocket::ConnectedState) {
        socket->close(QWebSocketProtocol::CloseCodeNormal);
        // Handlers run by close() may have destroyed the stream or finished the disconnect, in
        // which case there is no signal left to wait for.
        if (stream && socket->state() != QAbstractSocket::UnconnectedState) {
            co_await qCoro(socket, &QWebSocket::disconnected, m_settings.closeTimeout);
        }
    }
    // Checked again after the wait and before the socket is used, since the socket is destroyed
    // with its stream.
    if (!stream) co_return;
    // Cuts the line if the close timed out or the handshake was still under way. If this already
    // ended the stream through onDisconnected(), the end() below does nothing.
    if (socket->state() != QAbstractSocket::UnconnectedState) socket->abort();
    stream->end();
    stream->deleteLater();
}
