/*
 * Starts a DevServer on two listeners, points an ApiClient at the plain one and builds an
 * UpdateService over it with fake folders, process control and clock. publish seeds the version
 * answer, while installerUrl and hash give the TLS address and the checksum that belong to the
 * seeded installer. After a run, installerRequests tells how often the server was asked for it,
 * and updateFolders which update folders lie in the temp directory.
 */
#pragma once

// The update road against the stand-in: a back end over http for the version
// check, its TLS listener for the installer, and fake platform parts.

#include "core/http/api_client.h"
#include "core/http/url_guard.h"
#include "core/update/update_service.h"
#include "dev_server.h"
#include "support/fakes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace updatetest {

using namespace std::chrono_literals;

inline const QString kCurrent = QStringLiteral("1.4.0");

struct StandIn {
    QTemporaryDir root;
    DevServer server;
    MemorySecureStore store;
    // Takes its path from root, so root must stay declared above it: members are initialised in
    // declaration order, whatever a constructor lists.
    FakeKnownFolders folders{root.path()};
    FakeProcessControl process;
    FakeClock clock;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<UpdateService> service;

    explicit StandIn(UpdateServiceSettings settings = defaults()) {
        UrlGuard::setCorporateDomain(QStringLiteral("localhost"));
        QVERIFY(server.listen() != 0);
        QVERIFY(server.listenTls() != 0);
        api = std::make_unique<ApiClient>(server.baseUrl().toString(), store);
        service = std::make_unique<UpdateService>(*api, folders, process, clock, std::move(settings));
    }

    static UpdateServiceSettings defaults() {
        UpdateServiceSettings s;
        s.currentVersion = kCurrent;
        s.connectTimeout = 3s;
        s.receiveTimeout = 5s;
        s.extraCaCertificates = DevServer::testCaCertificates();
        return s;
    }

    QString installerUrl() const {
        return server.tlsBaseUrl().toString() + QLatin1String(DevUpdateSeed::kInstallerPath);
    }
    QString hash() { return server.seed().update.sha256(); }
    // The version answer offers `latest` (forced below `minVersion`) with the stand-in's installer.
    void publish(const QString& latest, const QString& minVersion = QStringLiteral("0.0.0"),
                 const QString& notes = {}) {
        publishStandInInstaller(server);
        server.seed().latestVersion = latest;
        server.seed().minVersion = minVersion;
        server.seed().notes = notes;
    }
    int installerRequests() const {
        return int(server.requestsTo(QString::fromLatin1(DevUpdateSeed::kInstallerPath)).size());
    }
    // Matches only directories that start with the service's prefix, sorted by name so that a test
    // can compare the list directly.
    QStringList updateFolders() const {
        return QDir(folders.temp()).entryList({UpdateService::kFolderPrefix + QLatin1Char('*')},
                                             QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
};

}  // namespace updatetest
