/*
 * Checks the back end for a newer version, fetches its installer into a folder of its own and
 * starts it. download() accepts the file only after the URL check and the hash comparison, and
 * hands its path to runInstaller(), which leaves the process once the installer runs.
 * createFolder() records each folder it makes, so that removeStaleDownloads() can tell this run's
 * folders from older ones. Transfer errors of the disk, size and redirect kinds are turned into
 * UpdateError on the way out.
 */
#include "core/update/update_service.h"

#include "core/http/api_client.h"
#include "core/http/file_download.h"
#include "core/http/url_guard.h"
#include "platform/logging.h"
#include "platform/clock.h"
#include "platform/known_folders.h"
#include "platform/process_control.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>

namespace {

UpdateError::Kind updateKind(FileDownloadError::Kind kind) {
    switch (kind) {
    case FileDownloadError::Kind::Disk: return UpdateError::Kind::Disk;
    case FileDownloadError::Kind::TooLarge: return UpdateError::Kind::TooLarge;
    case FileDownloadError::Kind::RedirectRefused: return UpdateError::Kind::Untrusted;
    }
    return UpdateError::Kind::Disk;
}

FileDownloadSettings downloadSettings(const UpdateServiceSettings& s) {
    FileDownloadSettings d;
    d.connectTimeout = s.connectTimeout;
    d.receiveTimeout = s.receiveTimeout;
    d.deadline = s.downloadDeadline;
    d.maxBytes = s.maxInstallerBytes;
    d.extraCaCertificates = s.extraCaCertificates;
    // The same check download() applies to the starting URL, so a redirect cannot lead to a host
    // that would have been refused directly.
    d.redirectAllowed = [](const QUrl& next) { return UrlGuard::isTrustedBackend(next.toString()); };
    d.texts.disk = UpdateError::kDisk;
    d.texts.tooLarge = UpdateError::kTooLarge;
    d.texts.redirectRefused = UpdateError::kUntrusted;
    return d;
}

// The first three numbers of a version; "+build" dropped, non-numbers 0.
std::array<qint64, 3> versionNumbers(const QString& version) {
    // For example, "2.4.1+7" gives {2, 4, 1} and "3.x" gives {3, 0, 0}. A suffix spoils its whole
    // piece: "1.2.3-beta" gives {1, 2, 0}, which compares below 1.2.3.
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

}  // namespace

// The downloader is built from m_settings, not from the parameter already moved from; this relies
// on m_settings being declared before m_download.
UpdateService::UpdateService(ApiClient& api, KnownFolders& folders, ProcessControl& process, Clock& clock,
                             UpdateServiceSettings settings)
    : m_api(api), m_folders(folders), m_process(process), m_clock(clock), m_settings(std::move(settings)),
      m_download(std::make_unique<FileDownload>(downloadSettings(m_settings))) {}

// Defined here because the header only forward-declares FileDownload, and the unique_ptr needs the
// complete type to delete it.
UpdateService::~UpdateService() = default;

const QStringList& UpdateService::installerArguments() {
    static const QStringList arguments{QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                                       QStringLiteral("/NORESTART"), QStringLiteral("/NOCANCEL")};
    return arguments;
}

int UpdateService::compareVersions(const QString& a, const QString& b) {
    const auto x = versionNumbers(a);
    const auto y = versionNumbers(b);
    // The first differing number decides, compared as a number and not as text: 1.10.0 is above
    // 1.9.5 because 10 > 9.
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
    // The fallbacks mean "no update": 0.0.0 forces nobody, and a missing `latest` equals the
    // running version, so `available` stays false.
    const QString minVersion = lenient::textForm(body, "min_version", QStringLiteral("0.0.0"));
    UpdateStatus status;
    status.current = current;
    status.latest = lenient::textForm(body, "latest", current);
    status.downloadUrl = lenient::textForm(body, "download_url");
    status.notes = lenient::textForm(body, "notes");
    status.sha256 = lenient::textForm(body, "sha256");
    // An untrusted URL switches off both flags, even for a version below the minimum; the texts
    // are still filled in.
    const bool trusted = UrlGuard::isTrustedBackend(status.downloadUrl);
    status.forced = trusted && compareVersions(current, minVersion) < 0;
    status.available = trusted && compareVersions(current, status.latest) < 0;
    co_return status;
}

QString UpdateService::createFolder() {
    const QString temp = m_folders.temp();
    if (!QDir().mkpath(temp)) throw UpdateError(UpdateError::Kind::Disk, UpdateError::kDisk);
    // Microseconds of the clock; when two downloads fall on the same value the
    // next free one is taken, so each download has a folder of its own.
    qint64 micros = m_clock.now().toMSecsSinceEpoch() * 1000;
    // The start value is whole milliseconds times 1000, so two downloads in the same millisecond
    // get names ending in 000 and 001. Only a taken name leads to another try; a failed mkdir ends
    // the search with the disk error.
    for (int attempt = 0; attempt < 1000; ++attempt, ++micros) {
        const QString folder = QDir(temp).filePath(kFolderPrefix + QString::number(micros));
        if (QFileInfo::exists(folder)) continue;
        if (!QDir().mkdir(folder)) break;
        // Stored as an absolute path, the form removeStaleDownloads() looks up.
        m_ownFolders.insert(QFileInfo(folder).absoluteFilePath());
        return folder;
    }
    throw UpdateError(UpdateError::Kind::Disk, UpdateError::kDisk);
}

QCoro::Task<QString> UpdateService::download(QString url, QString sha256, Progress progress) {
    if (!UrlGuard::isTrustedBackend(url)) throw UpdateError(UpdateError::Kind::Untrusted, UpdateError::kUntrusted);

    const QString folder = createFolder();
    const QString path = QDir(folder).filePath(kInstallerName);
    QString digest;
    std::exception_ptr failure;
    const AnswerTicket alive = m_guard.ticket();
    try {
        digest = co_await fetch(url, path, std::move(progress));
    } catch (...) {
        // Kept instead of handled here, so that the check that the service still exists comes
        // first for success and failure alike.
        failure = std::current_exception();
    }
    // The service went while the download ran; its folder is swept at the next start.
    if (!alive) throw HttpClient::cancelledError();
    if (failure) {
        removeFolder(folder);
        std::rethrow_exception(failure);
    }

    // The expected hash is trimmed and lowercased before an exact comparison, so upper-case hex
    // from the back end still matches a lower-case digest.
    const QString expected = sha256.trimmed().toLower();
    if (expected.isEmpty() || expected != digest) {
        qCWarning(lcApp) << "update: installer hash does not match; discarded";
        removeFolder(folder);
        throw UpdateError(UpdateError::Kind::Corrupt, UpdateError::kCorrupt);
    }
    co_return path;
}

QCoro::Task<QString> UpdateService::fetch(QString url, QString path, Progress progress) {
    // The share of the announced size, never going back.
    auto reported = std::make_shared<double>(0);
    // Nothing is reported while the total is unknown. With a total of 200, 50 bytes report 0.25; a
    // following count of 40 would give 0.2 and is dropped.
    FileDownload::Progress onBytes = [progress = std::move(progress), reported](qint64 received, qint64 total) {
        if (!progress || total <= 0) return;
        const double value = std::clamp(double(received) / double(total), 0.0, 1.0);
        if (value < *reported) return;
        *reported = value;
        progress(value);
    };
    FileDownloadResult result;
    try {
        result = co_await m_download->fetch(QUrl(url), path, std::move(onBytes));
    } catch (const FileDownloadError& e) {
        // Only the downloader's own errors are translated; other exceptions pass through to
        // download() unchanged, which removes the folder and rethrows them.
        throw UpdateError(updateKind(e.kind()), e.message());
    }
    co_return result.sha256;
}

QCoro::Task<void> UpdateService::downloadAndInstall(QString url, QString sha256, Progress progress) {
    const QString path = co_await download(std::move(url), std::move(sha256), std::move(progress));
    co_await runInstaller(path);
}

QCoro::Task<void> UpdateService::runInstaller(QString path) {
#ifdef Q_OS_UNIX
    // Saved like any download, without the right to run.
    QFile installer(path);
    // A failure here is only logged; whether the installer can run is settled by the start below.
    if (!installer.setPermissions(installer.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser))
        qCWarning(lcApp) << "update: installer not made executable:" << installer.errorString();
#endif
    QString reason;
    if (!m_process.startDetached(path, installerArguments(), &reason)) {
        qCWarning(lcApp) << "update: installer did not start:" << reason;
        // Thrown before the hook and the exit, so the program keeps running when the installer did
        // not start.
        throw UpdateError(UpdateError::Kind::InstallerStart, UpdateError::kInstallerStart);
    }
    qCInfo(lcApp) << "update: installer started; leaving";
    // A hook that throws is ignored: the installer is already running, and the process must still
    // end.
    if (m_beforeExit) {
        try {
            co_await m_beforeExit();
        } catch (...) {
        }
    }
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
        // The wildcard above also lets through names such as "tessuro_update_old"; the pattern
        // keeps only those ending in digits. Links are skipped, so only real folders are emptied.
        if (!name.match(entry.fileName()).hasMatch() || entry.isSymLink()) continue;
        // Folders made by createFolder() in this run may hold a running download or an installer
        // waiting to be started.
        if (m_ownFolders.contains(entry.absoluteFilePath())) continue;
        // A folder that cannot be removed completely is not counted and does not stop the sweep;
        // it is tried again on the next call.
        if (QDir(entry.absoluteFilePath()).removeRecursively()) ++removed;
    }
    return removed;
}
