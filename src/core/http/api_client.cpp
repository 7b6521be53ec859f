#include "core/http/api_client.h"

#include "core/logging.h"
#include "platform/secure_store.h"

#include <QCoroNetworkReply>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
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

QString statusMessage(int status) {
    return QStringLiteral("O servidor respondeu com o status %1.").arg(status);
}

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

QString pathForLog(const QUrl& url) { return url.path(); }

}  // namespace

ApiClient::ApiClient(QString baseUrl, SecureStore& store, ApiClientSettings settings)
    : m_baseUrl(std::move(baseUrl)), m_base(m_baseUrl), m_store(store), m_settings(std::move(settings)) {
    m_network.setCookieJar(new QNetworkCookieJar(&m_network));  // memory only
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

ApiClient::~ApiClient() = default;

QUrl ApiClient::resolve(const QString& path, const QueryParams& query) const {
    QString full;
    const QUrl asGiven(path);
    if (asGiven.isValid() && !asGiven.scheme().isEmpty() && !asGiven.host().isEmpty()) {
        full = path;
    } else {
        QString base = m_baseUrl;
        while (base.endsWith(u'/')) base.chop(1);
        full = path.startsWith(u'/') ? base + path : base + u'/' + path;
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

bool ApiClient::sameOriginAsBase(const QUrl& url) const {
    const auto defaultPort = [](const QUrl& u) {
        return u.port(u.scheme() == QLatin1String("https") ? 443 : 80);
    };
    return url.scheme() == m_base.scheme() && url.host().compare(m_base.host(), Qt::CaseInsensitive) == 0 &&
           defaultPort(url) == defaultPort(m_base);
}

QCoro::Task<ApiResponse> ApiClient::get(QString path, ApiRequestOptions options) {
    co_return co_await send("GET", std::move(path), {}, std::move(options));
}
QCoro::Task<ApiResponse> ApiClient::post(QString path, ApiBody body, ApiRequestOptions options) {
    co_return co_await send("POST", std::move(path), std::move(body), std::move(options));
}
QCoro::Task<ApiResponse> ApiClient::put(QString path, ApiBody body, ApiRequestOptions options) {
    co_return co_await send("PUT", std::move(path), std::move(body), std::move(options));
}
QCoro::Task<ApiResponse> ApiClient::patch(QString path, ApiBody body, ApiRequestOptions options) {
    co_return co_await send("PATCH", std::move(path), std::move(body), std::move(options));
}
QCoro::Task<ApiResponse> ApiClient::del(QString path, ApiBody body, ApiRequestOptions options) {
    co_return co_await send("DELETE", std::move(path), std::move(body), std::move(options));
}
QCoro::Task<ApiResponse> ApiClient::head(QString path, ApiRequestOptions options) {
    co_return co_await send("HEAD", std::move(path), {}, std::move(options));
}

QCoro::Task<ApiResponse> ApiClient::send(QByteArray method, QString path, ApiBody body,
                                         ApiRequestOptions options) {
    const QUrl url = resolve(path, options.query);
    QNetworkRequest request(url);
    request.setTransferTimeout(0);  // the watchdog owns time-outs
    request.setRawHeader("Content-Type", body.kind == ApiBody::Kind::Raw && !body.contentType.isEmpty()
                                             ? body.contentType
                                             : QByteArray("application/json"));
    for (const auto& [key, value] : options.headers) request.setRawHeader(key, value);

    // Bearer hook: the stored token, read on every request, and only for the
    // back end's own origin so it never leaves for another host.
    if (sameOriginAsBase(url)) {
        const std::optional<QString> token = co_await m_store.read(QString::fromLatin1(kTokenKey));
        if (token && !token->isEmpty()) request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    }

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
    response.body = reply->readAll();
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

    qCDebug(lcHttp).noquote() << method << pathForLog(url) << "->"
                              << (response.status ? QString::number(response.status) : QStringLiteral("no answer"));

    if (response.status == 0) {
        if (timedOut) throw ApiError(ApiError::Kind::Timeout, kTimedOut);
        if (networkError == QNetworkReply::OperationCanceledError)
            throw ApiError(ApiError::Kind::Cancelled, kCancelled);
        throw ApiError(ApiError::Kind::Connection, kConnectionFailed);
    }
    if (response.status < 200 || response.status > 299) {
        if (response.status == 401 && onSessionExpired) onSessionExpired();
        QString detail;
        if (response.isJson && response.data.is_object()) {
            const Json& d = lenient::member(response.data, "detail");
            if (d.is_string()) detail = json::toQString(d.get<std::string>()).trimmed();
        }
        const QString message = detail.isEmpty() ? statusMessage(response.status) : detail;
        const int status = response.status;
        throw ApiError(ApiError::Kind::BadResponse, message, status, detail, std::move(response));
    }
    if (timedOut) throw ApiError(ApiError::Kind::Timeout, kTimedOut);
    co_return response;
}

QCoro::Task<void> ApiClient::persistToken(QString token) {
    co_await m_store.write(QString::fromLatin1(kTokenKey), std::move(token));
}

QCoro::Task<std::optional<QString>> ApiClient::readToken() {
    co_return co_await m_store.read(QString::fromLatin1(kTokenKey));
}

QCoro::Task<void> ApiClient::clearToken() { co_await m_store.remove(QString::fromLatin1(kTokenKey)); }
