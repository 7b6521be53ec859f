#pragma once

#include "core/app_error.h"
#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class SecureStore;

struct ApiTimeouts {
    std::chrono::milliseconds connect{15000};
    std::chrono::milliseconds send{30000};
    std::chrono::milliseconds receive{60000};
};

struct ApiClientSettings {
    ApiTimeouts timeouts;
    // Trusted in addition to the system's CAs (the stand-in's test CA).
    QList<QSslCertificate> extraCaCertificates;
};

using QueryParams = QList<QPair<QString, QString>>;
using HeaderList = QList<QPair<QByteArray, QByteArray>>;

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
};

struct ApiRequestOptions {
    QueryParams query;                                     // sent in this order
    std::optional<std::chrono::milliseconds> receiveTimeout;  // longer wait for slow calls
    bool asBytes = false;                                  // keep the answer undecoded
    HeaderList headers;                                    // extra request headers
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

// The one HTTP client of the group's back end, and the keeper of the back-end
// session token ("tessuro_jwt" in the secure store).
class ApiClient {
public:
    ApiClient(QString baseUrl, SecureStore& store, ApiClientSettings settings = {});
    ~ApiClient();

    QCoro::Task<ApiResponse> get(QString path, ApiRequestOptions options = {});
    QCoro::Task<ApiResponse> post(QString path, ApiBody body = {}, ApiRequestOptions options = {});
    QCoro::Task<ApiResponse> put(QString path, ApiBody body = {}, ApiRequestOptions options = {});
    QCoro::Task<ApiResponse> patch(QString path, ApiBody body = {}, ApiRequestOptions options = {});
    QCoro::Task<ApiResponse> del(QString path, ApiBody body = {}, ApiRequestOptions options = {});
    QCoro::Task<ApiResponse> head(QString path, ApiRequestOptions options = {});
    QCoro::Task<ApiResponse> send(QByteArray method, QString path, ApiBody body, ApiRequestOptions options);

    const QString& baseUrl() const { return m_baseUrl; }
    // Path relative to the base URL (an absolute URL is used unchanged).
    QUrl resolve(const QString& path, const QueryParams& query = {}) const;

    QCoro::Task<void> persistToken(QString token);
    QCoro::Task<std::optional<QString>> readToken();
    QCoro::Task<void> clearToken();

    // Called (synchronously) for every 401, before the caller sees the failure.
    std::function<void()> onSessionExpired;

    QNetworkAccessManager& network() { return m_network; }

    static constexpr const char* kTokenKey = "tessuro_jwt";

private:
    bool sameOriginAsBase(const QUrl& url) const;

    QString m_baseUrl;
    QUrl m_base;
    SecureStore& m_store;
    ApiClientSettings m_settings;
    QNetworkAccessManager m_network;
};
