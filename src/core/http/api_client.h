#pragma once

#include "core/http/file_download.h"
#include "core/http/http_client.h"

#include <functional>

class SecureStore;

// The configured back-end address breaks the trusted-host rule: nothing is
// sent to it.
class UntrustedBackendError : public AppError {
public:
    UntrustedBackendError();
    static inline const QString kMessage = QStringLiteral(
        "Endereço do servidor não confiável: o API_BASE_URL da configuração precisa usar https "
        "e um endereço do domínio corporativo.");
};

// The one HTTP client of the group's back end, and the keeper of the back-end
// session token: held in memory for every request, kept in the secure store
// ("tessuro_jwt") only so that the next start can take it up.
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

    // A GET of `path` streamed into the file `into` (FileDownload, over this
    // client's network: its cookies, trusted CAs and time-outs), the session
    // token sent to the back end's own origin only, a redirect followed only
    // within the address's origin, at most `ApiClientSettings::maxFileBytes`.
    // Failures as every request's: a 401 ends the session first.
    QCoro::Task<FileDownloadResult> download(QString path, QString into, std::optional<RequestStop> stop = std::nullopt);

    const QString& baseUrl() const { return m_baseUrl; }
    // Whether the base URL may be talked to at all (UrlGuard::isAllowedApiBase);
    // every request to a base that may not throws UntrustedBackendError.
    bool baseAllowed() const;
    // Path relative to the base URL (an absolute URL is used unchanged).
    QUrl resolve(const QString& path, const QueryParams& query = {}) const;

    // The session token requests carry now (nothing while nobody is signed in).
    const std::optional<QString>& sessionToken() const { return m_sessionToken; }
    // Holds `token` at once, without storing it (the silent start's, read
    // from the store).
    void setSessionToken(std::optional<QString> token) { m_sessionToken = std::move(token); }
    // What the store kept from an earlier run; read once, at the silent start.
    QCoro::Task<std::optional<QString>> readStoredToken();
    // A login's token: held at once, then stored for the next start.
    QCoro::Task<void> persistToken(QString token);
    // Held no more at once, then removed from the store.
    QCoro::Task<void> clearToken();
    // The same, only while `token` is still the one held (and so the one
    // stored); nothing otherwise, so a newer session is never the one removed.
    QCoro::Task<void> dropToken(const QString& token);

    // Called (synchronously) for every 401, before the caller sees the
    // failure, with the session token that request carried (nothing when it
    // went without one), so that a late answer to an older session's request
    // is told apart from the current session's. Never for a request its
    // caller stopped: that one ends cancelled, whatever the answer.
    std::function<void(const std::optional<QString>& sentToken)> onSessionExpired;
    // Called once the store has taken a written or removed session token
    // (not when the store failed): another process that reads the store
    // learns of it through this.
    std::function<void()> onStoredTokenChanged;

    HttpClient& http() { return m_http; }

    static constexpr const char* kTokenKey = "tessuro_jwt";

private:
    bool sameOriginAsBase(const QUrl& url) const;

    QString m_baseUrl;
    QUrl m_base;
    SecureStore& m_store;
    HttpClient m_http;
    std::optional<QString> m_sessionToken;
};
