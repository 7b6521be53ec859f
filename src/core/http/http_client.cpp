#include "core/http/http_client.h"

#include "core/logging.h"

#include <QCoroNetworkReply>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrlQuery>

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

QByteArray ApiResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

ApiError::ApiError(Kind kind, QString message, int status, QString detail,
                   std::optional<ApiResponse> response)
    : AppError(std::move(message), status, std::move(detail)), m_kind(kind),
      m_response(std::move(response)) {}

namespace {

const QString kConnectionFailed = QStringLiteral("Não foi possível conectar ao servidor. Verifique sua conexão.");
const QString kTimedOut = QStringLiteral("O servidor demorou demais para responder. Tente novamente.");
const QString kCancelled = QStringLiteral("A requisição foi cancelada.");

bool declaresJson(const QByteArray& contentType) {
    const QByteArray type = contentType.split(';').value(0).trimmed().toLower();
    return type == "application/json" || type.endsWith("+json");
}

// Watches one reply through its phases and aborts it when a phase stalls:
// connecting, sending the request, then receiving (reset by every chunk).
class Watchdog : public QObject {
public:
    Watchdog(QNetworkReply* reply, const ApiTimeouts& t, std::chrono::milliseconds receive)
        : QObject(reply), m_reply(reply), m_timeouts(t), m_receive(receive) {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_fired = true;
            m_reply->abort();
        });
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            if (sent > 0 && !m_sent) arm(m_timeouts.send);
        });
        connect(reply, &QNetworkReply::requestSent, this, [this] { m_sent = true; arm(m_receive); });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] { m_sent = true; arm(m_receive); });
        connect(reply, &QNetworkReply::readyRead, this, [this] { m_sent = true; arm(m_receive); });
        connect(reply, &QNetworkReply::finished, &m_timer, &QTimer::stop);
        arm(m_timeouts.connect);
    }
    bool fired() const { return m_fired; }

private:
    void arm(std::chrono::milliseconds ms) { m_timer.start(ms); }

    QNetworkReply* m_reply;
    ApiTimeouts m_timeouts;
    std::chrono::milliseconds m_receive;
    QTimer m_timer;
    bool m_sent = false;
    bool m_fired = false;
};

}  // namespace

HttpClient::HttpClient(ApiClientSettings settings) : m_settings(std::move(settings)) {
    m_network.setCookieJar(new QNetworkCookieJar(&m_network));  // memory only
    // Qt carries the request's headers (Authorization included) along a
    // redirect, so only redirects within the same origin are followed.
    m_network.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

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

QCoro::Task<ApiResponse> HttpClient::send(QByteArray method, QUrl url, ApiBody body,
                                          ApiRequestOptions options) {
    QNetworkRequest request(url);
    request.setTransferTimeout(0);  // the watchdog owns time-outs
    for (const auto& [key, value] : m_settings.defaultHeaders) request.setRawHeader(key, value);
    if (body.kind == ApiBody::Kind::Raw && !body.contentType.isEmpty())
        request.setRawHeader("Content-Type", body.contentType);
    for (const auto& [key, value] : options.headers) request.setRawHeader(key, value);

    if (!m_settings.extraCaCertificates.isEmpty() && url.scheme() == QLatin1String("https")) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(m_settings.extraCaCertificates);
        request.setSslConfiguration(ssl);
    }

    QByteArray payload;
    if (body.kind == ApiBody::Kind::Json) payload = json::dump(body.json);
    else if (body.kind == ApiBody::Kind::Raw) payload = body.raw;

    QNetworkReply* reply = body.kind == ApiBody::Kind::None
                               ? m_network.sendCustomRequest(request, method)
                               : m_network.sendCustomRequest(request, method, payload);
    auto* watchdog = new Watchdog(reply, m_settings.timeouts,
                                  options.receiveTimeout.value_or(m_settings.timeouts.receive));
    co_await reply;

    ApiResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->isOpen()) response.body = reply->readAll();
    response.headers = reply->rawHeaderPairs();
    const QNetworkReply::NetworkError networkError = reply->error();
    const bool timedOut = watchdog->fired();
    reply->deleteLater();

    if (!options.asBytes) {
        if (declaresJson(response.header("Content-Type"))) {
            if (response.body.trimmed().isEmpty()) {
                response.isJson = true;
            } else if (auto parsed = json::parse(response.body)) {
                response.isJson = true;
                response.data = std::move(*parsed);
            }
        }
        if (!response.isJson) response.data = Json(response.body.toStdString());
    }

    // Method, path and status only: never headers, query or bodies.
    qCDebug(lcHttp).noquote() << method << url.host() + url.path() << "->"
                              << (response.status ? QString::number(response.status) : QStringLiteral("no answer"));

    if (timedOut) throw ApiError(ApiError::Kind::Timeout, kTimedOut);
    if (response.status == 0) {
        if (networkError == QNetworkReply::OperationCanceledError)
            throw ApiError(ApiError::Kind::Cancelled, kCancelled);
        throw ApiError(ApiError::Kind::Connection, kConnectionFailed);
    }
    co_return response;
}
