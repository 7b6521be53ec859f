/*
 * Lists the custom bots and stores, lists, deletes and delivers the assistants' pictures, all kept
 * in the server's seed. The catalogue routes pass through guarded, which checks the session and,
 * for changes, the administrator; picture delivery is registered without it. Each upload gives a
 * picture a version number that becomes part of its address, so a replaced picture is not mistaken
 * for a cached older one.
 */
#include "dev_server.h"
#include "routes.h"

#include <QUrl>

// The assistant catalogue of the back end: custom bots and the pictures of
// the assistants. Reading needs a session; changing a picture needs an
// administrator.

namespace {

// Used both for the addresses handed out and for the route that delivers the pictures, which keeps
// the two in step.
const QString kPhotoFolder = QStringLiteral("/static/agent-photos/");

DevResponse notSignedIn() { return DevResponse::detail(401, QStringLiteral("Sessão inválida ou expirada.")); }

bool isAdministrator(const DevSeed& seed, const QString& email) {
    const DevUser* user = seed.findUser(email);
    // Either source is enough, and the null test lets a configured address without a user record
    // pass.
    return (user && user->isAdmin) || seed.admin.configuredAdmins.contains(email, Qt::CaseInsensitive);
}

Json botJson(const DevBot& bot) {
    Json item = Json::object();
    item["id"] = json::fromQString(bot.id);
    item["name"] = json::fromQString(bot.name);
    item["role"] = json::fromQString(bot.role);
    item["accent_color"] = bot.accentColor;
    // An empty path is sent as JSON null, not as an empty string.
    item["photo_path"] = bot.photoPath.isEmpty() ? Json() : Json(json::fromQString(bot.photoPath));
    item["webhook_url"] = json::fromQString(bot.webhookUrl);
    item["created_by"] = json::fromQString(bot.createdBy);
    item["created_at"] = json::fromQString(bot.createdAt);
    item["restricted"] = bot.restricted;
    item["agentic"] = bot.agentic;
    return item;
}

DevResponse listBots(const DevSeed& seed) {
    Json bots = Json::array();
    for (const DevBot& bot : seed.agents.bots) bots.push_back(botJson(bot));
    Json body = Json::object();
    body["bots"] = std::move(bots);
    return DevResponse::json(body);
}

QString photoAddress(const QString& agentId, const DevAgentPhoto& photo) {
    // The id is encoded because it forms a single path segment: id "a/b" at version 2 ends in
    // "a%2Fb?v=2".
    return kPhotoFolder + QString::fromLatin1(QUrl::toPercentEncoding(agentId)) + QStringLiteral("?v=") +
           QString::number(photo.version);
}

DevResponse listPhotos(const DevSeed& seed) {
    Json photos = Json::object();
    for (auto it = seed.agents.photos.cbegin(); it != seed.agents.photos.cend(); ++it)
        photos[json::fromQString(it.key())] = json::fromQString(photoAddress(it.key(), it.value()));
    Json body = Json::object();
    body["photos"] = std::move(photos);
    return DevResponse::json(body);
}

bool acceptedImageType(const QByteArray& contentType) {
    // Drops parameters and letter case before comparing, so "Image/PNG; x=1" counts as image/png.
    // An empty value matches none of the types and is refused.
    const QByteArray type = contentType.split(';').value(0).trimmed().toLower();
    return type == "image/png" || type == "image/webp" || type == "image/jpeg";
}

DevResponse putPhoto(DevSeed& seed, const DevRequest& r) {
    const QString id = r.params.value(QStringLiteral("id"));
    bool lengthOk = false;
    const qint64 announced = r.header("Content-Length").trimmed().toLongLong(&lengthOk);
    // A length that is absent, not a number or different from the received bytes stops the upload.
    // "0" with an empty body passes here and is refused further down as an empty image.
    if (!lengthOk || announced != r.body.size())
        return DevResponse::detail(400, QStringLiteral("Content-Length ausente ou diferente do corpo."));
    if (!acceptedImageType(r.header("Content-Type")))
        return DevResponse::detail(415, QStringLiteral("Formato de imagem não suportado. Use PNG, WEBP ou JPEG."));
    if (r.body.isEmpty()) return DevResponse::detail(422, QStringLiteral("Imagem vazia."));
    // The limit comes from the seed; a body of exactly that size is accepted.
    if (r.body.size() > seed.agents.maxPhotoBytes)
        return DevResponse::detail(413, QStringLiteral("Imagem maior que 4 MB."));
    // Creates an entry when the id is new, so it must stay below all the checks: a refused upload
    // would otherwise leave an empty picture that listPhotos reports.
    DevAgentPhoto& photo = seed.agents.photos[id];
    // Empty bytes mark an entry just created, which starts at 1; replacing version 1 gives 2. This
    // is worked out before the next line overwrites the old version.
    const int version = photo.bytes.isEmpty() ? 1 : photo.version + 1;
    photo = DevAgentPhoto{r.body, r.header("Content-Type").split(';').value(0).trimmed().toLower(), version};
    Json out = Json::object();
    out["agent_id"] = json::fromQString(id);
    out["photo_path"] = json::fromQString(photoAddress(id, photo));
    return DevResponse::json(out);
}

// A session for every call, an administrator for changes.
DevServer::Handler guarded(DevServer& server, bool adminOnly, std::function<DevResponse(DevRequest&)> handler) {
    return [&server, adminOnly, handler = std::move(handler)](DevRequest& r) {
        const QString email = server.seed().sessionEmail(r);
        // An empty address means no session, so the 401 comes before the question of rights.
        if (email.isEmpty()) return notSignedIn();
        if (adminOnly && !isAdministrator(server.seed(), email))
            return DevResponse::detail(403, QStringLiteral("Apenas administradores podem alterar a imagem do assistente."));
        return handler(r);
    };
}

}  // namespace

void registerAgentsRoutes(DevServer& server) {
    server.route("GET", QStringLiteral("/api/admin/bots"),
                 guarded(server, false, [&server](DevRequest&) { return listBots(server.seed()); }));
    server.route("GET", QStringLiteral("/api/agents/photos"),
                 guarded(server, false, [&server](DevRequest&) { return listPhotos(server.seed()); }));
    server.route("PUT", QStringLiteral("/api/agents/{id}/photo"),
                 guarded(server, true, [&server](DevRequest& r) { return putPhoto(server.seed(), r); }));
    server.route("DELETE", QStringLiteral("/api/agents/{id}/photo"), guarded(server, true, [&server](DevRequest& r) {
                     // Removing and testing are one step: nothing removed means there was no
                     // picture, which gives the 404.
                     if (!server.seed().agents.photos.remove(r.params.value(QStringLiteral("id"))))
                         return DevResponse::detail(404, QStringLiteral("O assistente não tem imagem."));
                     return DevResponse::json(Json{{"ok", true}});
                 }));
    // The pictures themselves, as the avatars fetch them.
    server.route("GET", kPhotoFolder + QStringLiteral("{id}"), [&server](DevRequest& r) {
        // Looks up without inserting, so asking for an unknown id does not create an entry. The
        // version in the address is not read; the current picture is returned whatever it says.
        const auto it = server.seed().agents.photos.constFind(r.params.value(QStringLiteral("id")));
        if (it == server.seed().agents.photos.cend()) return DevResponse::detail(404, QStringLiteral("Not Found"));
        return DevResponse::text(it->bytes, 200, it->contentType);
    });
}
