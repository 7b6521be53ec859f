#include "features/avisos/state/attachment_services.h"

#include "core/async/detached.h"
#include "core/http/api_client.h"
#include "core/http/url_guard.h"
#include "features/avisos/data/announcement_repository.h"
#include "platform/open_file.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QUrl>

namespace {
// Pictures of a few megabytes; their pixels may not need more than this.
constexpr int kMaxDecodedMegabytes = 64;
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
        if (path.startsWith(QStringLiteral("//"))) return std::nullopt;
        return absoluta(baseUrl, path);
    }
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
    : QObject(parent), m_api(api), m_repository(repository), m_clock(clock) {
    // The back end's trusted CAs, but none of its headers and never its session.
    ApiClientSettings settings = api.http().settings();
    settings.defaultHeaders.clear();
    settings.maxResponseBytes = kMaxPictureBytes;
    m_images = std::make_unique<HttpClient>(settings);
    m_opener = [](const QString& path, std::function<void()> lateFailure) {
        return openWithAssociatedProgram(path, std::move(lateFailure));
    };
}

AttachmentServices::~AttachmentServices() = default;

std::optional<QString> AttachmentServices::addressOf(const QString& path) const {
    return attachment_address::resolve(m_api.baseUrl(), path);
}

void AttachmentServices::requestSize(const QString& url) {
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
        const qint64 value = response.header("content-length").trimmed().toLongLong(&ok);
        if (ok && value >= 0) size = value;
    } catch (const std::exception&) {
        // No size: the row shows without one.
    }
    if (!ticket) co_return;
    m_sizes.insert(url, size);
    Q_EMIT sizeFound(url);
}

AttachmentServices::Status AttachmentServices::imageStatus(const QString& url) const {
    return m_pictures.value(url).status;
}

QImage AttachmentServices::image(const QString& url) const { return m_pictures.value(url).image; }

void AttachmentServices::requestImage(const QString& url) {
    if (m_pictures.value(url).status != Status::unknown) return;
    m_pictures[url].status = Status::loading;
    detached(fetchImage(url), QStringLiteral("attachment picture"));
}

QCoro::Task<void> AttachmentServices::fetchImage(QString url) {
    const AnswerTicket ticket = m_answers.ticket();
    QImage image;
    try {
        ApiRequestOptions options;
        options.asBytes = true;
        const ApiResponse response = co_await m_images->send("GET", QUrl(url), {}, options);
        if (response.status >= 200 && response.status <= 299) {
            QByteArray bytes = response.body;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            reader.setAllocationLimit(kMaxDecodedMegabytes);
            image = reader.read();
        }
    } catch (const std::exception&) {
    }
    if (!ticket) co_return;
    Picture& picture = m_pictures[url];
    picture.status = image.isNull() ? Status::failed : Status::ready;
    picture.image = std::move(image);
    Q_EMIT imageFinished(url);
}

QCoro::Task<QString> AttachmentServices::baixar(QString url, QString nome) {
    return m_repository.baixarAnexo(std::move(url), std::move(nome));
}

bool AttachmentServices::open(const QString& path, std::function<void()> lateFailure) const {
    return m_opener && m_opener(path, std::move(lateFailure));
}

bool AttachmentServices::opensInItsProgram(const QString& path) {
    static const QSet<QString> kKinds{
        QStringLiteral("pdf"), QStringLiteral("doc"),  QStringLiteral("docx"), QStringLiteral("xls"),
        QStringLiteral("xlsx"), QStringLiteral("csv"), QStringLiteral("png"),  QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("webp"), QStringLiteral("gif"), QStringLiteral("bmp")};
    return kKinds.contains(QFileInfo(path).suffix().toLower());
}
