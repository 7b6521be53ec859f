#pragma once

#include "platform/app_error.h"
#include "core/http/request_stop.h"
#include "core/json.h"
#include "core/http/tls_trust.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

using QueryParams = QList<QPair<QString, QString>>;
using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// The first value of `name`, compared ignoring case; empty when absent.
QByteArray headerValue(const HeaderList& headers, const QByteArray& name);


struct ApiTimeouts {
    std::chrono::milliseconds connect{15000};
    std::chrono::milliseconds send{30000};
    std::chrono::milliseconds receive{60000};
    // The whole exchange, however steadily the answer trickles in; never
    // less than connect + send + receive (a request's own receive wait included).
    std::chrono::milliseconds overall{300000};
};

struct ApiClientSettings {
    ApiTimeouts timeouts;
    // Trusted in addition to the system's CAs (the stand-in's test CA).
    CaCertificates extraCaCertificates;
    // Sent with every request unless the request sets its own.
    HeaderList defaultHeaders;
    // The largest answer kept in memory; a longer one fails.
    qint64 maxResponseBytes = 32 * 1024 * 1024;
    // The largest answer streamed into a file (ApiClient::download).
    qint64 maxFileBytes = 256LL * 1024 * 1024;
};


// What a request sends: nothing, JSON, or raw bytes with their own type.
struct ApiBody {
    enum class Kind { None, Json, Raw };
    Kind kind = Kind::None;
    Json json;
    QByteArray raw;
    QByteArray contentType;

    ApiBody() = default;
    ApiBody(Json value) : kind(Kind::Json), json(std::move(value)) {}  // NOLINT: implicit on purpose
    static ApiBody bytes(QByteArray data, QByteArray type);
    // application/x-www-form-urlencoded, fields in the order given.
    static ApiBody form(const QueryParams& fields);
    // multipart/form-data holding one file part: `field` with its file name
    // and type. The boundary is random and found nowhere in the data.
    static ApiBody multipartFile(const QByteArray& field, const QString& fileName, const QByteArray& type,
                                 const QByteArray& data);
};

struct ApiRequestOptions {
    QueryParams query;                                     // sent in this order
    std::optional<std::chrono::milliseconds> receiveTimeout;  // longer wait for slow calls
    bool asBytes = false;                                  // keep the answer undecoded
    HeaderList headers;                                    // extra request headers
    // ApiClient only: send this session token instead of the stored one.
    std::optional<QString> bearer;
    // The caller's stop: once stopped the request ends as cancelled, sent or not.
    std::optional<RequestStop> stop;
};

struct ApiResponse {
    int status = 0;
    QByteArray body;          // the raw answer
    bool isJson = false;      // the answer declared JSON and parsed
    Json data;                // decoded JSON, the text as a JSON string, or null (asBytes)
    HeaderList headers;

    QByteArray header(const QByteArray& name) const;  // case-insensitive; empty when absent
};

// A failed request: transport failure, time-out, or a status outside 2xx.
class ApiError : public AppError {
public:
    enum class Kind { Connection, Timeout, BadResponse, Cancelled };
    ApiError(Kind kind, QString message, int status = 0, QString detail = {},
             std::optional<ApiResponse> response = std::nullopt);

    Kind kind() const noexcept { return m_kind; }
    const std::optional<ApiResponse>& response() const noexcept { return m_response; }

private:
    Kind m_kind;
    std::optional<ApiResponse> m_response;
};


// Plain HTTP over QNetworkAccessManager with phase time-outs (connect, send,
// receive), an overall deadline, a cap on the answer's size, optional extra
// trusted CAs, default headers and an in-memory cookie jar. Any complete answer
// is returned, whatever its status; transport failures (an answer cut short
// included), time-outs, cancellation, an answer past the cap and JSON nested
// too deep throw (ApiError). A request whose RequestStop is stopped is never
// sent, or its reply is aborted at once; either way it throws
// cancelledError() and never returns an answer.
class HttpClient {
public:
    explicit HttpClient(ApiClientSettings settings = {});
    // Requests still out end as cancelled before the manager goes.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    QCoro::Task<ApiResponse> send(QByteArray method, QUrl url, ApiBody body, ApiRequestOptions options);

    void setDefaultHeader(const QByteArray& name, const QByteArray& value);
    void removeDefaultHeader(const QByteArray& name);
    // Forgets every cookie the answers set: the next request starts a new jar.
    void resetCookies();
    const ApiClientSettings& settings() const { return m_settings; }
    QNetworkAccessManager& network() { return m_network; }

    // `path` joined to `base` (an absolute URL is used unchanged), with the
    // query items percent-encoded in the order given.
    static QUrl resolve(const QString& base, const QString& path, const QueryParams& query = {});
    // The failure for an answer outside 2xx: the trimmed JSON "detail" text
    // when the back end sent one, else a sentence naming the status.
    static ApiError statusError(ApiResponse response);
    // The failure of a request its caller stopped.
    static ApiError cancelledError();
    // The failure of an answer cut after its status line (a streamed
    // download's too): the connection fell before the end.
    static ApiError cutShortError();

private:
    ApiClientSettings m_settings;
    QNetworkAccessManager m_network;
};
