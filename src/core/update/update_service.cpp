#include "core/update/update_service.h"

#include "core/http/api_client.h"
#include "core/http/url_guard.h"
#include "core/logging.h"
#include "platform/clock.h"
#include "platform/known_folders.h"
#include "platform/process_control.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTimer>

#include <algorithm>
#include <array>
#include <exception>

namespace {

const QString kConnectionFailed = QStringLiteral("Não foi possível conectar ao servidor. Verifique sua conexão.");
const QString kTimedOut = QStringLiteral("O servidor demorou demais para responder. Tente novamente.");
const QString kDiskFailed = QStringLiteral("Não foi possível gravar a atualização no disco.");

// The first three numbers of a version; "+build" dropped, non-numbers 0.
std::array<qint64, 3> versionNumbers(const QString& version) {
    const QString core = version.section(QLatin1Char('+'), 0, 0);
    const QStringList pieces = core.split(QLatin1Char('.'));
    std::array<qint64, 3> out{0, 0, 0};
    for (int i = 0; i < 3 && i < pieces.size(); ++i) {
        bool ok = false;
        const qint64 n = pieces[i].trimmed().toLongLong(&ok, 10);
        out[i] = ok ? n : 0;
    }
    return out;
}

void removeFolder(const QString& folder) {
    if (!QDir(folder).removeRecursively())
        qCWarning(lcApp) << "update: could not remove" << folder;
}

bool isSuccess(int status) { return status >= 200 && status <= 299; }

}  // namespace

UpdateService::UpdateService(ApiClient& api, KnownFolders& folders, ProcessControl& process, Clock& clock,
                             UpdateServiceSettings settings)
    : m_api(api), m_folders(folders), m_process(process), m_clock(clock), m_settings(std::move(settings)),
      m_network(std::make_unique<QNetworkAccessManager>()) {}

UpdateService::~UpdateService() = default;

const QStringList& UpdateService::installerArguments() {
    static const QStringList arguments{QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                                       QStringLiteral("/NORESTART"), QStringLiteral("/NOCANCEL")};
    return arguments;
}

int UpdateService::compareVersions(const QString& a, const QString& b) {
    const auto x = versionNumbers(a);
    const auto y = versionNumbers(b);
    for (int i = 0; i < 3; ++i) {
        if (x[i] != y[i]) return x[i] > y[i] ? 1 : -1;
    }
    return 0;
}

QCoro::Task<UpdateStatus> UpdateService::check() {
    const QString current = m_settings.currentVersion;
    ApiResponse response;
    bool failed = false;
    try {
        response = co_await m_api.get(QStringLiteral("/api/version"));
    } catch (const std::exception& e) {
        qCInfo(lcApp) << "update: version check failed:" << e.what();
        failed = true;
    }
    if (failed || !response.data.is_object()) co_return UpdateStatus{};

    const Json& body = response.data;
    const QString minVersion = lenient::textForm(body, "min_version", QStringLiteral("0.0.0"));
    UpdateStatus status;
    status.current = current;
    status.latest = lenient::textForm(body, "latest", current);
    status.downloadUrl = lenient::textForm(body, "download_url");
    status.notes = lenient::textForm(body, "notes");
    status.sha256 = lenient::textForm(body, "sha256");
    const bool trusted = UrlGuard::isTrustedBackend(status.downloadUrl);
    status.forced = trusted && compareVersions(current, minVersion) < 0;
    status.available = trusted && compareVersions(current, status.latest) < 0;
    co_return status;
}

QString UpdateService::createFolder() {
    const QString temp = m_folders.temp();
    if (!QDir().mkpath(temp)) throw AppError(kDiskFailed);
    // Microseconds of the clock; when two downloads fall on the same value the
    // next free one is taken, so each download has a folder of its own.
    qint64 micros = m_clock.now().toMSecsSinceEpoch() * 1000;
    for (int attempt = 0; attempt < 1000; ++attempt, ++micros) {
        const QString folder = QDir(temp).filePath(kFolderPrefix + QString::number(micros));
        if (QFileInfo::exists(folder)) continue;
        if (!QDir().mkdir(folder)) break;
        m_ownFolders.insert(QFileInfo(folder).absoluteFilePath());
        return folder;
    }
    throw AppError(kDiskFailed);
}

QCoro::Task<QString> UpdateService::download(QString url, QString sha256, Progress progress) {
    if (!UrlGuard::isTrustedBackend(url)) throw UpdateError(UpdateError::Kind::Untrusted, UpdateError::kUntrusted);

    const QString folder = createFolder();
    const QString path = QDir(folder).filePath(kInstallerName);
    QString digest;
    std::exception_ptr failure;
    try {
        digest = co_await fetch(url, path, std::move(progress));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        removeFolder(folder);
        std::rethrow_exception(failure);
    }

    const QString expected = sha256.trimmed().toLower();
    if (expected.isEmpty() || expected != digest) {
        qCWarning(lcApp) << "update: installer hash does not match; discarded";
        removeFolder(folder);
        throw UpdateError(UpdateError::Kind::Corrupt, UpdateError::kCorrupt);
    }
    co_return path;
}

QCoro::Task<QString> UpdateService::fetch(QString url, QString path, Progress progress) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw AppError(kDiskFailed);
    QCryptographicHash hash(QCryptographicHash::Sha256);

    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(0);  // the stall timer below owns time-outs
    // A redirect is followed only to another trusted address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    if (!m_settings.extraCaCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(m_settings.extraCaCertificates);
        request.setSslConfiguration(ssl);
    }

    QNetworkReply* reply = m_network->get(request);
    bool timedOut = false;
    bool untrustedRedirect = false;
    bool diskFailed = false;
    double reported = 0;
    qint64 received = 0;

    const auto status = [reply] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    // Each piece goes to disk and into the hash as it arrives. Progress is
    // counted here rather than from downloadProgress, which Qt throttles.
    const auto drain = [&] {
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || !isSuccess(status())) return;
        hash.addData(chunk);
        if (file.write(chunk) != chunk.size()) {
            diskFailed = true;
            reply->abort();
            return;
        }
        received += chunk.size();
        const qint64 total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (total <= 0 || !progress) return;
        const double value = std::clamp(double(received) / double(total), 0.0, 1.0);
        if (value < reported) return;
        reported = value;
        progress(value);
    };

    QTimer stall;
    stall.setSingleShot(true);
    QObject::connect(&stall, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    stall.start(m_settings.connectTimeout);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& target) {
        if (UrlGuard::isTrustedBackend(target.toString())) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        untrustedRedirect = true;
        reply->abort();
    });
    // Connected once the request is out; from then on the receive time-out,
    // restarted by every piece.
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [&] { stall.start(m_settings.receiveTimeout); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] { stall.start(m_settings.receiveTimeout); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        stall.start(m_settings.receiveTimeout);
        drain();
    });

    co_await reply;
    stall.stop();
    if (!diskFailed && !timedOut && !untrustedRedirect) drain();
    const int code = status();
    const QNetworkReply::NetworkError error = reply->error();
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    reply->deleteLater();
    file.close();
    if (file.error() != QFileDevice::NoError) diskFailed = true;

    qCDebug(lcHttp).noquote() << "GET" << QUrl(url).host() + QUrl(url).path() << "->"
                              << (code ? QString::number(code) : QStringLiteral("no answer"));

    if (untrustedRedirect) throw UpdateError(UpdateError::Kind::Untrusted, UpdateError::kUntrusted);
    if (diskFailed) throw AppError(kDiskFailed);
    if (timedOut) throw ApiError(ApiError::Kind::Timeout, kTimedOut);
    if (code != 0 && !isSuccess(code)) {
        ApiResponse answer;
        answer.status = code;
        throw HttpClient::statusError(std::move(answer));
    }
    // Covers a connection cut before the announced length arrived.
    if (code == 0 || error != QNetworkReply::NoError) throw ApiError(ApiError::Kind::Connection, kConnectionFailed);
    co_return QString::fromLatin1(hash.result().toHex());
}

QCoro::Task<void> UpdateService::downloadAndInstall(QString url, QString sha256, Progress progress) {
    const QString path = co_await download(std::move(url), std::move(sha256), std::move(progress));
    runInstaller(path);
}

void UpdateService::runInstaller(const QString& path) {
    QString reason;
    if (!m_process.startDetached(path, installerArguments(), &reason)) {
        qCWarning(lcApp) << "update: installer did not start:" << reason;
        throw UpdateError(UpdateError::Kind::InstallerStart, UpdateError::kInstallerStart);
    }
    qCInfo(lcApp) << "update: installer started; leaving";
    m_process.exit(0);
}

int UpdateService::removeStaleDownloads() {
    const QDir temp(m_folders.temp());
    if (!temp.exists()) return 0;
    static const QRegularExpression name(QStringLiteral("^tessuro_update_\\d+$"));
    int removed = 0;
    const QFileInfoList entries =
        temp.entryInfoList({kFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (!name.match(entry.fileName()).hasMatch() || entry.isSymLink()) continue;
        if (m_ownFolders.contains(entry.absoluteFilePath())) continue;
        if (QDir(entry.absoluteFilePath()).removeRecursively()) ++removed;
    }
    return removed;
}
