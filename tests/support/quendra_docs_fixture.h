#pragma once

#include "core/http/url_guard.h"
#include "dev_server.h"
#include "features/quendra/state/docs_controller.h"
#include "features/quendra/data/docs_repository.h"
#include "features/quendra/data/repository.h"
#include "support/async_test.h"
#include "support/fakes.h"

#include <QTemporaryDir>

#include <chrono>
#include <memory>

// The document generator's road for tests: the stand-in on loopback TLS with
// two known Microsoft accounts, the document assistant's client over it with
// short time-outs, its session opened for Ana, and a real temporary
// Downloads folder.
class QuendraDocsFixture {
public:
    static inline const QString kAna = QStringLiteral("ana.souza@grupodornell.com.br");
    static inline const QString kBruno = QStringLiteral("bruno.lima@grupodornell.com.br");

    QuendraDocsFixture() {
        UrlGuard::setCorporateDomain(QStringLiteral("localhost"));
        server = std::make_unique<DevServer>();
        m_ready = server->listenTls() != 0 && downloads.isValid();
        server->seed().msAccessTokens.insert(QStringLiteral("ms-ana"), kAna);
        server->seed().msAccessTokens.insert(QStringLiteral("ms-bruno"), kBruno);
        server->seed().assistants.documentos.jobStepTime = std::chrono::milliseconds(60);

        QuendraRepository::Settings s;
        s.baseUrl = server->tlsBaseUrl().toString() + QStringLiteral("/quendra");
        s.timeouts.connect = std::chrono::seconds(3);
        s.timeouts.receive = std::chrono::seconds(5);
        s.timeouts.send = std::chrono::seconds(5);
        s.extraCaCertificates = DevServer::testCaCertificates();
        quendra = std::make_unique<QuendraRepository>(store, s);
        folders.downloadsDir = downloads.path();
        folders.tempDir = downloads.path();
        docs = std::make_unique<QuendraDocsRepository>(*quendra, DownloadsTarget{folders, clock, origin});
        if (m_ready) signInAs(QStringLiteral("ms-ana"));
    }

    bool ready() const { return m_ready; }

    // Ends the document assistant's session and opens one for another account.
    void signInAs(const QString& msAccessToken) {
        runTask(quendra->esquecerSessao());
        runTask(quendra->abrirSessao(MsTokens{msAccessToken, QStringLiteral("id-token"), std::nullopt}));
    }

    QString path(const QString& route) const { return QStringLiteral("/quendra") + route; }

    // Status `status` with `body` for the next requests to `route` (until cleared).
    void answer(const QByteArray& method, const QString& route, int status, const QByteArray& body,
                int times = -1, std::chrono::milliseconds delay = {}) {
        DevScript s;
        s.status = status;
        s.rawBody = body;
        s.times = times;
        s.delay = delay;
        server->script(method, path(route), s);
    }
    void hold(const QByteArray& method, const QString& route, std::chrono::milliseconds delay) {
        DevScript s;
        s.delay = delay;
        s.times = 1;
        server->script(method, path(route), s);
    }

    int requestsTo(const QString& route) const { return int(server->requestsTo(path(route)).size()); }

    MemorySecureStore store;
    std::unique_ptr<DevServer> server;
    std::unique_ptr<QuendraRepository> quendra;
    std::unique_ptr<QuendraDocsRepository> docs;
    QTemporaryDir downloads;
    FakeKnownFolders folders;
    FakeClock clock;
    FakeOriginMark origin;

private:
    bool m_ready = false;
};

// A job of the controller's user, started through the form's road: the
// catalogue, a proposal for the procedure and the start, read once.
inline void startProcedureJob(QuendraDocsController& c) {
    runTask(c.iniciar());
    runTask(c.preparar(QStringLiteral("pop"), QStringLiteral("Creme X")));
    TypedValues valores;
    valores.insert(QStringLiteral("produto"), "Creme X");
    valores.insert(QStringLiteral("objetivo"), "Padronizar");
    runTask(c.solicitar({QStringLiteral("objetivo")}, valores));
}
