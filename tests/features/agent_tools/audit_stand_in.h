#pragma once

#include "core/http/api_client.h"
#include "dev_server.h"
#include "support/fakes.h"

#include <QtTest>

#include <memory>

// The stand-in back end with a signed-in session and the client that talks
// to it, for tests whose tool runs post audit records.
struct AuditStandIn {
    static inline const QString kPath = QStringLiteral("/api/agent/audit");
    static inline const QString kUser = QStringLiteral("ana.souza@grupodornell.com.br");

    std::unique_ptr<DevServer> server;
    MemorySecureStore store;
    std::unique_ptr<ApiClient> api;
    int answered = 0;

    bool start() {
        server = std::make_unique<DevServer>();
        if (server->listen() == 0) return false;
        answered = 0;
        QObject::connect(server.get(), &DevServer::requestAnswered, server.get(),
                         [this](const QString&, const QString& path) { answered += path == kPath; });
        server->seed().sessions.insert(QStringLiteral("session-1"), kUser);
        ApiClientSettings settings;
        settings.timeouts.receive = std::chrono::seconds(3);
        api = std::make_unique<ApiClient>(server->baseUrl().toString(), store, settings);
        api->setSessionToken(QStringLiteral("session-1"));
        return true;
    }

    qsizetype posts() const { return server->requestsTo(kPath).size(); }

    // Records still on their way need the client they were sent through.
    void waitForPosts() {
        QVERIFY2(QTest::qWaitFor([this] { return answered == posts(); }, 5000), "an audit record is unanswered");
        QTest::qWait(20);
    }

    void stop() {
        api.reset();
        server.reset();
    }
};
