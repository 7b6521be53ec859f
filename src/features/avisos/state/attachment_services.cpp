/*
 * Turns an attachment's stored path into an address, looks up its size, fetches and decodes its
 * picture, and hands downloads and opening to other code. A picture request goes through `want`,
 * which decodes bytes still in the cache or notes the wish and starts one fetch; `fetchImage` then
 * starts a decode for each noted wish, and `runDecode` works on the pool and reports by signal.
 * Callers ask first and read the result after the signal. Each coroutine that waits tests its
 * ticket before it touches shared state again.
 */
#include "features/avisos/state/attachment_services.h"

#include "core/async/detached.h"
#include "core/async/on_worker.h"
#include "core/http/api_client.h"
#include "core/picture_decode.h"
#include "core/http/url_guard.h"
#include "features/avisos/data/announcement_repository.h"
#include "platform/logging.h"
#include "platform/open_file.h"

#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace {
// Pictures of a few megabytes.
constexpr qint64 kMaxPictureBytes = 16 * 1024 * 1024;

bool hasUnsafeCharacter(const QString& text) {
    for (const QChar c : text)
        if (c == u'@' || c == u'\\' || c.category() == QChar::Other_Control) return true;
    return false;
}

int effectivePort(const QUrl& url) { return url.port(url.scheme() == u"https" ? 443 : 80); }
}  // namespace

namespace attachment_address {

QString absoluta(const QString& baseUrl, const QString& path) {
    if (path.startsWith(QStringLiteral("http"))) return path;
    QString base = baseUrl;
    if (base.endsWith(u'/')) base.chop(1);
    return base + path;
}

std::optional<QString> resolve(const QString& baseUrl, const QString& path) {
    if (path.isEmpty() || hasUnsafeCharacter(path)) return std::nullopt;
    if (path.startsWith(u'/')) {
        // In URL syntax a leading "//" names a host of its own, so it is not taken as a path on
        // the back end.
        if (path.startsWith(QStringLiteral("//"))) return std::nullopt;
        return absoluta(baseUrl, path);
    }
    // Strict parsing rejects a malformed address; the default mode would try to repair it, and the
    // checks would then judge something other than the text returned below.
    const QUrl url(path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") return std::nullopt;
    const QUrl base(baseUrl);
    const bool sameOrigin = scheme == base.scheme().toLower() &&
                            url.host().compare(base.host(), Qt::CaseInsensitive) == 0 &&
                            effectivePort(url) == effectivePort(base);
    if (sameOrigin || (scheme == u"https" && UrlGuard::isTrustedBackend(path))) return path;
    return std::nullopt;
}

}  // namespace attachment_address

AttachmentServices::AttachmentServices(ApiClient& api, AnnouncementRepository& repository, const Clock& clock,
                                       QObject* parent)
    : AttachmentServices(api, repository, clock, PictureLimits{}, parent) {}

AttachmentServices::AttachmentServices(ApiClient& api, AnnouncementRepository& repository, const Clock& clock,
                                       PictureLimits limits, QObject* parent)
    : QObject(parent), m_api(api), m_repository(repository), m_clock(clock), m_limits(limits) {
    // The back end's trusted CAs, but none of its headers and never its session.
    ApiClientSettings settings = api.http().settings();
    // `settings` is a copy, so these changes reach only the picture client built from it.
    settings.defaultHeaders.clear();
    settings.maxResponseBytes = kMaxPictureBytes;
    m_images = std::make_unique<HttpClient>(settings);
    m_fetched.setMaxCost(m_limits.fetchedBytes);
    m_thumbnails.setMaxCost(m_limits.thumbnailBytes);
    m_decoder.setMaxThreadCount(1);
    m_opener = [](const QString& path, std::function<void()> lateFailure) {
        return openWithAssociatedProgram(path, std::move(lateFailure));
    };
}

AttachmentServices::~AttachmentServices() = default;

std::optional<QString> AttachmentServices::addressOf(const QString& path) const {
    return attachment_address::resolve(m_api.baseUrl(), path);
}

void AttachmentServices::requestSize(const QString& url) {
    // An address stays in `m_sizesAsked` for the life of this object, even after a failed lookup,
    // so it is asked at most once. Marking it before the start also stops a second call while the
    // first still waits.
    if (m_sizes.contains(url) || m_sizesAsked.contains(url)) return;
    m_sizesAsked.insert(url, true);
    ++m_sizeLookups;
    detached(lookUpSize(url), QStringLiteral("attachment size"));
}

QCoro::Task<void> AttachmentServices::lookUpSize(QString url) {
    const AnswerTicket ticket = m_answers.ticket();
    std::optional<qint64> size;
    try {
        const ApiResponse response = co_await m_api.head(url);
        bool ok = false;
        // An empty or non-numeric length leaves `ok` false, and `size` stays empty.
        const qint64 value = response.header("content-length").trimmed().toLongLong(&ok);
        if (ok && value >= 0) size = value;
    } catch (const std::exception&) {
        // No size: the row shows without one.
    }
    if (!ticket) co_return;
    // An empty size is stored too: `sizeKnown` then says true while `size` gives none, which tells
    // "no size" from "not asked yet".
    m_sizes.insert(url, size);
    Q_EMIT sizeFound(url);
}

AttachmentServices::Status AttachmentServices::imageStatus(const QString& url) const {
    // `value` gives a default entry for an address never asked for, so the status is `unknown` and
    // nothing is inserted.
    return m_pictures.value(url).status;
}

QString AttachmentServices::thumbnailKey(const QString& url, int pixels) {
    return QString::number(pixels) + u' ' + url;
}

void AttachmentServices::requestThumbnail(const QString& url, int pixels) {
    // Zero must not pass: it equals `kWhole` and would decode the full picture.
    if (pixels <= 0 || m_thumbnails.contains(thumbnailKey(url, pixels))) return;
    want(url, pixels);
}

QImage AttachmentServices::thumbnail(const QString& url, int pixels) {
    if (const QImage* held = m_thumbnails.object(thumbnailKey(url, pixels))) return *held;
    // Dropped from the cache (or never made at this size): made again, when
    // the cache can hold it at all.
    const bool fits = pixels > 0 && qint64(pixels) * pixels * 4 <= m_limits.thumbnailBytes;
    // A square of 2508 pixels costs 25,160,256 bytes and fits the default 24 MiB; 2509 does not.
    // The cache would drop an oversized one at once, and a caller asking again at each
    // `imageFinished` would decode it without end.
    if (fits && m_pictures.value(url).status == Status::ready) want(url, pixels);
    return {};
}

void AttachmentServices::requestPicture(const QString& url) { want(url, kWhole); }

void AttachmentServices::want(const QString& url, int pixels) {
    Picture& picture = m_pictures[url];
    // Failure is final until `forgetPictures`. Only a request for the whole picture is answered
    // again; a thumbnail request ends silently.
    if (picture.status == Status::failed) {
        if (pixels == kWhole) Q_EMIT pictureDecoded(url, QImage());
        return;
    }
    // A picture already `ready` whose bytes left the cache keeps that status while it is fetched
    // again.
    if (picture.status == Status::unknown) picture.status = Status::loading;
    if (const QByteArray* bytes = m_fetched.object(url)) {
        decode(url, *bytes, pixels);
        return;
    }
    // Wishes gather here while a fetch runs, so several sizes and the zoom share one download.
    if (pixels == kWhole) picture.wholeWanted = true;
    else picture.thumbnailsWanted.insert(pixels);
    if (picture.fetching) return;
    picture.fetching = true;
    detached(fetchImage(url), QStringLiteral("attachment picture"));
}

QCoro::Task<void> AttachmentServices::fetchImage(QString url) {
    const AnswerTicket ticket = m_pictureAnswers.ticket();
    std::optional<QByteArray> bytes;
    try {
        ApiRequestOptions options;
        options.asBytes = true;
        const ApiResponse response = co_await m_images->send("GET", QUrl(url), {}, options);
        if (response.status >= 200 && response.status <= 299) bytes = response.body;
    } catch (const std::exception&) {
    }
    // After `forgetPictures` the entry is gone, and `m_pictures[url]` would create it anew from an
    // old answer.
    if (!ticket) co_return;
    Picture& picture = m_pictures[url];
    picture.fetching = false;
    // The wishes are taken out and cleared before any signal, so a slot that asks again starts
    // from an empty set.
    const QSet<int> wanted = std::exchange(picture.thumbnailsWanted, {});
    const bool whole = std::exchange(picture.wholeWanted, false);
    if (!bytes) {
        picture.status = Status::failed;
        Q_EMIT imageFinished(url);
        if (whole) Q_EMIT pictureDecoded(url, QImage());
        co_return;
    }
    // Past its bound the cache refuses it: the decodes wanted now still run.
    m_fetched.insert(url, new QByteArray(*bytes), bytes->size());
    for (const int pixels : wanted) decode(url, *bytes, pixels);
    if (whole) decode(url, *bytes, kWhole);
}

void AttachmentServices::decode(const QString& url, const QByteArray& bytes, int pixels) {
    // Thumbnails under way are not started twice; each call for the whole picture runs its own
    // decode and gets its own `pictureDecoded`.
    if (pixels != kWhole) {
        const QString key = thumbnailKey(url, pixels);
        if (m_thumbnails.contains(key) || m_decoding.contains(key)) return;
        m_decoding.insert(key);
    }
    detached(runDecode(url, bytes, pixels), QStringLiteral("attachment picture decoding"));
}

QCoro::Task<void> AttachmentServices::runDecode(QString url, QByteArray bytes, int pixels) {
    const AnswerTicket ticket = m_pictureAnswers.ticket();
    // The work owns its bytes and a copy of the limit, so the worker thread reads no member of
    // this object.
    auto work = [bytes = std::move(bytes), pixels, maxBytes = m_limits.decodedBytes] {
        if (pixels == kWhole) return picture_decode::read(bytes, maxBytes);
        const QSize box(pixels, pixels);
        // Covering a 90 pixel box, a 400 × 300 picture needs 120 × 90; the cut below then leaves
        // 90 × 90.
        picture_decode::Decoded decoded =
            picture_decode::read(bytes, maxBytes, [box](QSize declared) { return picture_decode::coverSize(declared, box); });
        decoded.image = picture_decode::cover(decoded.image, box);
        return decoded;
    };
    QCoro::Task<picture_decode::Decoded> decoding = onWorker(std::move(work), &m_decoder);
    picture_decode::Decoded decoded = co_await decoding;
    if (!ticket) co_return;
    if (decoded.tooLarge)
        qCWarning(lcApp).noquote() << "announcement picture refused unread: it declares" << decoded.tooLarge->width()
                                   << "x" << decoded.tooLarge->height();
    // A picture that does not read at one size reads at none: it is not tried again.
    m_pictures[url].status = decoded.image.isNull() ? Status::failed : Status::ready;
    if (pixels == kWhole) {
        Q_EMIT pictureDecoded(url, decoded.image);
        co_return;
    }
    const QString key = thumbnailKey(url, pixels);
    // The key goes before `imageFinished`, or a slot asking for the same thumbnail would be turned
    // away as still decoding.
    m_decoding.remove(key);
    if (!decoded.image.isNull()) {
        // The cost is read first because the move empties the image.
        const qsizetype cost = decoded.image.sizeInBytes();
        m_thumbnails.insert(key, new QImage(std::move(decoded.image)), cost);
    }
    Q_EMIT imageFinished(url);
}

void AttachmentServices::forgetPictures() {
    // Decodes already running are not stopped; their dropped tickets make the results go unused.
    // The sizes stay, as they are kept apart from the pictures.
    m_pictureAnswers.dropPending();
    m_pictures.clear();
    m_fetched.clear();
    m_thumbnails.clear();
    m_decoding.clear();
}

qint64 AttachmentServices::cachedPictureBytes() const { return m_fetched.totalCost() + m_thumbnails.totalCost(); }

QCoro::Task<QString> AttachmentServices::baixar(QString url, QString nome) {
    return m_repository.baixarAnexo(std::move(url), std::move(nome));
}

bool AttachmentServices::open(const QString& path, std::function<void()> lateFailure) const {
    // With an empty opener the answer is false and nothing is called.
    return m_opener && m_opener(path, std::move(lateFailure));
}

bool AttachmentServices::opensInItsProgram(const QString& path) {
    static const QSet<QString> kKinds{
        QStringLiteral("pdf"), QStringLiteral("doc"),  QStringLiteral("docx"), QStringLiteral("xls"),
        QStringLiteral("xlsx"), QStringLiteral("csv"), QStringLiteral("png"),  QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("webp"), QStringLiteral("gif"), QStringLiteral("bmp")};
    // Only the last suffix counts, in any case: "a.b.PDF" passes, a name without a suffix does
    // not.
    return kKinds.contains(QFileInfo(path).suffix().toLower());
}
