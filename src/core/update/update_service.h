#pragma once

#include "core/async/late_answer_guard.h"
#include "core/http/tls_trust.h"
#include "core/update/update_status.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class ApiClient;
class Clock;
class KnownFolders;
class ProcessControl;
class FileDownload;

struct UpdateServiceSettings {
    // The running version, the text the back end's versions are written against.
    QString currentVersion = QStringLiteral(TESSURO_VERSION);
    std::chrono::milliseconds connectTimeout{30000};
    // Longest pause between two pieces of the installer.
    std::chrono::milliseconds receiveTimeout{300000};
    // The whole download, however steadily it trickles in.
    std::chrono::milliseconds downloadDeadline{std::chrono::hours(1)};
    // A larger installer is refused before it fills the disk.
    qint64 maxInstallerBytes = 1024LL * 1024 * 1024;
    CaCertificates extraCaCertificates = CaCertificates::extraTrusted();
};

// The version check against the group's back end, the installer download and
// the installer start. Downloads go through a client of their own: no base
// URL, no session token, no hooks.
class UpdateService {
public:
    using Progress = std::function<void(double)>;

    UpdateService(ApiClient& api, KnownFolders& folders, ProcessControl& process, Clock& clock,
                  UpdateServiceSettings settings = {});
    ~UpdateService();
    UpdateService(const UpdateService&) = delete;
    UpdateService& operator=(const UpdateService&) = delete;

    // Never fails: any failure gives the empty status.
    QCoro::Task<UpdateStatus> check();

    // -1, 0 or 1 by the first three numbers of each version; "+build" ignored,
    // a piece that is not a number counts as 0.
    static int compareVersions(const QString& a, const QString& b);

    // Streams the installer into a new folder under the temporary folder and
    // returns its path once its SHA-256 matches `sha256` (an empty one never
    // does). `progress` gets received/total while the total is known. On any
    // failure the folder goes too. Throws UpdateError (untrusted URL or
    // redirect, hash, disk, size cap) or ApiError (transfer, time-out, HTTP
    // status).
    QCoro::Task<QString> download(QString url, QString sha256, Progress progress = {});
    QCoro::Task<void> downloadAndInstall(QString url, QString sha256, Progress progress = {});
    // Starts the installer detached with the silent switches and, after the
    // before-exit hook, ends the process; fails with UpdateError when the
    // start fails. Where files carry an execute permission, the installer is
    // given it first.
    QCoro::Task<void> runInstaller(QString path);
    // Awaited once the installer has started, before the process ends (the
    // root view's last machine report).
    void setBeforeExit(std::function<QCoro::Task<void>()> hook) { m_beforeExit = std::move(hook); }

    // Removes the download folders left by earlier runs (this run's own are
    // kept). For the start-up, before the first check.
    int removeStaleDownloads();

    const QString& currentVersion() const { return m_settings.currentVersion; }

    static inline const QString kFolderPrefix = QStringLiteral("tessuro_update_");
    static inline const QString kInstallerName = QStringLiteral("TessuroSetup-update.exe");
    static const QStringList& installerArguments();

private:
    QString createFolder();
    QCoro::Task<QString> fetch(QString url, QString path, Progress progress);

    ApiClient& m_api;
    KnownFolders& m_folders;
    ProcessControl& m_process;
    Clock& m_clock;
    UpdateServiceSettings m_settings;
    std::unique_ptr<FileDownload> m_download;
    std::function<QCoro::Task<void>()> m_beforeExit;
    QSet<QString> m_ownFolders;
    // Waits that outlive the service see it gone through this; last: goes first.
    LateAnswerGuard m_guard;
};
