#include "core/http/file_download.h"

#include "core/http/reply_wait.h"
#include "core/json.h"
#include "platform/file_sync.h"
#include "platform/logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTemporaryFile>
#include <QTimer>


namespace {

const QString kConnectionFailed = QStringLiteral("Não foi possível conectar ao servidor. Verifique sua conexão.");
const QString kTimedOut = QStringLiteral("O servidor demorou demais para responder. Tente novamente.");

// Read from the reply at most this much at a time.
constexpr qint64 kPiece = 64 * 1024;
// Of an error answer only the start is kept, for its "detail".
constexpr qsizetype kErrorBodyCap = 16 * 1024;

enum class Ending { None, Cancelled, RedirectRefused, Disk, TooLarge, TimedOut };

bool isSuccess(int status) { return status >= 200 && status <= 299; }

bool declaresJson(const QByteArray& contentType) {
    const QByteArray type = contentType.split(';').value(0).trimmed().toLower();
    return type == "application/json" || type.endsWith("+json");
}

// Ends a frame's wait when its reply finishes; deleted with a reply that
// never finished, it ends the wait from the event loop, as abandoned.
class ReplyWatch final : public QObject {
public:
    ReplyWatch(QNetworkReply* reply, std::shared_ptr<ReplyWait> wait) : QObject(reply), m_wait(std::move(wait)) {
        m_wait->finished = reply->isFinished();
        connect(reply, &QNetworkReply::finished, this, [this] {
            m_wait->finished = true;
            if (const std::coroutine_handle<> waiter = std::exchange(m_wait->waiter, {})) waiter.resume();
        });
    }
    ~ReplyWatch() override {
        if (m_wait->finished) return;
        m_wait->abandoned = true;
        if (const std::coroutine_handle<> waiter = std::exchange(m_wait->waiter, {}))
            QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }

private:
    std::shared_ptr<ReplyWait> m_wait;
};

}  // namespace

FileDownload::FileDownload(FileDownloadSettings settings, QNetworkAccessManager* network)
    : m_settings(std::move(settings)),
      m_ownNetwork(network ? nullptr : std::make_unique<QNetworkAccessManager>()),
      m_network(network ? network : m_ownNetwork.get()) {}

FileDownload::~FileDownload() = default;

QCoro::Task<FileDownloadResult> FileDownload::fetch(QUrl url, QString path, Progress progress,
                                                    std::optional<RequestStop> stop) {
    const FileDownloadSettings settings = m_settings;
    if (stop && stop->isStopped()) throw HttpClient::cancelledError();

    // Beside the target, so the last step is a rename within one folder.
    const QFileInfo target(path);
    QTemporaryFile file(target.dir().filePath(target.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!file.open()) {
        qCWarning(lcHttp) << "download: cannot create the file:" << file.errorString();
        throw FileDownloadError(FileDownloadError::Kind::Disk, settings.texts.disk);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);

    QNetworkRequest request(url);
    request.setTransferTimeout(0);  // the timers below own time-outs
    // The bytes as sent, so their count can be held against Content-Length.
    request.setRawHeader("Accept-Encoding", "identity");
    for (const auto& [name, value] : settings.headers) request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    if (!settings.extraCaCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(settings.extraCaCertificates.list());
        request.setSslConfiguration(ssl);
    }

    QNetworkReply* reply = m_network->get(request);
    // Qt stops reading the socket while this much is unread: memory stays bounded.
    reply->setReadBufferSize(settings.readBufferSize);

    Ending ending = Ending::None;
    qint64 received = 0;
    qint64 reported = -1;
    // After a followed redirect Qt 6.4 can leave the redirect's own headers
    // (Content-Length: 0) on the reply, so its length proves nothing; a cut
    // connection still shows as the reply's error.
    bool redirected = false;
    QByteArray errorBody;

    const auto status = [reply] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    const auto announced = [reply]() -> qint64 {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        return length.isValid() ? length.toLongLong() : -1;
    };
    // The abort runs from the event loop, never inside one of the reply's own
    // signals, so the coroutine does not resume under a handler's feet.
    const auto end = [&ending, reply](Ending why) {
        if (ending != Ending::None) return;
        ending = why;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    // What the reply holds goes to disk and into the hash, piece by piece.
    const auto drain = [&] {
        while (ending == Ending::None && reply->bytesAvailable() > 0) {
            const QByteArray piece = reply->read(kPiece);
            if (piece.isEmpty()) break;
            if (!isSuccess(status())) {
                if (errorBody.size() < kErrorBodyCap) errorBody += piece.left(kErrorBodyCap - errorBody.size());
                continue;
            }
            if (received + piece.size() > settings.maxBytes) {
                end(Ending::TooLarge);
                return;
            }
            hash.addData(piece);
            if (file.write(piece) != piece.size()) {
                qCWarning(lcHttp) << "download: write failed:" << file.errorString();
                end(Ending::Disk);
                return;
            }
            received += piece.size();
        }
        if (ending == Ending::None && progress && received != reported && isSuccess(status())) {
            reported = received;
            progress(received, redirected ? qint64(-1) : announced());
        }
    };

    QTimer stall;
    stall.setSingleShot(true);
    QObject::connect(&stall, &QTimer::timeout, reply, [&end] { end(Ending::TimedOut); });
    stall.start(settings.connectTimeout);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&end] { end(Ending::TimedOut); });
    deadline.start(settings.deadline);

    QObject::connect(reply, &QNetworkReply::redirected, reply, [&, reply](const QUrl& next) {
        if (settings.redirectAllowed && settings.redirectAllowed(next)) {
            redirected = true;
            Q_EMIT reply->redirectAllowed();
            return;
        }
        end(Ending::RedirectRefused);
    });
    // Once the request is out, the receive time-out, restarted by every piece.
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [&] { stall.start(settings.receiveTimeout); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        stall.start(settings.receiveTimeout);
        if (isSuccess(status()) && announced() > settings.maxBytes) end(Ending::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        stall.start(settings.receiveTimeout);
        drain();
    });
    QMetaObject::Connection stopping;
    if (stop) stopping = stop->whenStopped(reply, [&end] { end(Ending::Cancelled); });

    // A manager destroyed meanwhile deletes the reply without finishing it:
    // the wait then ends from the event loop, as cancelled, touching nothing
    // of the reply.
    const auto wait = std::make_shared<ReplyWait>();
    new ReplyWatch(reply, wait);
    AwaitReply replied{wait};  // a local: GCC 12 destroys a temporary awaiter twice
    co_await replied;
    // The handler points into this frame, which may end before the reply is freed.
    QObject::disconnect(stopping);
    if (wait->abandoned) throw HttpClient::cancelledError();
    stall.stop();
    deadline.stop();
    drain();  // what is still buffered
    const int code = status();
    const qint64 length = redirected ? -1 : announced();
    const QNetworkReply::NetworkError error = reply->error();
    const QByteArray contentType = reply->rawHeader("Content-Type");
    HeaderList headers = reply->rawHeaderPairs();
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    reply->deleteLater();

    // Host and path only: a query may carry a signature.
    qCDebug(lcHttp).noquote() << "GET" << url.host() + url.path() << "->"
                              << (code ? QString::number(code) : QStringLiteral("no answer")) << received << "bytes"
                              << (error == QNetworkReply::NoError ? QString() : QString::number(int(error)))
                              << (length >= 0 && received != length ? QStringLiteral("of %1").arg(length) : QString());

    switch (ending) {
    case Ending::None: break;
    case Ending::Cancelled: throw HttpClient::cancelledError();
    case Ending::RedirectRefused:
        throw FileDownloadError(FileDownloadError::Kind::RedirectRefused, settings.texts.redirectRefused);
    case Ending::Disk: throw FileDownloadError(FileDownloadError::Kind::Disk, settings.texts.disk);
    case Ending::TooLarge: throw FileDownloadError(FileDownloadError::Kind::TooLarge, settings.texts.tooLarge);
    case Ending::TimedOut: throw ApiError(ApiError::Kind::Timeout, kTimedOut);
    }
    if (code != 0 && !isSuccess(code)) {
        ApiResponse answer;
        answer.status = code;
        answer.body = errorBody;
        answer.headers.append({QByteArray("Content-Type"), contentType});
        if (declaresJson(contentType)) {
            if (auto parsed = json::parse(errorBody)) {
                answer.isJson = true;
                answer.data = std::move(*parsed);
            }
        }
        throw HttpClient::statusError(std::move(answer));
    }
    if (code == 0 && error == QNetworkReply::OperationCanceledError) throw HttpClient::cancelledError();
    // No answer at all; then an answer cut short, whether Qt noticed or only the count shows it.
    if (code == 0) throw ApiError(ApiError::Kind::Connection, kConnectionFailed);
    if (error != QNetworkReply::NoError || (length >= 0 && received != length)) throw HttpClient::cutShortError();

    if (!file.flush() || file.error() != QFileDevice::NoError) {
        qCWarning(lcHttp) << "download: write failed:" << file.errorString();
        throw FileDownloadError(FileDownloadError::Kind::Disk, settings.texts.disk);
    }
    const QString temporary = file.fileName();
    file.close();
    if (!replaceFile(temporary, path)) throw FileDownloadError(FileDownloadError::Kind::Disk, settings.texts.disk);
    file.setAutoRemove(false);  // it has its final name now

    FileDownloadResult result;
    result.path = path;
    result.size = received;
    result.sha256 = QString::fromLatin1(hash.result().toHex());
    result.headers = std::move(headers);
    co_return result;
}
