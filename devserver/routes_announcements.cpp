#include "dev_server.h"
#include "routes.h"

// The announcement list of the home screen's mural and the record of what
// each user has seen.

void registerAnnouncementsRoutes(DevServer& server) {
    server.route("GET", QStringLiteral("/api/announcements"), [&server](DevRequest& r) {
        const DevSeed& seed = server.seed();
        const QString email = seed.sessionEmail(r);
        if (email.isEmpty()) return DevResponse::detail(401, QStringLiteral("Sessão inválida ou expirada."));
        const QSet<QString> seen = seed.announcements.seen.value(email.toLower());
        Json answer = Json::object();
        answer["announcements"] = Json::array();
        for (Json a : seed.announcements.announcements) {
            a["visualizado"] = seen.contains(lenient::textForm(a, "id"));
            a["ciente"] = false;
            a["novo"] = !seen.contains(lenient::textForm(a, "id"));
            answer["announcements"].push_back(a);
        }
        return DevResponse::json(answer);
    });

    server.route("POST", QStringLiteral("/api/announcements/{id}/visualizado"), [&server](DevRequest& r) {
        DevSeed& seed = server.seed();
        const QString email = seed.sessionEmail(r);
        if (email.isEmpty()) return DevResponse::detail(401, QStringLiteral("Sessão inválida ou expirada."));
        const QString id = r.params.value(QStringLiteral("id"));
        if (!seed.announcements.contains(id)) return DevResponse::detail(404, QStringLiteral("Aviso não encontrado."));
        seed.announcements.seen[email.toLower()].insert(id);
        Json answer = Json::object();
        answer["ok"] = true;
        return DevResponse::json(answer);
    });
}
