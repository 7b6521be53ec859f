#pragma once

#include "core/async/late_answer_guard.h"
#include "core/http/http_client.h"

#include <QCache>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

class AnnouncementRepository;
class ApiClient;
class Clock;

// Where an attachment's stored path may be fetched from. A path on the back
// end ("/" and then not a second one) goes after the base URL; an absolute
// address only when it is on the base's own origin or https to a trusted
// host. Anything else (another scheme, plain http elsewhere, a relative
// path, "@", "\" or a control character) gives none: the file is shown
// without size or download and the picture as broken.
namespace attachment_address {
// The path unchanged when it starts with "http", else the base less one
// trailing "/" followed by the path.
QString absoluta(const QString& baseUrl, const QString& path);
std::optional<QString> resolve(const QString& baseUrl, const QString& path);
}  // namespace attachment_address

// What the announcement views need of the outside world for attachments:
// the base URL, the sizes (a HEAD through the back end's client, one answer
// per address for the process, none included), the pictures, the download
// and the opening of a saved file.
//
// Pictures are fetched by a client of their own that carries no session and
// decoded off the window's thread, one at a time, at the size they show: a
// thumbnail is the picture scaled to cover its square and cut to it; the
// whole picture is decoded only for the zoom, which holds it while open. A
// picture whose header declares more pixels than the decode's bound is
// refused unread and shows as broken. What is kept (the bytes as fetched,
// the thumbnails) stays in caches bounded by bytes, and goes when the person
// changes (`forgetPictures`).
class AttachmentServices final : public QObject {
    Q_OBJECT
public:
    enum class Status { unknown, loading, ready, failed };
    using Opener = std::function<bool(const QString& path, std::function<void()> lateFailure)>;

    struct PictureLimits {
        qint64 thumbnailBytes = 24LL * 1024 * 1024;  // the decoded thumbnails, every size
        qint64 fetchedBytes = 32LL * 1024 * 1024;    // the pictures as fetched
        qint64 decodedBytes = 64LL * 1024 * 1024;    // one decode, the zoom's included
    };

    AttachmentServices(ApiClient& api, AnnouncementRepository& repository, const Clock& clock,
                       QObject* parent = nullptr);
    AttachmentServices(ApiClient& api, AnnouncementRepository& repository, const Clock& clock,
                       PictureLimits limits, QObject* parent = nullptr);
    ~AttachmentServices() override;

    const Clock& clock() const { return m_clock; }
    std::optional<QString> addressOf(const QString& path) const;

    // Whether the size of `url` was looked up, and its value (none: no size).
    bool sizeKnown(const QString& url) const { return m_sizes.contains(url); }
    std::optional<qint64> size(const QString& url) const { return m_sizes.value(url); }
    // Starts the lookup unless one ran or runs.
    void requestSize(const QString& url);
    int sizeLookups() const { return m_sizeLookups; }

    // Loading until the picture is first fetched and decoded; failed when it
    // could not be had or read (or declares too many pixels).
    Status imageStatus(const QString& url) const;
    // Fetches the picture unless it was, and decodes its thumbnail of
    // `pixels` × `pixels` unless it is held; `imageFinished` tells the end.
    void requestThumbnail(const QString& url, int pixels);
    // The thumbnail when held, else null; one dropped from the cache is
    // decoded again (and fetched again if need be).
    QImage thumbnail(const QString& url, int pixels);
    // The whole picture for the zoom, handed by `pictureDecoded` (a null image
    // when it cannot be had) and kept nowhere here.
    void requestPicture(const QString& url);

    // Every picture kept and every answer on its way is dropped.
    void forgetPictures();
    // The bytes the pictures' caches hold: fetched bytes and thumbnails.
    qint64 cachedPictureBytes() const;
    int cachedThumbnails() const { return int(m_thumbnails.count()); }

    // The saved file's full path.
    QCoro::Task<QString> baixar(QString url, QString nome);
    // Opens a saved file in its program (the platform's opener unless replaced).
    bool open(const QString& path, std::function<void()> lateFailure) const;
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // Whether "Abrir" is offered for a saved file of this name.
    static bool opensInItsProgram(const QString& path);

Q_SIGNALS:
    void sizeFound(const QString& url);
    // A thumbnail of `url` was decoded, or the picture failed.
    void imageFinished(const QString& url);
    void pictureDecoded(const QString& url, const QImage& image);

private:
    // What one address's picture has on its way.
    struct Picture {
        Status status = Status::unknown;
        bool fetching = false;
        QSet<int> thumbnailsWanted;  // their sizes, decoded once the bytes come
        bool wholeWanted = false;
    };
    static constexpr int kWhole = 0;

    QCoro::Task<void> lookUpSize(QString url);
    void want(const QString& url, int pixels);
    QCoro::Task<void> fetchImage(QString url);
    void decode(const QString& url, const QByteArray& bytes, int pixels);
    QCoro::Task<void> runDecode(QString url, QByteArray bytes, int pixels);
    static QString thumbnailKey(const QString& url, int pixels);

    ApiClient& m_api;
    AnnouncementRepository& m_repository;
    const Clock& m_clock;
    PictureLimits m_limits;
    std::unique_ptr<HttpClient> m_images;
    QHash<QString, std::optional<qint64>> m_sizes;
    QHash<QString, bool> m_sizesAsked;
    int m_sizeLookups = 0;
    QHash<QString, Picture> m_pictures;
    QCache<QString, QByteArray> m_fetched;  // cost: bytes
    QCache<QString, QImage> m_thumbnails;   // cost: bytes of pixels
    QSet<QString> m_decoding;               // thumbnails under way, by key
    Opener m_opener;
    // One thread: a decode's memory is never taken twice at once.
    QThreadPool m_decoder;
    LateAnswerGuard m_pictureAnswers;  // dropped when the person changes
    LateAnswerGuard m_answers;
};
