/*
 * Appends audit records to the seed. The session is checked first, then the body, which must be a
 * JSON object; other JSON gets a 422. The address stored with a record comes from the session, not
 * from the body.
 */
#include "dev_server.h"
#include "routes.h"

void registerAgentAuditRoutes(DevServer& server) {
    // Keeps every record a signed-in client posts; tests read them from the seed.
    server.route("POST", QStringLiteral("/api/agent/audit"), [&server](DevRequest& r) {
        DevSeed& seed = server.seed();
        const QString email = seed.sessionEmail(r);
        if (email.isEmpty()) return DevResponse::detail(401, QStringLiteral("Sessão inválida ou expirada."));
        const std::optional<Json> body = r.json();
        if (!body || !body->is_object())
            return DevResponse::detail(422, QStringLiteral("Registro de auditoria inválido."));
        seed.agentAudit.append({email, *body});
        Json answer = Json::object();
        answer["ok"] = true;
        return DevResponse::json(answer);
    });
}
