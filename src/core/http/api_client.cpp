#include "core/http/api_client.h"

#include "core/http/url_guard.h"
#include "platform/secure_store.h"

namespace {
ApiClientSettings withJsonDefault(ApiClientSettings settings) {
    settings.defaultHeaders.prepend({"Content-Type", "application/json"});
    return settings;
}

int effectivePort(const QUrl& u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); }

QCoro::Task<void> nothing() { co_return; }

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           effectivePort(a) == effectivePort(b);
}
}  // namespace

UntrustedBackendError::UntrustedBackendError() : AppError(kMessage) {}

ApiClient::ApiClient(QString baseUrl, SecureStore& store, ApiClientSettings settings)
    : m_baseUrl(std::move(baseUrl)), m_base(m_baseUrl), m_store(store),
      m_http(withJsonDefault(std::move(settings))) {}

ApiClient::~ApiClient() = default;

QUrl ApiClient::resolve(const QString& path, const QueryParams& query) const {
    return HttpClient::resolve(m_baseUrl, path, query);
}

bool ApiClient::baseAllowed() const { return UrlGuard::isAllowedApiBase(m_baseUrl); }

bool ApiClient::sameOriginAsBase(const QUrl& url) const { return sameOrigin(url, m_base); }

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
    // A caller that has given up reads nothing and sends nothing.
    if (options.stop && options.stop->isStopped()) throw HttpClient::cancelledError();
    // Before anything is read or sent: no token, no body for such an address.
    if (!baseAllowed()) throw UntrustedBackendError();
    const QUrl url = resolve(path, options.query);

    // Bearer hook: the session token held now (or the one the caller names),
    // and only for the back end's own origin so it never leaves for another host.
    std::optional<QString> sentToken;
    if (sameOriginAsBase(url)) {
        options.headers.removeIf(
            [](const auto& h) { return h.first.compare("Authorization", Qt::CaseInsensitive) == 0; });
        const std::optional<QString> token = options.bearer ? options.bearer : m_sessionToken;
        if (token && !token->isEmpty()) {
            options.headers.append({"Authorization", "Bearer " + token->toUtf8()});
            sentToken = token;
        }
    }

    // A stopped request throws in send(), so its 401 never ends the session.
    ApiResponse response = co_await m_http.send(std::move(method), url, std::move(body), std::move(options));
    if (response.status < 200 || response.status > 299) {
        if (response.status == 401 && onSessionExpired) onSessionExpired(sentToken);
        throw HttpClient::statusError(std::move(response));
    }
    co_return response;
}

QCoro::Task<FileDownloadResult> ApiClient::download(QString path, QString into, std::optional<RequestStop> stop) {
    if (stop && stop->isStopped()) throw HttpClient::cancelledError();
    if (!baseAllowed()) throw UntrustedBackendError();
    const QUrl url = resolve(path);
    const ApiClientSettings& client = m_http.settings();
    FileDownloadSettings settings;
    settings.connectTimeout = client.timeouts.connect;
    settings.receiveTimeout = client.timeouts.receive;
    settings.deadline = client.timeouts.overall;
    settings.maxBytes = client.maxFileBytes;
    settings.extraCaCertificates = client.extraCaCertificates;
    settings.redirectAllowed = [url](const QUrl& next) { return sameOrigin(url, next); };
    std::optional<QString> sentToken;
    if (sameOriginAsBase(url) && m_sessionToken && !m_sessionToken->isEmpty()) {
        settings.headers.append({"Authorization", "Bearer " + m_sessionToken->toUtf8()});
        sentToken = m_sessionToken;
    }
    FileDownload transfer(std::move(settings), &m_http.network());
    std::exception_ptr failure;
    bool expired = false;
    try {
        FileDownloadResult result = co_await transfer.fetch(url, into, {}, std::move(stop));
        co_return result;
    } catch (const AppError& e) {
        // Only a whole answer has a status; a cancelled one never ends the session.
        expired = e.status() == 401;
        failure = std::current_exception();
    }
    if (expired && onSessionExpired) onSessionExpired(sentToken);
    std::rethrow_exception(failure);
}

QCoro::Task<std::optional<QString>> ApiClient::readStoredToken() { return m_store.read(QString::fromLatin1(kTokenKey)); }

namespace {
// The store's change, then the word that it is done. The word is taken
// before the wait: the client may be gone when the store answers.
QCoro::Task<void> thenTell(QCoro::Task<void> change, std::function<void()> tell) {
    co_await std::move(change);
    if (tell) tell();
}
}  // namespace

// Not coroutines: the held token changes when called, before any store
// operation is awaited, so no request goes out with the old one meanwhile.
QCoro::Task<void> ApiClient::persistToken(QString token) {
    m_sessionToken = token;
    return thenTell(m_store.write(QString::fromLatin1(kTokenKey), std::move(token)), onStoredTokenChanged);
}

QCoro::Task<void> ApiClient::clearToken() {
    m_sessionToken.reset();
    return thenTell(m_store.remove(QString::fromLatin1(kTokenKey)), onStoredTokenChanged);
}

QCoro::Task<void> ApiClient::dropToken(const QString& token) {
    if (m_sessionToken != token) return nothing();
    return clearToken();
}
