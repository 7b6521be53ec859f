#include "features/agents/agent_photos_notifier.h"

#include "core/async/detached.h"
#include "core/http/api_client.h"
#include "core/http/path.h"
#include "features/agents/server_photo_path.h"
#include "platform/logging.h"

#include <QPointer>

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
        const std::optional<QString> url = server_photo::urlFor(apiBaseUrl, lenient::textFormOf(it.value()));
        if (url) photos.insert(json::toQString(it.key()), *url);
    }
    return photos;
}

QCoro::Task<void> AgentPhotosNotifier::refresh() {
    QPointer<AgentPhotosNotifier> self(this);
    ApiClient& api = m_api;
    const quint64 ticket = ++m_refreshes;
    std::optional<ApiResponse> response;
    try {
        response = co_await api.get(QStringLiteral("/api/agents/photos"));
    } catch (const std::exception& e) {
        qCDebug(lcHttp).noquote() << "assistant photos unavailable:" << e.what();
    } catch (...) {
    }
    if (!self || !response || ticket != self->m_refreshes) co_return;
    const Json& photos = lenient::member(response->data, "photos");
    // Anything but an object under "photos" is a broken answer, and keeps the map.
    if (response->data.is_object() && !photos.is_null() && !photos.is_object()) co_return;
    Photos next = fromAnswer(response->data, api.baseUrl());
    if (next == self->m_photos) co_return;
    self->m_photos = std::move(next);
    Q_EMIT self->changed(self->m_photos);
}

QCoro::Task<void> AgentPhotosNotifier::upload(QString agentId, QByteArray bytes, QString contentType) {
    QPointer<AgentPhotosNotifier> self(this);
    ApiRequestOptions options;
    options.headers.append({QByteArrayLiteral("Content-Length"), QByteArray::number(bytes.size())});
    co_await m_api.put(photoPath(agentId), ApiBody::bytes(std::move(bytes), contentType.toUtf8()), options);
    if (self) co_await self->refresh();
}

QCoro::Task<void> AgentPhotosNotifier::remove(QString agentId) {
    QPointer<AgentPhotosNotifier> self(this);
    co_await m_api.del(photoPath(agentId));
    if (self) co_await self->refresh();
}
