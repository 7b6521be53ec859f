#include "core/http/http_client.h"

#include "core/http/chosen_answer.h"
#include "core/http/decode_on_worker.h"
#include "core/http/reply_wait.h"

#include "platform/logging.h"

#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <coroutine>
#include <memory>
#include <utility>

ApiBody ApiBody::bytes(QByteArray data, QByteArray type) {
    ApiBody body;
    body.kind = Kind::Raw;
    body.raw = std::move(data);
    body.contentType = std::move(type);
    return body;
}

ApiBody ApiBody::form(const QueryParams& fields) {
    QByteArray encoded;
    for (const auto& [key, value] : fields) {
        if (!encoded.isEmpty()) encoded += '&';
        encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return bytes(encoded, "application/x-www-form-urlencoded");
}

ApiBody ApiBody::multipartFile(const QByteArray& field, const QString& fileName, const QByteArray& type,
                               const QByteArray& data) {
    QByteArray boundary;
    do {
        boundary = "tessuro-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    } while (data.contains(boundary));
    // The names go inside quoted header parameters: quotes, backslashes and
    // line breaks would end them, so they are percent-encoded.
    const auto quoted = [](const QByteArray& raw) { return QUrl::toPercentEncoding(QString::fromUtf8(raw), " ()+,.-_!~*'"); };
    QByteArray body;
    body.reserve(data.size() + 256);
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + quoted(field) + "\"; filename=\"" +
            quoted(fileName.toUtf8()) + "\"\r\n";
    body += "Content-Type: " + type + "\r\n\r\n";
    body += data;
    body += "\r\n--" + boundary + "--\r\n";
    return bytes(std::move(body), "multipart/form-data; boundary=" + boundary);
}

QByteArray headerValue(const HeaderList& headers, const QByteArray& name) {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

QByteArray ApiResponse::header(const QByteArray& name) const { return headerValue(headers, name); }

ApiError::ApiError(Kind kind, QString message, int status, QString detail,
                   std::optional<ApiResponse> response)
    : AppError(std::move(message), status, std::move(detail)), m_kind(kind),
      m_response(std::move(response)) {}

namespace {

const QString kConnectionFailed = QStringLiteral("Não foi possível conectar ao servidor. Verifique sua conexão.");
const QString kCutShort =
    QStringLiteral("A conexão com o servidor caiu antes do fim da resposta. Tente novamente.");
const QString kTimedOut = QStringLiteral("O servidor demorou demais para responder. Tente novamente.");
const QString kCancelled = QStringLiteral("A requisição foi cancelada.");
const QString kTooLarge = QStringLiteral("A resposta do servidor é grande demais para ser lida.");
const QString kUnreadable = QStringLiteral("O servidor enviou uma resposta que não pôde ser lida.");

bool declaresJson(const QByteArray& contentType) {
    const QByteArray type = contentType.split(';').value(0).trimmed().toLower();
    return type == "application/json" || type.endsWith("+json");
}

// Failures of the connection itself, as opposed to those Qt derives from a
// complete answer: its status (404, 500...) or a redirect it would not follow.
bool isTransportError(QNetworkReply::NetworkError e) {
    if (e == QNetworkReply::TooManyRedirectsError || e == QNetworkReply::InsecureRedirectError ||
        e == QNetworkReply::ProxyAuthenticationRequiredError)
        return false;
    return (e > QNetworkReply::NoError && e < QNetworkReply::ContentAccessDenied) ||
           e == QNetworkReply::ProtocolFailure;
}

// Fewer body bytes than the answer announced. Only checked where the
// announced length is the body's own: not for HEAD, bodiless statuses or a
// compressed body (Qt hands it over decoded).
bool shorterThanAnnounced(const QByteArray& method, const ApiResponse& response) {
    if (method == "HEAD" || response.status < 200 || response.status == 204 || response.status == 304)
        return false;
    const QByteArray encoding = response.header("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") return false;
    bool ok = false;
    const qint64 announced = response.header("Content-Length").trimmed().toLongLong(&ok);
    return ok && announced >= 0 && response.body.size() < announced;
}

bool isChunked(const ApiResponse& response) {
    return response.header("Transfer-Encoding").toLower().contains("chunked");
}

// Watches one reply and aborts it when a phase stalls (connecting, sending the
// request, then receiving, reset by every chunk), when the whole exchange
// passes its deadline, when the answer grows past the size cap, or when its
// caller gives up. The body is taken in as it arrives, so nothing past the cap
// is ever held.
class ReplyGuard : public QObject {
public:
    enum class Stop { None, Stalled, Deadline, TooLarge, Cancelled };

    ReplyGuard(QNetworkReply* reply, const ApiTimeouts& t, std::chrono::milliseconds receive,
               std::chrono::milliseconds deadline, qint64 maxBytes, bool bodyExpected)
        : QObject(reply), m_reply(reply), m_timeouts(t), m_receive(receive), m_maxBytes(maxBytes) {
        m_phase.setSingleShot(true);
        m_deadline.setSingleShot(true);
        connect(&m_phase, &QTimer::timeout, this, [this] { stop(Stop::Stalled); });
        connect(&m_deadline, &QTimer::timeout, this, [this] { stop(Stop::Deadline); });
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            if (sent > 0 && !m_sent) m_phase.start(m_timeouts.send);
        });
        connect(reply, &QNetworkReply::requestSent, this, [this] { receiving(); });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, bodyExpected] {
            receiving();
            if (!bodyExpected) return;  // a HEAD answer announces a body it does not send
            bool ok = false;
            const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
            if (ok && announced > m_maxBytes) stop(Stop::TooLarge);
        });
        connect(reply, &QNetworkReply::readyRead, this, [this] {
            receiving();
            collect();
        });
        m_wait->finished = reply->isFinished();
        connect(reply, &QNetworkReply::finished, this, [this] {
            m_phase.stop();
            m_deadline.stop();
            m_wait->finished = true;
            // Resumed here, as the reply finishes; nothing of this is touched after.
            if (const std::coroutine_handle<> waiter = std::exchange(m_wait->waiter, {})) waiter.resume();
        });
        m_phase.start(m_timeouts.connect);
        m_deadline.start(deadline);
    }

    // Takes in what has arrived; past the cap the reply is aborted instead.
    void collect() {
        if (m_stop != Stop::None || !m_reply->isOpen()) return;
        if (m_body.size() + m_reply->bytesAvailable() > m_maxBytes) {
            stop(Stop::TooLarge);
            return;
        }
        m_body += m_reply->readAll();
    }

    // Nothing more is taken in; the abort runs from the event loop, so the
    // request never resumes inside the caller's stop().
    void cancel() {
        if (m_stop != Stop::None) return;
        m_stop = Stop::Cancelled;
        m_body.clear();
        m_phase.stop();
        m_deadline.stop();
        QMetaObject::invokeMethod(this, [this] { m_reply->abort(); }, Qt::QueuedConnection);
    }

    // The client goes: the reply ends now, and its waiter resumes from the
    // event loop, once whatever is destroying the client is gone too, so it
    // finds its owners gone instead of half destroyed.
    void abandon() {
        if (m_stop == Stop::None) m_stop = Stop::Cancelled;
        m_body.clear();
        m_phase.stop();
        m_deadline.stop();
        m_wait->abandoned = true;
        const std::coroutine_handle<> waiter = std::exchange(m_wait->waiter, {});
        if (!m_reply->isFinished()) m_reply->abort();
        if (waiter) QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }

    std::shared_ptr<ReplyWait> wait() const { return m_wait; }

    Stop stopped() const { return m_stop; }
    QByteArray takeBody() { return std::move(m_body); }

private:
    void receiving() {
        m_sent = true;
        if (m_stop == Stop::None && m_reply->isRunning()) m_phase.start(m_receive);
    }
    void stop(Stop why) {
        if (m_stop != Stop::None) return;
        m_stop = why;
        m_body.clear();
        m_reply->abort();
    }

    QNetworkReply* m_reply;
    ApiTimeouts m_timeouts;
    std::chrono::milliseconds m_receive;
    qint64 m_maxBytes;
    QTimer m_phase;
    QTimer m_deadline;
    QByteArray m_body;
    bool m_sent = false;
    Stop m_stop = Stop::None;
    std::shared_ptr<ReplyWait> m_wait = std::make_shared<ReplyWait>();
};

}  // namespace

HttpClient::HttpClient(ApiClientSettings settings) : m_settings(std::move(settings)) {
    resetCookies();
    // Qt carries the request's headers (Authorization included) along a
    // redirect, so only redirects within the same origin are followed.
    m_network.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

HttpClient::~HttpClient() {
    QList<QPointer<QNetworkReply>> replies;
    for (QNetworkReply* reply : m_network.findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
        replies.append(reply);
    for (const QPointer<QNetworkReply>& reply : replies) {
        if (!reply || reply->isFinished()) continue;
        ReplyGuard* guard = nullptr;
        for (QObject* child : reply->children())
            if ((guard = dynamic_cast<ReplyGuard*>(child))) break;
        if (guard) guard->abandon();
        // Another's reply (a FileDownload over this network) is left to the
        // manager: deleted unfinished, its watch ends the wait from the event
        // loop, never inside this destructor.
    }
}

// Memory only; the manager deletes the jar it replaces.
void HttpClient::resetCookies() { m_network.setCookieJar(new QNetworkCookieJar(&m_network)); }

void HttpClient::setDefaultHeader(const QByteArray& name, const QByteArray& value) {
    removeDefaultHeader(name);
    m_settings.defaultHeaders.append({name, value});
}

void HttpClient::removeDefaultHeader(const QByteArray& name) {
    m_settings.defaultHeaders.removeIf(
        [&name](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QUrl HttpClient::resolve(const QString& base, const QString& path, const QueryParams& query) {
    QString full;
    const QUrl asGiven(path);
    if (asGiven.isValid() && !asGiven.scheme().isEmpty() && !asGiven.host().isEmpty()) {
        full = path;
    } else {
        QString b = base;
        while (b.endsWith(u'/')) b.chop(1);
        full = path.startsWith(u'/') ? b + path : b + u'/' + path;
    }
    QUrl url = QUrl::fromEncoded(full.toUtf8(), QUrl::TolerantMode);
    if (!query.isEmpty()) {
        QUrlQuery q(url);
        for (const auto& [key, value] : query)
            q.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)),
                           QString::fromLatin1(QUrl::toPercentEncoding(value)));
        url.setQuery(q.query(QUrl::FullyEncoded), QUrl::StrictMode);
    }
    return url;
}

ApiError HttpClient::statusError(ApiResponse response) {
    QString detail;
    if (response.isJson && response.data.is_object()) {
        const Json& d = lenient::member(response.data, "detail");
        if (d.is_string()) detail = json::toQString(d.get<std::string>()).trimmed();
    }
    const int status = response.status;
    const QString message =
        detail.isEmpty() ? QStringLiteral("O servidor respondeu com o status %1.").arg(status) : detail;
    return ApiError(ApiError::Kind::BadResponse, message, status, detail, std::move(response));
}

ApiError HttpClient::cancelledError() { return ApiError(ApiError::Kind::Cancelled, kCancelled); }

ApiError HttpClient::cutShortError() { return ApiError(ApiError::Kind::Connection, kCutShort); }

QCoro::Task<ApiResponse> HttpClient::send(QByteArray method, QUrl url, ApiBody body,
                                          ApiRequestOptions options) {
    if (options.stop && options.stop->isStopped()) {
        qCDebug(lcHttp).noquote() << method << url.host() + url.path() << "-> cancelled before sending";
        throw cancelledError();
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(0);  // the watchdog owns time-outs
    for (const auto& [key, value] : m_settings.defaultHeaders) request.setRawHeader(key, value);
    if (body.kind == ApiBody::Kind::Raw && !body.contentType.isEmpty())
        request.setRawHeader("Content-Type", body.contentType);
    for (const auto& [key, value] : options.headers) request.setRawHeader(key, value);

    // Scheme first: a plain-HTTP request never reads the certificates.
    if (url.scheme() == QLatin1String("https") && !m_settings.extraCaCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(m_settings.extraCaCertificates.list());
        request.setSslConfiguration(ssl);
    }

    QByteArray payload;
    if (body.kind == ApiBody::Kind::Json) payload = json::dump(body.json);
    else if (body.kind == ApiBody::Kind::Raw) payload = body.raw;
    // Qt sends no length for a request without a body, and some servers
    // refuse such a POST (411); the methods that carry one say it is empty.
    const bool carriesBody = method == "POST" || method == "PUT" || method == "PATCH";
    if (body.kind == ApiBody::Kind::None && carriesBody) request.setHeader(QNetworkRequest::ContentLengthHeader, 0);

    // HEAD as a custom verb would wait for the body its Content-Length announces.
    QNetworkReply* reply = method == "HEAD"                    ? m_network.head(request)
                           : body.kind == ApiBody::Kind::None ? m_network.sendCustomRequest(request, method)
                                                              : m_network.sendCustomRequest(request, method, payload);
    const std::chrono::milliseconds receive = options.receiveTimeout.value_or(m_settings.timeouts.receive);
    // Never shorter than the phases together: the deadline only ends what
    // keeps every phase alive (a trickle), never a call allowed a long wait.
    const std::chrono::milliseconds deadline =
        std::max(m_settings.timeouts.overall, m_settings.timeouts.connect + m_settings.timeouts.send + receive);
    auto* guard = new ReplyGuard(reply, m_settings.timeouts, receive, deadline, m_settings.maxResponseBytes,
                                 method != "HEAD");
    // The guard is the context: once the reply is freed a late stop reaches
    // nothing. A stop after the answer is in but before it is handed over
    // still marks the request cancelled.
    if (options.stop) options.stop->whenStopped(guard, [guard] { guard->cancel(); });
    const std::shared_ptr<ReplyWait> wait = guard->wait();
    // A named awaiter: GCC 12 destroys a temporary one twice.
    AwaitReply replied{wait};
    co_await replied;
    if (wait->abandoned) {
        // The reply and its guard went with the client.
        qCDebug(lcHttp).noquote() << method << url.host() + url.path() << "-> cancelled (client gone)";
        throw cancelledError();
    }

    guard->collect();
    const ReplyGuard::Stop stopped = guard->stopped();
    ApiResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.body = guard->takeBody();
    response.headers = reply->rawHeaderPairs();
    const QNetworkReply::NetworkError networkError = reply->error();
    reply->deleteLater();

    const bool cutShort = stopped == ReplyGuard::Stop::None && response.status != 0 &&
                          networkError != QNetworkReply::OperationCanceledError &&
                          (isTransportError(networkError) || shorterThanAnnounced(method, response));

    // Method, path and status only: never headers, query or bodies.
    QString outcome = response.status ? QString::number(response.status) : QStringLiteral("no answer");
    if (stopped == ReplyGuard::Stop::Cancelled) outcome += QStringLiteral(" (cancelled)");
    else if (stopped == ReplyGuard::Stop::TooLarge) outcome += QStringLiteral(" (too large)");
    else if (stopped != ReplyGuard::Stop::None) outcome += QStringLiteral(" (timed out)");
    else if (cutShort) outcome += QStringLiteral(" (cut short)");
    qCDebug(lcHttp).noquote() << method << url.host() + url.path() << "->" << outcome;

    if (stopped == ReplyGuard::Stop::Cancelled) throw cancelledError();
    if (stopped == ReplyGuard::Stop::TooLarge)
        throw ApiError(ApiError::Kind::BadResponse, kTooLarge);
    if (stopped != ReplyGuard::Stop::None) throw ApiError(ApiError::Kind::Timeout, kTimedOut);
    if (networkError == QNetworkReply::OperationCanceledError) throw cancelledError();
    if (response.status == 0) throw ApiError(ApiError::Kind::Connection, kConnectionFailed);
    if (cutShort) throw cutShortError();

    if (!options.asBytes) {
        try {
            if (response.body.size() >= kDecodeOnWorkerFrom) response = co_await decodeOnWorker(std::move(response), {});
            else decodeChosenMembers(response, {});
        } catch (const ApiError& e) {
            if (e.kind() == ApiError::Kind::Connection)
                qCDebug(lcHttp).noquote() << method << url.host() + url.path() << "-> chunked JSON cut short";
            throw;
        }
    }
    co_return response;
}

void decodeChosenMembers(ApiResponse& response, const json::KeepMember& keep) {
    if (declaresJson(response.header("Content-Type"))) {
        bool tooDeep = false;
        if (response.body.trimmed().isEmpty()) {
            response.isJson = true;
        } else if (auto parsed = json::parseChosen(response.body, keep, &tooDeep)) {
            response.isJson = true;
            response.data = std::move(*parsed);
        }
        if (tooDeep) throw ApiError(ApiError::Kind::BadResponse, kUnreadable, response.status);
        // Qt may end a chunked answer whose connection closed mid-stream
        // without an error; its JSON is then unfinished.
        if (!response.isJson && isChunked(response)) throw HttpClient::cutShortError();
    }
    if (!response.isJson) response.data = Json(response.body.toStdString());
}
