#pragma once

#include "platform/app_error.h"
#include "core/http/http_client.h"
#include "core/http/tls_trust.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// The sentences of the failures that are not the transfer's own; callers word
// them for what they download.
struct FileDownloadTexts {
    QString disk = QStringLiteral("Não há espaço em disco ou a pasta de destino não pode ser gravada.");
    QString tooLarge = QStringLiteral("O arquivo é maior que o tamanho permitido — download abortado.");
    QString redirectRefused = QStringLiteral("O download foi redirecionado para um endereço não confiável — download abortado.");
};

struct FileDownloadSettings {
    std::chrono::milliseconds connectTimeout{30000};
    // Longest pause between two pieces of the answer.
    std::chrono::milliseconds receiveTimeout{300000};
    // The whole transfer, however steadily it trickles in.
    std::chrono::milliseconds deadline{std::chrono::hours(1)};
    // Refused by its announced length, or as soon as more than this arrives.
    qint64 maxBytes = 1024LL * 1024 * 1024;
    // What the network layer may hold before it is written out.
    qint64 readBufferSize = 256 * 1024;
    CaCertificates extraCaCertificates;
    HeaderList headers;
    // A redirect is followed only to an address this accepts; unset: none is.
    std::function<bool(const QUrl&)> redirectAllowed;
    FileDownloadTexts texts;
};

struct FileDownloadResult {
    QString path;
    qint64 size = 0;
    QString sha256;  // lower-case hexadecimal of the bytes written
    HeaderList headers;  // the answer's, as received
};

// A download that ended on this side: the disk, the size cap, a redirect.
class FileDownloadError : public AppError {
public:
    enum class Kind { Disk, TooLarge, RedirectRefused };

    FileDownloadError(Kind kind, QString message) : AppError(std::move(message)), m_kind(kind) {}
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// One GET streamed into a file as it arrives: memory stays at the read
// buffer, the event loop keeps running, the SHA-256 is taken on the way, and
// the file appears under its name only once the whole answer is in (written
// under a temporary name beside it, renamed at the end). A reply shorter than
// its Content-Length is a connection failure. Nothing is added to the request
// but `headers`: no base URL, no session, no cookies of another client.
// Throws ApiError (connection, time-out, cancelled, HTTP status) or
// FileDownloadError. A download whose RequestStop is stopped ends cancelled,
// leaves no file and never takes the target's name, even with every byte in.
class FileDownload {
public:
    // Bytes received so far and the announced total (-1 when unknown).
    using Progress = std::function<void(qint64 received, qint64 total)>;

    // Over `network` when given (it must outlive this), else a network of its own.
    explicit FileDownload(FileDownloadSettings settings = {}, QNetworkAccessManager* network = nullptr);
    ~FileDownload();
    FileDownload(const FileDownload&) = delete;
    FileDownload& operator=(const FileDownload&) = delete;

    // This object must outlive the transfers it runs.
    // The stop's default owns nothing: GCC 12 copies a coroutine's default
    // arguments bitwise.
    QCoro::Task<FileDownloadResult> fetch(QUrl url, QString path, Progress progress = {},
                                          std::optional<RequestStop> stop = std::nullopt);

    const FileDownloadSettings& settings() const { return m_settings; }

private:
    FileDownloadSettings m_settings;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QNetworkAccessManager* m_network;
};
