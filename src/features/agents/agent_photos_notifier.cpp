/*
 * Keeps a map from assistant id to picture URL in step with the back end. The constructor starts a
 * refresh, and upload() and remove() each change one picture on the server and then run that same
 * refresh, so the map is replaced in one place. Tickets taken before a request tell afterwards
 * whether its answer still counts.
 */
#include "features/agents/agent_photos_notifier.h"

#include "core/async/detached.h"
#include "core/http/api_client.h"
#include "core/http/path.h"
#include "features/agents/server_photo_path.h"
#include "platform/logging.h"


namespace {
QString photoPath(const QString& agentId) {
    return QStringLiteral("/api/agents/") + pathSegment(agentId) + QStringLiteral("/photo");
}
}  // namespace

AgentPhotosNotifier::AgentPhotosNotifier(ApiClient& api, QObject* parent) : QObject(parent), m_api(api) {
    detached(refresh(), QStringLiteral("assistant photos refresh"));
}

AgentPhotosNotifier::Photos AgentPhotosNotifier::fromAnswer(const Json& body, const QString& apiBaseUrl) {
    Photos photos;
    const Json& members = lenient::member(body, "photos");
    if (!members.is_object()) return photos;
    for (auto it = members.begin(); it != members.end(); ++it) {
        // An entry whose path urlFor() turns down is left out of the map.
        const std::optional<QString> url = server_photo::urlFor(apiBaseUrl, lenient::textFormOf(it.value()));
        if (url) photos.insert(json::toQString(it.key()), *url);
    }
    return photos;
}

QCoro::Task<void> AgentPhotosNotifier::refresh() {
    ApiClient& api = m_api;
    // The latest refresh wins: an earlier one still out is dropped.
    m_refreshes.dropPending();
    // Taken after dropPending(), which would otherwise drop this ticket along with the older ones.
    const AnswerTicket ticket = m_refreshes.ticket();
    std::optional<ApiResponse> response;
    try {
        response = co_await api.get(QStringLiteral("/api/agents/photos"));
    } catch (const std::exception& e) {
        qCDebug(lcHttp).noquote() << "assistant photos unavailable:" << e.what();
    } catch (...) {
    }
    // The ticket is tested before a member is touched again, as the notifier may be gone by now.
    if (!ticket || !response) co_return;
    const Json& photos = lenient::member(response->data, "photos");
    // Anything but an object under "photos" is a broken answer, and keeps the map.
    if (response->data.is_object() && !photos.is_null() && !photos.is_object()) co_return;
    Photos next = fromAnswer(response->data, api.baseUrl());
    // An unchanged map emits nothing.
    if (next == m_photos) co_return;
    m_photos = std::move(next);
    Q_EMIT changed(m_photos);
}

QCoro::Task<void> AgentPhotosNotifier::upload(QString agentId, QByteArray bytes, QString contentType) {
    const AnswerTicket alive = m_alive.ticket();
    ApiRequestOptions options;
    // The size is read before the next line moves the bytes away.
    options.headers.append({QByteArrayLiteral("Content-Length"), QByteArray::number(bytes.size())});
    co_await m_api.put(photoPath(agentId), ApiBody::bytes(std::move(bytes), contentType.toUtf8()), options);
    if (alive) co_await refresh();
}

QCoro::Task<void> AgentPhotosNotifier::remove(QString agentId) {
    const AnswerTicket alive = m_alive.ticket();
    co_await m_api.del(photoPath(agentId));
    if (alive) co_await refresh();
}
