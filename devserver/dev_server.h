#pragma once

#include "core/json.h"
#include "seed_admin.h"
#include "seed_agents.h"
#include "seed_announcement_attachments.h"
#include "seed_announcements.h"
#include "seed_assistants.h"
#include "seed_atendimento.h"
#include "seed_chat.h"
#include "seed_dashboard.h"
#include "seed_directory.h"
#include "seed_identity.h"
#include "seed_machines.h"
#include "seed_update.h"
#include "seed_voice.h"
#include "seed_suggestions.h"
#include "seed_equipe.h"
#include "seed_folder_access.h"
#include "seed_offboarding.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;
class QThread;
class QWebSocket;

// The local stand-in of every outside service the program talks to. Runs on
// 127.0.0.1 in-process (tests) or as the tessuro-devserver executable.

struct DevRequest {
    QByteArray method;                    // "GET", "POST", ...
    QString path;                         // decoded path, for display and logs
    QStringList segments;                 // decoded path segments ("%2F" stays inside one)
    QHash<QString, QString> params;       // values of {name} segments of the matched route
    QUrlQuery query;
    QByteArray rawQuery;                  // the query exactly as received (QUrlQuery re-encodes "=")
    QList<QPair<QByteArray, QByteArray>> headers;  // as received
    QByteArray body;
    bool tls = false;

    QByteArray header(const QByteArray& name) const;  // case-insensitive; empty when absent
    std::optional<Json> json() const;                  // body parsed, nullopt when not JSON
};

struct DevResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    // A body the route sends itself, piece by piece: called with the socket
    // once the status line and headers are out. No Content-Length is added
    // (put one in `headers` when wanted) and `body` is not sent.
    std::function<void(QTcpSocket*)> stream;

    static DevResponse json(const Json& value, int status = 200);
    static DevResponse text(const QByteArray& body, int status = 200,
                            const QByteArray& type = "text/plain; charset=utf-8");
    // {"detail": text} with the given status, as the back end reports errors.
    static DevResponse detail(int status, const QString& text);
    static DevResponse empty(int status = 204);
};

// A scripted failure or answer for the next matching requests.
struct DevScript {
    int status = 0;                        // 0: let the route answer (only delay/drop apply)
    std::optional<QString> detail;         // answer {"detail": ...} with `status`
    std::optional<QByteArray> rawBody;     // answer this body (non-JSON when contentType says so)
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    std::chrono::milliseconds delay{0};    // hold the answer this long
    bool drop = false;                     // close the connection without answering
    int times = -1;                        // how many requests it applies to; -1: until cleared
    // Send the answer's body chunked and close the connection cleanly after
    // this many of its bytes, with no closing chunk: a body cut short. Last,
    // so that the scripts written field by field keep their meaning.
    qsizetype cutChunkedAfter = -1;

    // Answer `status` with exactly these bytes.
    static DevScript answer(int status, const QByteArray& body, const QByteArray& type = "application/json") {
        DevScript s;
        s.status = status;
        s.rawBody = body;
        s.contentType = type;
        return s;
    }
};

struct DevUser {
    QString email;
    QString name;
    QString department;
    QStringList permissions;
    bool isAdmin = false;
    bool vozDisponivel = false;
};

// In-memory seed data shared by every route family.
struct DevSeed {
    QList<DevUser> users;
    QString minVersion = QStringLiteral("0.0.0");
    QString latestVersion = QStringLiteral(TESSURO_VERSION);
    QString downloadUrl;
    QString notes;
    QString sha256;

    // Microsoft access tokens issued by the identity stand-in: token -> e-mail.
    // The back end's login and the Graph stand-in resolve users through it.
    QHash<QString, QString> msAccessTokens;

    // Back-end sessions opened by /api/auth/login: session token -> e-mail.
    QHash<QString, QString> sessions;
    // The e-mail of the session whose token the request carries as
    // "Authorization: Bearer ..."; empty when there is none or it is unknown.
    QString sessionEmail(const DevRequest& request) const;

    DevAdminSeed admin;
    DevAssistantsSeed assistants;
    DevDirectorySeed directory;
    DevIdentitySeed identity;
    DevUpdateSeed update;
    DevAgentsSeed agents;
    DevChatSeed chat;
    // Tool-run records posted to /api/agent/audit, in arrival order, each
    // with the e-mail of the session that sent it.
    QList<QPair<QString, Json>> agentAudit;
    DevVoiceSeed voice;
    DevMachinesSeed machines;
    DevAnnouncementsSeed announcements;
    DevAtendimentoSeed atendimento;
    DevSuggestionsSeed suggestions;
    DevDashboardSeed dashboard;
    DevAnnouncementAttachments announcementAttachments;
    DevEquipeSeed equipe;
    DevFolderAccessSeed folderAccess;
    DevOffboardingSeed offboarding;

    static DevSeed standard();
    const DevUser* findUser(const QString& email) const;  // case-insensitive
};

class DevServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<DevResponse(DevRequest&)>;

    explicit DevServer(DevSeed seed = DevSeed::standard(), QObject* parent = nullptr);
    ~DevServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one. Returns the bound port, 0 on failure.
    quint16 listen(quint16 port = 0);
    // The same routes over TLS with the test-only certificate in devserver/certs.
    quint16 listenTls(quint16 port = 0);
    QUrl baseUrl() const;     // http://127.0.0.1:<port>
    QUrl tlsBaseUrl() const;  // https://localhost:<tls port>
    // The CA that signed the test certificate; clients trust it through a setting.
    static QList<QSslCertificate> testCaCertificates();
    static QString testCaCertificatePath();

    // Registers a route. `pattern` is a path whose "{name}" segments match one
    // decoded segment each; "*" as the last segment matches the rest.
    void route(const QByteArray& method, const QString& pattern, Handler handler);

    // WebSockets listen on ports of their own (Qt HttpServer 6.4 has no
    // WebSocket route): ws://127.0.0.1:<port>, and wss://localhost:<port>
    // with the test certificate. Port 0 picks a free one; 0 back is a failure.
    quint16 listenSockets(quint16 port = 0);
    quint16 listenSocketsTls(quint16 port = 0);
    QUrl socketBaseUrl() const;     // empty until listening
    QUrl tlsSocketBaseUrl() const;
    // `handler` gets each WebSocket opened on exactly `path` with its
    // handshake (logged like any request). The socket is the handler's to
    // delete (the stand-in deletes what is left when it goes); one opened on
    // any other path is closed at once.
    using SocketHandler = std::function<void(QWebSocket* socket, DevRequest& handshake)>;
    void socketRoute(const QString& path, SocketHandler handler);

    // Scripted behaviour for method+path (exact decoded path; method "*" = any).
    void script(const QByteArray& method, const QString& path, DevScript script);
    void clearScripts();
    // Sends every answer a script's delay still holds, now: a test holds a
    // reply with a long delay and lets it go when it is ready.
    void answerDelayedNow();
    // The same for the answers to `path` alone (exact decoded path); the rest stay held.
    void answerDelayedNow(const QString& path);

    // Every request received, in order (handled, scripted or unknown).
    const QList<DevRequest>& requests() const;
    QList<DevRequest> requestsTo(const QString& path) const;
    void clearRequests();

    DevSeed& seed();

    // Moves the stand-in with its listeners and open connections to `thread`,
    // so a benchmark can serve from a thread of its own and not count the
    // serving as the client's work. Called from the thread it lives in; the
    // seed and the log are not to be touched from elsewhere meanwhile.
    void serveFrom(QThread* thread);

Q_SIGNALS:
    void requestReceived(const QString& method, const QString& path);
    // When the answer has been written (after any delay); status 0 means the
    // connection was dropped without an answer.
    void requestAnswered(const QString& method, const QString& path, int status);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
