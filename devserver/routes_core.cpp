/*
 * Answers the version query with fields copied from the server's seed; the seed is read inside the
 * handler, so a change to it shows in the next reply.
 */
#include "dev_server.h"
#include "routes.h"

void registerCoreRoutes(DevServer& server) {
    server.route("GET", QStringLiteral("/api/version"), [&server](DevRequest&) {
        const DevSeed& seed = server.seed();
        Json body = Json::object();
        body["min_version"] = json::fromQString(seed.minVersion);
        body["latest"] = json::fromQString(seed.latestVersion);
        body["download_url"] = json::fromQString(seed.downloadUrl);
        body["notes"] = json::fromQString(seed.notes);
        body["sha256"] = json::fromQString(seed.sha256);
        return DevResponse::json(body);
    });
}
