/*
 * Serves HTTP, HTTPS and WebSocket requests on local ports from one shared set of routes, scripts,
 * seed data and request log. An HTTP request is decoded, matched to a route, logged and announced;
 * then a script may drop, replace, delay or cut its answer before it is written. A WebSocket is
 * logged the same way but goes straight to the handler of its exact path, without scripts. Delayed
 * work sits in timers under one object, so it can be released early or discarded on destruction.
 * Handlers run inside the listener's callback and share their state without locks, so everything
 * belongs on one thread.
 */
#include "dev_server.h"

#include "routes.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QPointer>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <exception>

// ---------------------------------------------------------------------------
// DevRequest / DevResponse

QByteArray DevRequest::header(const QByteArray& name) const {
    // When a header is repeated, the first one received wins.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

// Before "::" the name json is looked up as a namespace or type, so this reaches the parser and
// not this method itself.
std::optional<Json> DevRequest::json() const { return json::parse(body); }

DevResponse DevResponse::json(const Json& value, int status) {
    DevResponse r;
    r.status = status;
    r.body = json::dump(value);
    return r;
}

DevResponse DevResponse::text(const QByteArray& body, int status, const QByteArray& type) {
    DevResponse r;
    r.status = status;
    r.body = body;
    r.contentType = type;
    return r;
}

DevResponse DevResponse::detail(int status, const QString& text) {
    Json body = Json::object();
    body["detail"] = json::fromQString(text);
    // Without "::" the name is the static member above, which serialises the body and sets the
    // status.
    return json(body, status);
}

DevResponse DevResponse::empty(int status) {
    DevResponse r;
    r.status = status;
    // An empty type makes writeResponse leave out the Content-Type header; Content-Length: 0 is
    // still sent.
    r.contentType.clear();
    return r;
}

// ---------------------------------------------------------------------------
// DevSeed

DevSeed DevSeed::standard() {
    DevSeed seed;
    const QString domain = QStringLiteral("@grupodornell.com.br");
    auto user = [&](const char* local, const char* name, const char* department,
                    QStringList permissions, bool isAdmin, bool voz) {
        DevUser u;
        u.email = QString::fromUtf8(local) + domain;
        u.name = QString::fromUtf8(name);
        u.department = QString::fromUtf8(department);
        u.permissions = std::move(permissions);
        u.isAdmin = isAdmin;
        u.vozDisponivel = voz;
        seed.users << u;
    };
    user("carolina.menezes", "Carolina Menezes", "Tecnologia da Informação", {}, true, true);
    user("rafael.tavares", "Rafael Tavares", "Pesquisa & Desenvolvimento",
         {QStringLiteral("avisos"), QStringLiteral("approvals"), QStringLiteral("equipe")}, false,
         false);
    user("juliana.ribeiro", "Juliana Ribeiro", "Recursos Humanos",
         {QStringLiteral("gente-gestao"), QStringLiteral("desligamento")}, false, false);
    user("thiago.albuquerque", "Thiago Albuquerque", "Tecnologia da Informação",
         {QStringLiteral("machines"), QStringLiteral("analista"), QStringLiteral("equipe-infra")},
         false, false);
    user("beatriz.fonseca", "Beatriz Fonseca", "Financeiro", {}, false, false);
    seed.chat = DevChatSeed::standard();
    seed.machines = DevMachinesSeed::standard();
    seed.announcements = DevAnnouncementsSeed::standard();
    seed.atendimento = DevAtendimentoSeed::standard();
    seed.suggestions = DevSuggestionsSeed::standard();
    seed.dashboard = DevDashboardSeed::standard();
    seed.announcementAttachments = DevAnnouncementAttachments::standard();
    // Changes the announcements assigned above, so it must follow that assignment or its work
    // would be overwritten.
    DevAnnouncementAttachments::attachTo(seed.announcements, QStringLiteral("av-101"));
    seed.equipe = DevEquipeSeed::standard();
    seed.folderAccess = DevFolderAccessSeed::standard();
    // Adds to the tickets already in place; assigning seed.atendimento after this would lose them.
    DevEquipeSeed::addTickets(seed.atendimento);
    seed.offboarding = DevOffboardingSeed::standard();
    return seed;
}

// The result points into users and is good only until that list changes. Blanks around the given
// address are ignored; null means no match.
const DevUser* DevSeed::findUser(const QString& email) const {
    for (const DevUser& u : users) {
        if (u.email.compare(email.trimmed(), Qt::CaseInsensitive) == 0) return &u;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// DevServer

namespace {

using Responder = QHttpServerResponder;

// The names are in upper case because route() and script() store methods that way and the
// comparison is exact. A method that falls to the default can match only a "*" entry.
QByteArray methodName(QHttpServerRequest::Method m) {
    using M = QHttpServerRequest::Method;
    switch (m) {
    case M::Get: return "GET";
    case M::Put: return "PUT";
    case M::Delete: return "DELETE";
    case M::Post: return "POST";
    case M::Head: return "HEAD";
    case M::Options: return "OPTIONS";
    case M::Patch: return "PATCH";
    case M::Connect: return "CONNECT";
    case M::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

// Splits on "/" before decoding, so an encoded "/" stays inside its segment.
QStringList decodedSegments(const QByteArray& encodedPath) {
    // One leading slash is dropped, but a trailing one counts: "/a/" gives "a" and an empty
    // segment, so it does not match the pattern "/a".
    QByteArray path = encodedPath;
    if (path.startsWith('/')) path.remove(0, 1);
    QStringList out;
    // split() would turn an empty path into one empty segment; the root must give none, as
    // patternSegments does for "/".
    if (path.isEmpty()) return out;
    for (const QByteArray& part : path.split('/')) out << QUrl::fromPercentEncoding(part);
    return out;
}

// Cuts a pattern the way decodedSegments cuts a path, so the two lists can be compared index by
// index. Patterns are not percent-decoded.
QStringList patternSegments(const QString& pattern) {
    QString p = pattern;
    if (p.startsWith(QLatin1Char('/'))) p.remove(0, 1);
    return p.isEmpty() ? QStringList{} : p.split(QLatin1Char('/'));
}

bool matches(const QStringList& pattern, const QStringList& segments,
             QHash<QString, QString>& params) {
    // Collected apart and handed over only on success, so a candidate that fails halfway leaves no
    // values in the request.
    QHash<QString, QString> found;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString& p = pattern[i];
        if (p == QLatin1String("*") && i == pattern.size() - 1) {
            found.insert(QStringLiteral("*"), segments.mid(i).join(QLatin1Char('/')));
            params = found;
            return true;
        }
        if (i >= segments.size()) return false;
        // The size test leaves "{}" as literal text, since it has no name to store under.
        if (p.size() > 2 && p.startsWith(QLatin1Char('{')) && p.endsWith(QLatin1Char('}'))) {
            found.insert(p.mid(1, p.size() - 2), segments[i]);
        } else if (p != segments[i]) {
            return false;
        }
    }
    // The loop covers only the pattern's length; this turns away longer paths, such as "/a/b/c"
    // for "/a/{id}".
    if (pattern.size() != segments.size()) return false;
    params = found;
    return true;
}

// Writes in wire order: status line, headers, then body. A response with a stream takes over the
// socket after the headers, and ending the body or the connection is then up to it.
void writeResponse(Responder& responder, const DevResponse& response) {
    // valueToKey gives null for a status outside Qt's enum, which sends it to the hand-written
    // status line.
    const auto known = QMetaEnum::fromType<Responder::StatusCode>().valueToKey(response.status);
    if (known) {
        responder.writeStatusLine(Responder::StatusCode(response.status));
    } else {
        // The responder only knows the registered reason phrases.
        responder.socket()->write("HTTP/1.1 " + QByteArray::number(response.status) +
                                  " Status\r\n");
    }
    if (!response.contentType.isEmpty()) responder.writeHeader("Content-Type", response.contentType);
    for (const auto& [key, value] : response.headers) responder.writeHeader(key, value);
    if (response.stream) {
        // The blank line that ends the headers; writeBody adds it by itself, but the stream writes
        // to the raw socket.
        responder.socket()->write("\r\n");
        response.stream(responder.socket());
        return;
    }
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    responder.writeBody(response.body);
}

// One listener; every request goes to the shared DevServer state.
class HttpFront final : public QAbstractHttpServer {
public:
    using Sink = std::function<void(const QHttpServerRequest&, Responder&&, QTcpSocket*)>;
    explicit HttpFront(Sink sink) : sink(std::move(sink)) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        sink(request, makeResponder(request, socket), socket);
        // True tells Qt the request is taken, even when its answer is still held by a timer; false
        // would bring in missingHandler as well.
        return true;
    }
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
        Responder responder = makeResponder(request, socket);
        writeResponse(responder, DevResponse::detail(404, QStringLiteral("Not Found")));
    }

private:
    Sink sink;
};

// Routes are tried in the order of registration and the first match wins, so a broad pattern must
// come after the narrow ones it overlaps.
struct Route {
    QByteArray method;
    QStringList pattern;
    DevServer::Handler handler;
};

// The list holds at most one entry per method and path, as script() replaces an equal one. "*" and
// "GET" for the same path can stand side by side, and the later one is tried first.
struct ScriptEntry {
    QByteArray method;
    QString path;
    DevScript script;
};

// The macro must be a string literal, because it is joined to "/" at compile time.
QString certPath(const char* file) {
    return QStringLiteral(TESSURO_DEVSERVER_CERTS "/") + QLatin1String(file);
}

}  // namespace

struct DevServer::Impl {
    DevServer* q = nullptr;
    DevSeed seed;
    std::unique_ptr<HttpFront> plain;
    std::unique_ptr<HttpFront> tls;
    std::unique_ptr<QWebSocketServer> socketPlain;
    std::unique_ptr<QWebSocketServer> socketTls;
    quint16 port = 0;
    quint16 tlsPort = 0;
    QList<Route> routes;
    QHash<QString, DevServer::SocketHandler> socketRoutes;
    QList<ScriptEntry> scripts;
    QList<DevRequest> log;
    // Holds the timers of delayed answers; declared last so it goes first,
    // while the listeners and their sockets still exist.
    std::unique_ptr<QObject> pending = std::make_unique<QObject>();

    // The callback keeps a bare pointer to this Impl, which stays at one address behind the
    // unique_ptr and owns the listener that calls it.
    std::unique_ptr<HttpFront> makeFront(bool isTls) {
        return std::make_unique<HttpFront>(
            [this, isTls](const QHttpServerRequest& r, Responder&& responder, QTcpSocket* socket) {
                handle(r, std::move(responder), socket, isTls);
            });
    }

    std::unique_ptr<QWebSocketServer> makeSocketFront(bool isTls) {
        auto front = std::make_unique<QWebSocketServer>(QStringLiteral("tessuro-devserver"),
                                                        isTls ? QWebSocketServer::SecureMode
                                                              : QWebSocketServer::NonSecureMode);
        QWebSocketServer* raw = front.get();
        // The server is also the context object, so the connection ends with it. The loop empties
        // the queue until nextPendingConnection gives null.
        QObject::connect(raw, &QWebSocketServer::newConnection, raw, [this, raw, isTls] {
            while (QWebSocket* socket = raw->nextPendingConnection())
                handleSocket(std::unique_ptr<QWebSocket>(socket), isTls);
        });
        return front;
    }

    void handleSocket(std::unique_ptr<QWebSocket> socket, bool isTls) {
        DevRequest req;
        req.method = "GET";
        const QUrl url = socket->requestUrl();
        // Read in encoded form, so that "%2F" can still be told from a real slash when the path is
        // cut.
        req.segments = decodedSegments(url.path(QUrl::FullyEncoded).toUtf8());
        req.path = QLatin1Char('/') + req.segments.join(QLatin1Char('/'));
        req.query = QUrlQuery(url);
        req.rawQuery = url.query(QUrl::FullyEncoded).toUtf8();
        const QNetworkRequest handshake = socket->request();
        for (const QByteArray& name : handshake.rawHeaderList()) req.headers.append({name, handshake.rawHeader(name)});
        req.tls = isTls;
        // Logged before the route is looked up, so a handshake to an unknown path is recorded too.
        // The log has its own copy, which the handler's changes do not reach.
        log.append(req);
        const QString path = req.path;
        Q_EMIT q->requestReceived(QStringLiteral("GET"), path);

        // Closed with the stand-in at the latest.
        socket->setParent(q);
        // A plain lookup of the decoded path: "{name}" and "*" have no special meaning for
        // WebSockets.
        const auto route = socketRoutes.constFind(path);
        if (route == socketRoutes.constEnd()) {
            // From here the Qt parent owns the socket. The deletion is connected before close() is
            // called, so the disconnect cannot come first.
            QWebSocket* unknown = socket.release();
            QObject::connect(unknown, &QWebSocket::disconnected, unknown, &QObject::deleteLater);
            unknown->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Not Found"));
            Q_EMIT q->requestAnswered(QStringLiteral("GET"), path, 404);
            return;
        }
        Q_EMIT q->requestAnswered(QStringLiteral("GET"), path, 101);
        // A copy, so the call stays valid even if the handler registers another socket route and
        // the hash is rearranged.
        const DevServer::SocketHandler handler = route.value();
        handler(socket.release(), req);
    }

    // Finds the newest script for the request and uses up one of its turns. With times = 2 the
    // first call leaves 1 and the second reaches 0 and removes the entry; -1 is not counted down.
    std::optional<DevScript> takeScript(const QByteArray& method, const QString& path) {
        for (qsizetype i = scripts.size() - 1; i >= 0; --i) {
            ScriptEntry& e = scripts[i];
            if (e.path != path || (e.method != "*" && e.method != method)) continue;
            // Copied first, because removeAt destroys the entry that e refers to.
            DevScript s = e.script;
            if (e.script.times > 0 && --e.script.times == 0) scripts.removeAt(i);
            return s;
        }
        return std::nullopt;
    }

    // Runs once per request on either listener. The route is chosen before logging, so the log
    // holds its params, and the script is taken after requestReceived, so a directly connected
    // slot can still add one for this very request.
    void handle(const QHttpServerRequest& r, Responder&& responder, QTcpSocket* socket,
                bool isTls) {
        DevRequest req;
        req.method = methodName(r.method());
        req.segments = decodedSegments(r.url().path(QUrl::FullyEncoded).toUtf8());
        req.path = QLatin1Char('/') + req.segments.join(QLatin1Char('/'));
        req.query = r.query();
        req.rawQuery = r.url().query(QUrl::FullyEncoded).toUtf8();
        req.headers = r.headers();
        req.body = r.body();
        req.tls = isTls;

        const Route* route = nullptr;
        for (const Route& candidate : routes) {
            if ((candidate.method == "*" || candidate.method == req.method) && matches(candidate.pattern, req.segments, req.params)) {
                route = &candidate;
                break;
            }
        }
        // Copied because a slot or the handler may register routes, which could move the list's
        // elements and leave the pointer dangling.
        const DevServer::Handler handler = route ? route->handler : DevServer::Handler{};

        log.append(req);
        const QString method = QString::fromLatin1(req.method);
        const QString path = req.path;
        Q_EMIT q->requestReceived(method, path);

        const std::optional<DevScript> script = takeScript(req.method, req.path);
        const auto delay = script ? script->delay : std::chrono::milliseconds(0);

        if (script && script->drop) {
            // Turns null if the socket is deleted before the timer fires; the drop is then still
            // announced, with status 0.
            QPointer<QTcpSocket> guard(socket);
            auto drop = [this, guard, method, path] {
                if (guard) guard->abort();
                Q_EMIT q->requestAnswered(method, path, 0);
            };
            // Queued even without a delay: the listener still uses the socket
            // after this returns.
            later(delay, std::move(drop), path);
            return;
        }

        DevResponse response;
        // A scripted status replaces the route's answer, so the handler does not run and the seed
        // stays as it was. If both detail and rawBody are set, detail is used.
        if (script && script->status != 0) {
            if (script->detail) {
                response = DevResponse::detail(script->status, *script->detail);
            } else {
                response.status = script->status;
                response.body = script->rawBody.value_or(QByteArray());
                response.contentType = script->contentType;
            }
        } else if (handler) {
            // The handler runs now even if a delay is set: changes to the seed happen on arrival
            // and only the answer waits. An exception becomes a 500 and does not reach Qt's event
            // handling.
            try {
                response = handler(req);
            } catch (const std::exception& e) {
                qWarning("devserver: route %s %s failed: %s", req.method.constData(),
                         qPrintable(path), e.what());
                response = DevResponse::detail(500, QStringLiteral("Internal Server Error"));
            }
        } else {
            response = DevResponse::detail(404, QStringLiteral("Not Found"));
        }
        // Added to a route's own answer too, so a script with status 0 can add headers alone.
        if (script) response.headers += script->headers;
        if (script && script->cutChunkedAfter >= 0 && !response.stream) {
            // left() gives the whole body when it is shorter than the limit. The chunk size is
            // written in hexadecimal: a 50-byte body cut after 20 is announced as "14".
            const QByteArray part = response.body.left(script->cutChunkedAfter);
            response.headers.append(qMakePair(QByteArray("Transfer-Encoding"), QByteArray("chunked")));
            response.stream = [part](QTcpSocket* socket) {
                // An empty part must be skipped: a chunk of size 0 is the end marker, and the
                // client would take the body as complete.
                if (!part.isEmpty()) socket->write(QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n");
                // Unlike abort(), this lets the bytes already written go out before the connection
                // closes.
                socket->disconnectFromHost();
            };
        }

        if (delay.count() <= 0) {
            writeResponse(responder, response);
            Q_EMIT q->requestAnswered(method, path, response.status);
            return;
        }
        // The responder can only be moved, while std::function needs a callable it can copy, so
        // the callback shares it through a pointer.
        auto held = std::make_shared<Responder>(std::move(responder));
        QPointer<QTcpSocket> guard(socket);
        later(delay, [this, held, guard, response, method, path] {
            // The client may have given up meanwhile; its socket is then gone.
            if (!guard || guard->state() != QAbstractSocket::ConnectedState) return;
            writeResponse(*held, response);
            Q_EMIT q->requestAnswered(method, path, response.status);
        }, path);
    }

    // Named after the request's path, so that a test can let one path's answers go.
    void later(std::chrono::milliseconds delay, std::function<void()> fn, const QString& path) {
        // Owned by pending: when that object goes, answers still held are discarded unsent.
        auto* timer = new QTimer(pending.get());
        timer->setObjectName(path);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);  // never shorter than asked
        // The timer stays alive while fn runs and is deleted from the event loop afterwards. Being
        // single-shot it is inactive by then, so answerDelayedNow does not start it again.
        QObject::connect(timer, &QTimer::timeout, timer, [timer, fn = std::move(fn)] {
            fn();
            timer->deleteLater();
        });
        timer->start(delay);
    }
};

// The back pointer and the seed are set before the route families register, so both are ready for
// them. The order of the calls below also decides which family answers where patterns overlap.
DevServer::DevServer(DevSeed seed, QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {
    d->q = this;
    d->seed = std::move(seed);
    registerCoreRoutes(*this);
    registerAuthRoutes(*this);
    registerAdminRoutes(*this);
    registerGraphRoutes(*this);
    registerIdentityRoutes(*this);
    registerSelkaRoutes(*this);
    registerQuendraRoutes(*this);
    registerQuendraDocsRoutes(*this);
    registerUpdateRoutes(*this);
    registerAgentsRoutes(*this);
    registerChatRoutes(*this);
    registerAgentAuditRoutes(*this);
    registerVoiceRoutes(*this);
    registerMachinesRoutes(*this);
    registerAnnouncementsRoutes(*this);
    registerAtendimentoRoutes(*this);
    registerSuggestionsRoutes(*this);
    registerDashboardRoutes(*this);
    registerAnnouncementAttachmentRoutes(*this);
    registerEquipeRoutes(*this);
    registerFolderAccessRoutes(*this);
    registerOffboardingRoutes(*this);
}

DevServer::~DevServer() = default;

void DevServer::serveFrom(QThread* thread) {
    // The listeners are not children of the stand-in: each goes on its own.
    for (QObject* front : std::initializer_list<QObject*>{d->plain.get(), d->tls.get(), d->socketPlain.get(),
                                                         d->socketTls.get(), d->pending.get()})
        if (front) front->moveToThread(thread);
    moveToThread(thread);
}

// The listener is stored only once the port is bound, so a failed call leaves an earlier listener
// and its port in place. A later success replaces them.
quint16 DevServer::listen(quint16 port) {
    auto front = d->makeFront(false);
    const quint16 bound = front->listen(QHostAddress::LocalHost, port);
    if (bound == 0) return 0;
    d->plain = std::move(front);
    d->port = bound;
    return bound;
}

quint16 DevServer::listenTls(quint16 port) {
    if (!QSslSocket::supportsSsl()) {
        qWarning("devserver: TLS is not available");
        return 0;
    }
    QFile certFile(certPath("server.pem"));
    QFile keyFile(certPath("server.key"));
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        qWarning("devserver: test certificate not found in %s", TESSURO_DEVSERVER_CERTS);
        return 0;
    }
    const QSslCertificate cert(&certFile, QSsl::Pem);
    const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
    if (cert.isNull() || key.isNull()) {
        qWarning("devserver: test certificate or key unreadable");
        return 0;
    }
    auto front = d->makeFront(true);
    // Set before listening, so no connection arrives while the server would still speak plain
    // HTTP.
    front->sslSetup(cert, key);
    const quint16 bound = front->listen(QHostAddress::LocalHost, port);
    if (bound == 0) return 0;
    d->tls = std::move(front);
    d->tlsPort = bound;
    // The seeded bots' webhooks live on this server, whichever port it got.
    const QString usual = QStringLiteral("https://localhost:8766/");
    for (DevBot& bot : d->seed.agents.bots)
        if (bot.webhookUrl.startsWith(usual))
            bot.webhookUrl = tlsBaseUrl().toString() + u'/' + bot.webhookUrl.mid(usual.size());
    return bound;
}

// The port is read back from the server, so port 0 returns the one the system picked.
quint16 DevServer::listenSockets(quint16 port) {
    auto front = d->makeSocketFront(false);
    if (!front->listen(QHostAddress::LocalHost, port)) return 0;
    d->socketPlain = std::move(front);
    return d->socketPlain->serverPort();
}

quint16 DevServer::listenSocketsTls(quint16 port) {
    QFile certFile(certPath("server.pem"));
    QFile keyFile(certPath("server.key"));
    if (!QSslSocket::supportsSsl() || !certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        qWarning("devserver: TLS or the test certificate is not available");
        return 0;
    }
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(QSslCertificate(&certFile, QSsl::Pem));
    ssl.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
    // Clients are not asked for a certificate of their own.
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    auto front = d->makeSocketFront(true);
    front->setSslConfiguration(ssl);
    if (!front->listen(QHostAddress::LocalHost, port)) return 0;
    d->socketTls = std::move(front);
    return d->socketTls->serverPort();
}

QUrl DevServer::socketBaseUrl() const {
    if (!d->socketPlain) return {};
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(d->socketPlain->serverPort()));
}

QUrl DevServer::tlsSocketBaseUrl() const {
    if (!d->socketTls) return {};
    return QUrl(QStringLiteral("wss://localhost:%1").arg(d->socketTls->serverPort()));
}

QUrl DevServer::baseUrl() const {
    // Port 0 means listen() has not succeeded yet; the result is then an empty QUrl.
    if (d->port == 0) return {};
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(d->port));
}

QUrl DevServer::tlsBaseUrl() const {
    if (d->tlsPort == 0) return {};
    return QUrl(QStringLiteral("https://localhost:%1").arg(d->tlsPort));
}

QString DevServer::testCaCertificatePath() { return certPath("ca.pem"); }

QList<QSslCertificate> DevServer::testCaCertificates() {
    // Gives an empty list when the file is not there.
    return QSslCertificate::fromPath(testCaCertificatePath(), QSsl::Pem);
}

// Appends without replacing: a second route with the same method and pattern is not reached while
// the first one matches.
void DevServer::route(const QByteArray& method, const QString& pattern, Handler handler) {
    d->routes.append(Route{method.toUpper(), patternSegments(pattern), std::move(handler)});
}

void DevServer::socketRoute(const QString& path, SocketHandler handler) {
    // Unlike route(), a second handler for the same path replaces the first. The path needs its
    // leading slash, as lookups use "/" plus the joined segments.
    d->socketRoutes.insert(path, std::move(handler));
}

void DevServer::script(const QByteArray& method, const QString& path, DevScript script) {
    const QByteArray m = method.toUpper();
    // Dropping the equal entry first also restarts its count and makes the new one the newest.
    // With times = 0 the call just removes the old script.
    d->scripts.removeIf([&](const ScriptEntry& e) { return e.method == m && e.path == path; });
    if (script.times == 0) return;
    d->scripts.append(ScriptEntry{m, path, std::move(script)});
}

void DevServer::clearScripts() { d->scripts.clear(); }

// Restarting with 0 fires the timers from the event loop, not inside this call, so the answers go
// out after it returns. Scripted drops that are waiting are released as well.
void DevServer::answerDelayedNow() {
    for (QTimer* timer : d->pending->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        if (timer->isActive()) timer->start(0);
}

void DevServer::answerDelayedNow(const QString& path) {
    // The timer's name is the decoded path that later() stored, whatever the request's method.
    for (QTimer* timer : d->pending->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        if (timer->isActive() && timer->objectName() == path) timer->start(0);
}

// A live reference that grows with new requests; requestsTo() returns copies instead.
const QList<DevRequest>& DevServer::requests() const { return d->log; }

QList<DevRequest> DevServer::requestsTo(const QString& path) const {
    QList<DevRequest> out;
    for (const DevRequest& r : d->log) {
        if (r.path == path) out << r;
    }
    return out;
}

void DevServer::clearRequests() { d->log.clear(); }

// Handlers and callers work on this same object, so a change made here shows in the next request
// that reads it.
DevSeed& DevServer::seed() { return d->seed; }
