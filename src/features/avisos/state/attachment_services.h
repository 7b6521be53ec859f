#pragma once

#include "core/async/late_answer_guard.h"
#include "core/http/http_client.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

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
// per address for the process, none included), the pictures (fetched by a
// client of their own that carries no session, decoded with a size limit,
// kept for the process), the download and the opening of a saved file.
class AttachmentServices final : public QObject {
    Q_OBJECT
public:
    enum class Status { unknown, loading, ready, failed };
    using Opener = std::function<bool(const QString& path, std::function<void()> lateFailure)>;

    AttachmentServices(ApiClient& api, AnnouncementRepository& repository, const Clock& clock,
                       QObject* parent = nullptr);
    ~AttachmentServices() override;

    const Clock& clock() const { return m_clock; }
    std::optional<QString> addressOf(const QString& path) const;

    // Whether the size of `url` was looked up, and its value (none: no size).
    bool sizeKnown(const QString& url) const { return m_sizes.contains(url); }
    std::optional<qint64> size(const QString& url) const { return m_sizes.value(url); }
    // Starts the lookup unless one ran or runs.
    void requestSize(const QString& url);
    int sizeLookups() const { return m_sizeLookups; }

    Status imageStatus(const QString& url) const;
    QImage image(const QString& url) const;
    void requestImage(const QString& url);

    // The saved file's full path.
    QCoro::Task<QString> baixar(QString url, QString nome);
    // Opens a saved file in its program (the platform's opener unless replaced).
    bool open(const QString& path, std::function<void()> lateFailure) const;
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // Whether "Abrir" is offered for a saved file of this name.
    static bool opensInItsProgram(const QString& path);

Q_SIGNALS:
    void sizeFound(const QString& url);
    void imageFinished(const QString& url);

private:
    QCoro::Task<void> lookUpSize(QString url);
    QCoro::Task<void> fetchImage(QString url);

    ApiClient& m_api;
    AnnouncementRepository& m_repository;
    const Clock& m_clock;
    std::unique_ptr<HttpClient> m_images;
    QHash<QString, std::optional<qint64>> m_sizes;
    QHash<QString, bool> m_sizesAsked;
    int m_sizeLookups = 0;
    struct Picture {
        Status status = Status::unknown;
        QImage image;
    };
    QHash<QString, Picture> m_pictures;
    Opener m_opener;
    LateAnswerGuard m_answers;
};
