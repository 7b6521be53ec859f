/*
 * Answers requests for seeded attachments by name without looking at a session, and fills the seed
 * with demo announcements. Both halves meet in DevSeed: the route reads attachment records on each
 * request, while the demo function points the popup announcement at the attachment paths. The demo
 * covers just the users present when it is called, so the users have to be seeded first.
 */
#include "dev_server.h"
#include "routes.h"

#include <QDateTime>
#include <QPointer>
#include <QTcpSocket>

// The announcements' attachments as the file store serves them: to anyone,
// with their length (or, for one, without it and closing at the end); HEAD
// answers the headers only.

void registerAnnouncementAttachmentRoutes(DevServer& server) {
    for (const QByteArray& method : {QByteArray("GET"), QByteArray("HEAD")}) {
        server.route(method, DevAnnouncementAttachments::kPath + QStringLiteral("{name}"), [&server, method](DevRequest& r) {
            const auto& files = server.seed().announcementAttachments.files;
            const auto found = files.constFind(r.params.value(QStringLiteral("name")));
            if (found == files.cend()) return DevResponse::detail(404, QStringLiteral("Arquivo não encontrado."));
            DevResponse response;
            response.contentType = found->contentType;
            // Only a GET of a file with sendLength goes out as a plain body. HEAD, and files
            // without a length, go through `stream` with their headers put together by hand.
            if (method == "GET" && found->sendLength) {
                response.body = found->bytes;
                return response;
            }
            if (found->sendLength)
                response.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray::number(found->bytes.size())));
            else
                response.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
            // Captured by value below, so the stream needs neither the request nor the seed's
            // record when it runs. For HEAD it is empty and nothing is written.
            const QByteArray body = method == "GET" ? found->bytes : QByteArray();
            const bool close = !found->sendLength;
            response.stream = [body, close](QTcpSocket* socket) {
                socket->write(body);
                // Without a length the end of the body is the end of the connection.
                if (close) socket->disconnectFromHost();
            };
            return response;
        });
    }
}

void seedAnnouncementDemo(DevServer& server) {
    DevSeed& seed = server.seed();
    DevAnnouncementsSeed& avisos = seed.announcements;
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    // Named so that the bytes behind constData() outlive both calls to make().
    const QByteArray stamp = now.toUtf8();
    Json urgent = DevAnnouncementsSeed::make("av-201", "Simulado de evacuação às 15h",
                                             "Ao ouvir o alarme, siga as rotas sinalizadas até o ponto de encontro.",
                                             "Todas", stamp.constData());
    urgent["delivery_mode"] = "popup_urgente";
    Json popup = DevAnnouncementsSeed::make("av-202", "Novo horário do refeitório",
                                            "A partir de segunda, o almoço é servido das 11h às 14h.", "Todas",
                                            stamp.constData());
    popup["delivery_mode"] = "popup";
    popup["attachment_paths"] = DevAnnouncementAttachments::paths();
    // The urgent one is prepended last and so ends up first: av-201, av-202, then whatever was
    // there.
    avisos.announcements.prepend(popup);
    avisos.announcements.prepend(urgent);
    // Keys are in lower case because the announcement routes look users up that way. insert()
    // replaces what a user had pending before.
    for (const DevUser& user : seed.users) {
        DevPending pending;
        pending.resumo = DevDigest{true, {QStringLiteral("av-101"), QStringLiteral("av-102"), QStringLiteral("av-103")},
                                   2, QDate::currentDate().toString(Qt::ISODate)};
        pending.urgentes = {QStringLiteral("av-201")};
        pending.popups = {QStringLiteral("av-202")};
        avisos.pending.insert(user.email.toLower(), pending);
    }
}
