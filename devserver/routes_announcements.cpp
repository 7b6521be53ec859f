/*
 * Runs the announcements on state held in the server's seed, so a change made by one request shows
 * in the next. Handlers first resolve the session, and the managing ones then check the right to
 * publish, before they touch that state. Per-user records are keyed by the e-mail in lower case.
 * What a user posts as seen or acknowledged feeds the flags in the list and decides what the
 * pending call still returns.
 */
#include "dev_server.h"
#include "routes.h"

#include <QDateTime>
#include <QUrl>

// The announcements: the list, what each user has pending, the records of
// what they saw, acknowledged and were shown, publishing and deleting, the
// reach of a company, the acknowledgements and the attachments.

namespace {

DevResponse sessionInvalid() { return DevResponse::detail(401, QStringLiteral("Sessão inválida ou expirada.")); }
DevResponse notFound() { return DevResponse::detail(404, QStringLiteral("Aviso não encontrado.")); }
DevResponse ok() {
    Json answer = Json::object();
    answer["ok"] = true;
    return DevResponse::json(answer);
}

// An administrator needs no explicit permission. An e-mail without a user record has no right,
// even with a valid session.
bool mayPublish(const DevSeed& seed, const QString& email) {
    const DevUser* user = seed.findUser(email);
    return user && (user->isAdmin || user->permissions.contains(QStringLiteral("avisos")));
}

DevResponse withoutRight() {
    return DevResponse::detail(403, QStringLiteral("Sem permissão para gerenciar avisos."));
}

// A missing, blank or unreadable date counts as not expired, so a malformed expires_at keeps the
// announcement visible. The comparison is strict: at the exact instant of expires_at it is still
// current.
bool expired(const Json& a) {
    const QString text = lenient::textForm(a, "expires_at").trimmed();
    if (text.isEmpty()) return false;
    const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    return at.isValid() && at < QDateTime::currentDateTimeUtc();
}

// The record with the user's own flags.
Json forUser(const DevAnnouncementsSeed& seed, Json a, const QString& key) {
    // `a` is a copy, so the flags go into the answer and not into the stored record, which is the
    // same for all users. A user without an entry gets an empty set from value(), which gives
    // visualizado false and novo true.
    const QString id = lenient::textForm(a, "id");
    const bool seen = seed.seen.value(key).contains(id);
    a["visualizado"] = seen;
    a["ciente"] = seed.acknowledged.value(key).contains(id);
    a["novo"] = !seen;
    return a;
}

// Keeps the order of `ids` and skips those without an announcement. That matters after a deletion,
// which leaves the ids in the users' pending lists.
Json recordsFor(const DevAnnouncementsSeed& seed, const QStringList& ids, const QString& key) {
    Json out = Json::array();
    for (const QString& id : ids)
        if (const Json* a = seed.find(id)) out.push_back(forUser(seed, *a, key));
    return out;
}

// The signed-in user's e-mail in lower case, or empty.
QString userKey(const DevSeed& seed, const DevRequest& r) { return seed.sessionEmail(r).toLower(); }

}  // namespace

void registerAnnouncementsRoutes(DevServer& server) {
    server.route("GET", QStringLiteral("/api/announcements"), [&server](DevRequest& r) {
        const DevSeed& seed = server.seed();
        const QString key = userKey(seed, r);
        if (key.isEmpty()) return sessionInvalid();
        // Only the exact value "1" brings the expired ones back; "true" does not.
        const bool withExpired = r.query.queryItemValue(QStringLiteral("include_expired")) == u"1";
        Json answer = Json::object();
        answer["announcements"] = Json::array();
        for (const Json& a : seed.announcements.announcements)
            if (withExpired || !expired(a)) answer["announcements"].push_back(forUser(seed.announcements, a, key));
        return DevResponse::json(answer);
    });

    server.route("POST", QStringLiteral("/api/announcements"), [&server](DevRequest& r) {
        DevSeed& seed = server.seed();
        const QString email = seed.sessionEmail(r);
        if (email.isEmpty()) return sessionInvalid();
        // The checks run from identity to right to content: 401 without a session, then 403, and
        // only then 422 for the body.
        if (!mayPublish(seed, email)) return withoutRight();
        const std::optional<Json> body = r.json();
        if (!body || !body->is_object()) return DevResponse::detail(422, QStringLiteral("Aviso inválido."));
        Json a = *body;
        QString id = lenient::textForm(a, "id").trimmed();
        // The made-up id comes from the current length of the list: with 3 announcements stored it
        // is "av-503".
        if (id.isEmpty()) id = QStringLiteral("av-%1").arg(seed.announcements.announcements.size() + 500);
        a["id"] = json::fromQString(id);
        // Written after the body was copied, so values the client sent for the author and the time
        // are overwritten.
        a["created_by"] = json::fromQString(email);
        a["timestamp"] = json::fromQString(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        DevAnnouncementsSeed& avisos = seed.announcements;
        // Replaced under its id: who acknowledged the earlier text stays on record.
        bool replaced = false;
        // A replaced announcement keeps its place in the list, while one with a new id goes to the
        // front. The loop does not stop at the first match, so every record with this id gets the
        // new content.
        for (Json& existing : avisos.announcements) {
            if (lenient::textForm(existing, "id") != id) continue;
            existing = a;
            replaced = true;
        }
        if (!replaced) avisos.announcements.prepend(a);
        Json answer = Json::object();
        // After a replacement the publisher's flags can already be true, since the seen and
        // acknowledged sets are kept by id and are not cleared here.
        answer["announcement"] = forUser(avisos, a, email.toLower());
        return DevResponse::json(answer, 201);
    });

    server.route("DELETE", QStringLiteral("/api/announcements/{id}"), [&server](DevRequest& r) {
        DevSeed& seed = server.seed();
        const QString email = seed.sessionEmail(r);
        if (email.isEmpty()) return sessionInvalid();
        if (!mayPublish(seed, email)) return withoutRight();
        const QString id = r.params.value(QStringLiteral("id"));
        QList<Json>& list = seed.announcements.announcements;
        const qsizetype before = list.size();
        // removeIf takes out every record with the id, and the unchanged length afterwards is what
        // tells an unknown id apart. The seen, acknowledged and pending records of the users are
        // not touched.
        list.removeIf([&id](const Json& a) { return lenient::textForm(a, "id") == id; });
        if (list.size() == before) return notFound();
        return ok();
    });

    server.route("GET", QStringLiteral("/api/announcements/pendencias"), [&server](DevRequest& r) {
        const DevSeed& seed = server.seed();
        const QString key = userKey(seed, r);
        if (key.isEmpty()) return sessionInvalid();
        const DevAnnouncementsSeed& avisos = seed.announcements;
        // value() yields a default DevPending for a user without an entry and, unlike operator[],
        // adds nothing to the seed.
        const DevPending pending = avisos.pending.value(key);
        const QSet<QString> seen = avisos.seen.value(key);
        const QSet<QString> acknowledged = avisos.acknowledged.value(key);
        QStringList popups;
        // A popup goes away once it was seen or acknowledged.
        for (const QString& id : pending.popups)
            if (!seen.contains(id) && !acknowledged.contains(id)) popups << id;
        QStringList urgentes;
        // An urgent one goes away only when acknowledged. Posting "visualizado" for av-201 leaves
        // it in this list; posting "ciente" removes it.
        for (const QString& id : pending.urgentes)
            if (!acknowledged.contains(id)) urgentes << id;
        Json answer = Json::object();
        Json resumo = Json::object();
        // One post to resumo-exibido makes digestsShown 1 and turns this false. The digest's
        // announcements are still sent below, so the client has to go by this flag and not by an
        // empty list.
        resumo["deve_exibir"] = pending.resumo && pending.resumo->deveExibir && avisos.digestsShown.value(key) == 0;
        resumo["avisos"] = pending.resumo ? recordsFor(avisos, pending.resumo->avisos, key) : Json::array();
        resumo["excedente"] = pending.resumo ? pending.resumo->excedente : 0;
        answer["resumo"] = resumo;
        answer["dia"] = json::fromQString(pending.resumo ? pending.resumo->dia : QString());
        answer["popups"] = recordsFor(avisos, popups, key);
        answer["urgentes"] = recordsFor(avisos, urgentes, key);
        return DevResponse::json(answer);
    });

    server.route("POST", QStringLiteral("/api/announcements/resumo-exibido"), [&server](DevRequest& r) {
        DevSeed& seed = server.seed();
        const QString key = userKey(seed, r);
        if (key.isEmpty()) return sessionInvalid();
        // operator[] starts a new user at 0, so the first call leaves 1. Further calls keep
        // counting, though the pending call only asks whether the count is 0.
        ++seed.announcements.digestsShown[key];
        return ok();
    });

    server.route("GET", QStringLiteral("/api/announcements/alcance"), [&server](DevRequest& r) {
        const DevSeed& seed = server.seed();
        const QString email = seed.sessionEmail(r);
        if (email.isEmpty()) return sessionInvalid();
        if (!mayPublish(seed, email)) return withoutRight();
        // FullyDecoded turns sequences such as %C3%A7 back into characters, which the comparisons
        // with company and department names below need.
        const QString empresa = r.query.queryItemValue(QStringLiteral("empresa"), QUrl::FullyDecoded).trimmed();
        Json answer = Json::object();
        const DevAnnouncementsSeed& avisos = seed.announcements;
        // Answers an object without "total", which a client can tell apart from a reach of 0.
        if (avisos.alcanceSemTotal.contains(empresa, Qt::CaseInsensitive)) return DevResponse::json(answer);
        // The seeded figures take precedence over counting users. They are walked one by one
        // because the company is compared without regard to case, which a lookup by key would not
        // do.
        for (auto it = avisos.alcancePorEmpresa.cbegin(); it != avisos.alcancePorEmpresa.cend(); ++it) {
            if (it.key().compare(empresa, Qt::CaseInsensitive) != 0) continue;
            answer["total"] = it.value();
            return DevResponse::json(answer);
        }
        // Without a seeded figure the users are counted by department, and "Todas" counts them
        // all. With three users, two of them in "TI", "ti" gives 2 and "todas" gives 3.
        int total = 0;
        for (const DevUser& u : seed.users)
            if (empresa.compare(QStringLiteral("Todas"), Qt::CaseInsensitive) == 0 ||
                u.department.compare(empresa, Qt::CaseInsensitive) == 0)
                ++total;
        answer["total"] = total;
        return DevResponse::json(answer);
    });

    server.route("POST", QStringLiteral("/api/announcements/attachment"), [&server](DevRequest& r) {
        DevSeed& seed = server.seed();
        const QString email = seed.sessionEmail(r);
        if (email.isEmpty()) return sessionInvalid();
        if (!mayPublish(seed, email)) return withoutRight();
        // The name travels percent-encoded in the header. Decoding comes before trimming, so a
        // name of "%20" ends up empty and is refused.
        const QString name = QUrl::fromPercentEncoding(r.header("X-Nome-Arquivo")).trimmed();
        if (name.isEmpty() || r.body.isEmpty())
            return DevResponse::detail(422, QStringLiteral("Arquivo ou nome ausente."));
        DevAnnouncementsSeed& avisos = seed.announcements;
        // The counter keeps two uploads of the same name apart: from 0, "a.pdf" sent twice is
        // stored as "1__a.pdf" and "2__a.pdf". The name is filled in last, so a "%1" inside it is
        // not taken for a placeholder.
        const QString stored = QStringLiteral("%1__%2").arg(++avisos.uploads).arg(name);
        avisos.files.insert(stored, DevStoredFile{r.body, r.header("Content-Type")});
        Json answer = Json::object();
        // The key in `files` is the plain name, and only the address carries it encoded. A slash
        // in the name becomes %2F and does not split the path.
        answer["url"] = json::fromQString(QStringLiteral("/api/announcements/files/") +
                                          QString::fromLatin1(QUrl::toPercentEncoding(stored)));
        return DevResponse::json(answer);
    });

    // The stored files, with their length; HEAD answers the headers only.
    for (const QByteArray& method : {QByteArray("GET"), QByteArray("HEAD")}) {
        server.route(method, QStringLiteral("/api/announcements/files/{name}"), [&server, method](DevRequest& r) {
            const DevSeed& seed = server.seed();
            // Reading a stored file takes a session but not the right to publish, unlike uploading
            // one.
            if (seed.sessionEmail(r).isEmpty()) return sessionInvalid();
            const auto found = seed.announcements.files.constFind(r.params.value(QStringLiteral("name")));
            if (found == seed.announcements.files.cend())
                return DevResponse::detail(404, QStringLiteral("Arquivo não encontrado."));
            DevResponse response;
            // An upload without a Content-Type header was stored with whatever the header lookup
            // gave; if that is empty, the file is served as plain binary data.
            response.contentType = found->contentType.isEmpty() ? QByteArray("application/octet-stream")
                                                                : found->contentType;
            if (method == "GET") {
                response.body = found->bytes;
                return response;
            }
            // HEAD reports the size of the real file while sending none of it. The empty stream
            // function takes the place of a body.
            response.headers.append({"Content-Length", QByteArray::number(found->bytes.size())});
            response.stream = [](QTcpSocket*) {};
            return response;
        });
    }

    server.route("GET", QStringLiteral("/api/announcements/{id}/ciencias"), [&server](DevRequest& r) {
        const DevSeed& seed = server.seed();
        const QString email = seed.sessionEmail(r);
        if (email.isEmpty()) return sessionInvalid();
        if (!mayPublish(seed, email)) return withoutRight();
        const QString id = r.params.value(QStringLiteral("id"));
        // An unknown id gives 404, while an announcement nobody acknowledged gives an empty list.
        // Acknowledgements of a deleted announcement stay in the seed but can't be read here while
        // its id is gone.
        if (!seed.announcements.contains(id)) return notFound();
        Json answer = Json::object();
        answer["ciencias"] = Json::array();
        for (const DevCiencia& c : seed.announcements.ciencias.value(id)) {
            Json item = Json::object();
            item["por"] = json::fromQString(c.por);
            item["em"] = json::fromQString(c.em);
            item["texto"] = json::fromQString(c.texto);
            answer["ciencias"].push_back(item);
        }
        return DevResponse::json(answer);
    });

    // The records of what a user did with one announcement.
    const auto record = [&server](const char* action, auto apply) {
        // Registers one POST route per action. `apply` is captured by value because the handler
        // runs long after this call has returned. It is reached only with a valid session and an
        // existing announcement, and gets the session's e-mail unchanged, so each action lowers
        // the case itself for its keys.
        server.route("POST", QStringLiteral("/api/announcements/{id}/") + QLatin1String(action),
                     [&server, apply](DevRequest& r) {
                         DevSeed& seed = server.seed();
                         const QString email = seed.sessionEmail(r);
                         if (email.isEmpty()) return sessionInvalid();
                         const QString id = r.params.value(QStringLiteral("id"));
                         const Json* a = seed.announcements.find(id);
                         if (!a) return notFound();
                         apply(seed.announcements, email, id, *a);
                         return ok();
                     });
    };
    // A set, so posting it again changes nothing.
    record("visualizado", [](DevAnnouncementsSeed& s, const QString& email, const QString& id, const Json&) {
        s.seen[email.toLower()].insert(id);
    });
    // Acknowledging also marks the announcement as seen, so a client need not post both. The check
    // before the append keeps one acknowledgement per user and id: a second post still answers ok
    // but leaves the first time and text in place.
    record("ciente", [](DevAnnouncementsSeed& s, const QString& email, const QString& id, const Json& a) {
        s.seen[email.toLower()].insert(id);
        if (s.acknowledged[email.toLower()].contains(id)) return;
        s.acknowledged[email.toLower()].insert(id);
        // Stores the message as it reads now. If the announcement is later replaced under the same
        // id, the record still shows the text the user agreed to.
        s.ciencias[id].append(DevCiencia{email, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                                         lenient::textForm(a, "message")});
    });
    // Appended to a list and not a set, so each showing is kept, repeats included. The pending
    // call does not read it: being shown does not settle an urgent announcement.
    record("urgente-exibido", [](DevAnnouncementsSeed& s, const QString& email, const QString& id, const Json&) {
        s.urgentShown[email.toLower()].append(id);
    });
}
