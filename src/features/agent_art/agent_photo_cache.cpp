/*
 * Fetches assistant pictures by address and keeps each outcome in m_entries. request() moves an
 * address from unknown to loading, and the callback in fetch() moves it to ready or failed and
 * emits finished. photoMapChanged() forgets failures and pictures the map has dropped, then emits
 * photosChanged so that viewers can decide and ask again. An entry in any state prevents a second
 * fetch of its address.
 */
#include "features/agent_art/agent_photo_cache.h"

#include "core/async/detached.h"
#include "core/http/api_client.h"
#include "features/agents/agent_photos_notifier.h"
#include "platform/logging.h"

#include <QBuffer>
#include <QImageReader>

namespace {
// A picture is at most 4 MiB on the back end; its pixels may not need more than this.
constexpr int kMaxDecodedMegabytes = 64;

// The ticket, address and callback are taken by value so that they live in the coroutine across
// the await; `api` is a reference and must outlive the request.
QCoro::Task<void> fetchInto(AnswerTicket owner, ApiClient& api, QString url,
                            std::function<void(std::optional<QImage>)> done) {
    ApiRequestOptions options;
    options.asBytes = true;
    std::optional<QByteArray> bytes;
    try {
        ApiResponse response = co_await api.get(url, options);
        bytes = std::move(response.body);
    } catch (const std::exception& e) {
        // Both handlers leave `bytes` empty, so a failed request reaches `done` as no picture
        // instead of an exception.
        qCDebug(lcHttp).noquote() << "assistant picture unavailable:" << e.what();
    } catch (...) {
    }
    // The cache may be gone once the await returns, and `done` holds its pointer, so the ticket is
    // checked before any call to it.
    if (!owner) co_return;
    if (!bytes) {
        done(std::nullopt);
        co_return;
    }
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kMaxDecodedMegabytes);
    QImage image = reader.read();
    // Bytes that can't be decoded, or need more than the limit, count as a failure just like a
    // failed request.
    if (image.isNull()) done(std::nullopt);
    else done(std::move(image));
}
}  // namespace

AgentPhotoCache::AgentPhotoCache(AgentPhotosNotifier& photos, ApiClient& api, QObject* parent)
    : QObject(parent), m_photos(photos), m_api(api), m_mapUrls(photos.photos().values()) {
    connect(&photos, &AgentPhotosNotifier::changed, this, &AgentPhotoCache::photoMapChanged);
}

// Empty when the map doesn't name the agent, which the avatar takes as leave to try its other
// sources.
QString AgentPhotoCache::urlFor(const QString& agentId) const { return m_photos.photos().value(agentId); }

AgentPhotoCache::Status AgentPhotoCache::status(const QString& url) const {
    const auto it = m_entries.constFind(url);
    return it == m_entries.cend() ? Status::unknown : it->status;
}

QImage AgentPhotoCache::image(const QString& url) const {
    const auto it = m_entries.constFind(url);
    return it == m_entries.cend() ? QImage() : it->image;
}

void AgentPhotoCache::request(const QString& url) {
    if (url.isEmpty() || status(url) != Status::unknown) return;
    // The entry must exist before the fetch starts: the callback drops an answer that finds no
    // loading entry.
    m_entries.insert(url, Entry{Status::loading, {}});
    fetch(url);
}

void AgentPhotoCache::fetch(QString url) {
    // `done` runs only while the ticket holds, right after the answer.
    detached(fetchInto(m_guard.ticket(), m_api, url,
                       [this, url](std::optional<QImage> image) {
                           // Looked up again by address, since the table may have changed during
                           // the wait and an older iterator might no longer hold.
                           auto it = m_entries.find(url);
                           if (it == m_entries.end() || it->status != Status::loading) return;
                           it->status = image ? Status::ready : Status::failed;
                           if (image) it->image = std::move(*image);
                           Q_EMIT finished(url);
                       }),
             "assistant picture");
}

void AgentPhotoCache::photoMapChanged() {
    // Failures get another chance; pictures the map named and names no more
    // go. Loading ones finish first, and others (a bot's own picture) stay.
    const QList<QString> now = m_photos.photos().values();
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // If the map named a and b and now names b and c, only a counts as dropped.
        const bool dropped = m_mapUrls.contains(it.key()) && !now.contains(it.key());
        // erase() returns the next entry, so the iterator advances by itself only when nothing is
        // removed.
        if (it->status == Status::failed || (dropped && it->status == Status::ready)) it = m_entries.erase(it);
        else ++it;
    }
    m_mapUrls = now;
    // Comes last because listeners may call request() at once: a failed address has to be unknown
    // again by then, or it would not be fetched.
    Q_EMIT photosChanged();
}
