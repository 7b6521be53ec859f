/*
 * Keeps folder requests in the server's seed and moves them through their states: pendente becomes
 * negado or aprovado, aprovado goes through aplicando to concedido or falha, and concedido goes
 * through revogando to revogado. The HTTP handlers create, decide and revoke; the rest is done by
 * workerStep, which a timer calls after the reply has been sent. Each handler runs behind
 * signedIn, which passes on the session's address. The status field is what links the two sides,
 * and its checks keep a request from having two timer chains at once.
 */
#include "dev_server.h"
#include "routes.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

// Network-folder access: requests, the managers' decisions, revocations, and
// the domain worker that applies and removes the permission step by step.
// A decision or a revocation is only for a manager of the request's area
// (the approvers configuration); the requester is the session's person.

namespace {

std::string text(const QString& s) { return json::fromQString(s); }
// UTC with milliseconds, so the stored times share one format and sort correctly as text.
QString nowText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

DevResponse notSignedIn() { return DevResponse::detail(401, QStringLiteral("Sessão inválida ou expirada.")); }
DevResponse invalid(const QString& detail) { return DevResponse::detail(422, detail); }

bool sameEmail(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Looks the managers up at each call, so a change in the configuration also applies to requests
// made earlier.
bool manages(const DevSeed& seed, const QString& email, const Json& request) {
    const QStringList managers = seed.suggestions.managersOf(lenient::textForm(request, "area"));
    for (const QString& m : managers)
        if (sameEmail(m, email)) return true;
    return false;
}

bool under(const QString& path, const QString& share) {
    if (!path.startsWith(share, Qt::CaseInsensitive)) return false;
    // A prefix match alone is not enough: with the share \\srv\pub, the path \\srv\public also
    // starts with it. The path must end there or go on with a backslash. After the size test the
    // path is known to be longer, so the index is in range.
    return path.size() == share.size() || path[share.size()] == u'\\';
}

bool inShares(const QStringList& shares, const QString& path) {
    for (const QString& share : shares)
        if (under(path, share)) return true;
    return false;
}

// Adds to the end of the request's history, so entries stay in the order in which they happened;
// callers log before or after setting the status, within the same call.
void logEvent(Json& request, const char* code, const QString& by, const QString& detail = {}) {
    request["log"].push_back(Json{{"at", text(nowText())}, {"event", code}, {"by", text(by)}, {"detail", text(detail)}});
}

// One step of the worker on `id`; schedules the next while work is left.
void workerStep(DevServer& server, const QString& id);

void scheduleStep(DevServer& server, const QString& id) {
    const auto wait = server.seed().folderAccess.workerStepTime;
    // The server is the timer's context object, so a pending step is dropped if the server is
    // destroyed and its reference is never used afterwards. The id is copied because the caller's
    // string may be gone by then.
    QTimer::singleShot(wait, &server, [&server, id] { workerStep(server, id); });
}

void workerStep(DevServer& server, const QString& id) {
    DevFolderAccessSeed& seed = server.seed().folderAccess;
    // The record is found again by id at every step, since a pointer kept across the wait could
    // dangle once create() appends to the list. A record that has gone ends the chain.
    Json* r = seed.find(id);
    if (!r) return;
    const QString status = lenient::textForm(*r, "status");
    const QString worker = QStringLiteral("worker");
    const auto steps = [r] { return lenient::array(*r, "steps").size(); };
    // An approval takes three timer steps: this one takes the request over, the next records
    // validar_pasta, and the third applies the permission. Branches that leave work to do fall
    // through to scheduleStep at the end.
    if (status == QLatin1String("aprovado")) {
        (*r)["status"] = "aplicando";
        logEvent(*r, "worker_assumiu", worker);
    } else if (status == QLatin1String("aplicando") && steps() == 0) {
        (*r)["steps"].push_back(Json{{"name", "validar_pasta"}, {"ok", true}, {"detail", ""}});
        logEvent(*r, "ok:validar_pasta", worker);
    } else if (status == QLatin1String("aplicando")) {
        // Shares listed in failingShares make this step fail, which gives a repeatable way to
        // reach "falha".
        const bool fails = inShares(seed.failingShares, lenient::textForm(*r, "folder_path"));
        const QString detail = fails ? QStringLiteral("Acesso negado ao compartilhamento.")
                                     : (lenient::textForm(*r, "permission") == QLatin1String("escrita") ? QStringLiteral("Escrita") : QStringLiteral("Leitura"));
        (*r)["steps"].push_back(Json{{"name", "aplicar_acl"}, {"ok", !fails}, {"detail", text(detail)}});
        logEvent(*r, fails ? "falha:aplicar_acl" : "ok:aplicar_acl", worker, detail);
        (*r)["status"] = fails ? "falha" : "concedido";
        (*r)["finished_at"] = text(nowText());
        // Returning without scheduling ends the chain; the request then rests until a manager
        // revokes it, which is possible only from "concedido".
        return;
    } else if (status == QLatin1String("revogando")) {
        (*r)["steps"].push_back(Json{{"name", "revogar_acl"}, {"ok", true}, {"detail", ""}});
        logEvent(*r, "ok:revogar_acl", worker);
        (*r)["status"] = "revogado";
        (*r)["finished_at"] = text(nowText());
        return;
    } else {
        // Any other status means there is nothing to do, so the step changes nothing and the chain
        // stops.
        return;
    }
    scheduleStep(server, id);
}

// Copies the records, so the reply no longer depends on the pointers, which are valid only while
// the seed's list is unchanged.
Json listOf(const QList<const Json*>& items) {
    Json out = Json::array();
    for (const Json* r : items) out.push_back(*r);
    return out;
}

DevResponse requests(DevServer& server, const QString& email) {
    const DevSeed& seed = server.seed();
    QList<const Json*> mine, pending, history;
    for (const Json& r : seed.folderAccess.requests) {
        const bool own = sameEmail(lenient::textForm(r, "requester"), email);
        const bool decided = sameEmail(lenient::textForm(r, "approver"), email);
        // New requests are appended to the seed, so prepending shows the person's newest first;
        // the other two lists keep the stored order.
        if (own) mine.prepend(&r);
        if (lenient::textForm(r, "status") == QLatin1String("pendente") && manages(seed, email, r)) pending.append(&r);
        // One request can be in several lists: a manager's own pending request for that area is in
        // all three. Undecided requests have an empty approver, which can't match the non-empty
        // session address.
        if (own || decided) history.append(&r);
    }
    return DevResponse::json(Json{{"mine", listOf(mine)}, {"pending", listOf(pending)}, {"history", listOf(history)}});
}

DevResponse granted(DevServer& server, const QString& email) {
    const DevSeed& seed = server.seed();
    QList<const Json*> out;
    // Depends on who manages the area now, not on who approved. A request leaves this list as soon
    // as its revocation starts.
    for (const Json& r : seed.folderAccess.requests)
        if (lenient::textForm(r, "status") == QLatin1String("concedido") && manages(seed, email, r)) out.append(&r);
    return DevResponse::json(Json{{"requests", listOf(out)}});
}

DevResponse create(DevServer& server, const QString& email, const DevRequest& request) {
    const std::optional<Json> body = request.json();
    if (!body || !body->is_object()) return invalid(QStringLiteral("Corpo inválido."));
    for (const char* key : {"folder_path", "permission", "area", "justification", "requester_name"})
        if (!lenient::member(*body, key).is_string()) return invalid(QStringLiteral("Campo %1 obrigatório.").arg(QLatin1String(key)));
    // Trimmed before the checks, so the path that is tested is also the one stored.
    const QString path = lenient::text(*body, "folder_path").trimmed();
    const QString permission = lenient::text(*body, "permission");
    const QString area = lenient::text(*body, "area");
    DevSeed& seed = server.seed();
    if (!inShares(seed.folderAccess.allowedShares, path))
        return invalid(QStringLiteral("Caminho fora dos compartilhamentos permitidos."));
    // The share check compares text only, so \\srv\pub\..\rh would pass it while naming a folder
    // outside the share; such segments are refused here.
    if (path.contains(QLatin1String("\\..")) || path.contains(QLatin1String("\\.\\")))
        return invalid(QStringLiteral("Caminho inválido."));
    if (permission != QLatin1String("leitura") && permission != QLatin1String("escrita"))
        return invalid(QStringLiteral("Permissão inválida."));
    // Without managers nobody could decide the request, and it would stay pending.
    if (seed.suggestions.managersOf(area).isEmpty()) return invalid(QStringLiteral("Área sem aprovadores."));
    Json r = Json::object();
    // The number is taken only after the checks above, so a refused request uses none up.
    r["id"] = text(QStringLiteral("fa-%1").arg(seed.folderAccess.nextId++));
    r["requester"] = text(email);
    // The form's name; the e-mail is always the session's.
    r["requester_name"] = (*body)["requester_name"];
    r["folder_path"] = text(path);
    r["permission"] = text(permission);
    r["area"] = text(area);
    r["justification"] = (*body)["justification"];
    r["status"] = "pendente";
    // Fields filled in later start as empty strings, so a record has the same keys in every state.
    r["approver"] = "";
    r["comment"] = "";
    r["created_at"] = text(nowText());
    r["decided_at"] = "";
    r["finished_at"] = "";
    r["revoke_by"] = "";
    // workerStep tells its second step from its third by whether this list is empty, so it must
    // start empty.
    r["steps"] = Json::array();
    r["log"] = Json::array();
    logEvent(r, "solicitado", email);
    seed.folderAccess.requests << r;
    return DevResponse::json(r, 201);
}

DevResponse decide(DevServer& server, const QString& email, const DevRequest& request) {
    const QString id = request.params.value(QStringLiteral("id"));
    Json* r = server.seed().folderAccess.find(id);
    if (!r) return DevResponse::detail(404, QStringLiteral("Solicitação não encontrada."));
    if (!manages(server.seed(), email, *r))
        return DevResponse::detail(403, QStringLiteral("Apenas um gestor da área decide esta solicitação."));
    // Only a pending request can be decided. Without this, a second approval would start another
    // timer chain on the same record.
    if (lenient::textForm(*r, "status") != QLatin1String("pendente"))
        return DevResponse::detail(409, QStringLiteral("Solicitação já decidida."));
    const std::optional<Json> body = request.json();
    if (!body || !body->is_object() || !lenient::member(*body, "approved").is_boolean())
        return invalid(QStringLiteral("Campo approved obrigatório."));
    const bool approved = lenient::isTrue(*body, "approved");
    (*r)["status"] = approved ? "aprovado" : "negado";
    (*r)["approver"] = text(email);
    (*r)["comment"] = text(lenient::text(*body, "comment"));
    (*r)["decided_at"] = text(nowText());
    logEvent(*r, approved ? "aprovado" : "negado", email, lenient::text(*body, "comment"));
    // The reply doesn't wait for the worker, so a client sees the outcome by asking for the
    // requests again. A refusal has no work to follow and is finished at once.
    if (approved) scheduleStep(server, id);
    else (*r)["finished_at"] = text(nowText());
    return DevResponse::empty();
}

DevResponse revoke(DevServer& server, const QString& email, const DevRequest& request) {
    const QString id = request.params.value(QStringLiteral("id"));
    Json* r = server.seed().folderAccess.find(id);
    if (!r) return DevResponse::detail(404, QStringLiteral("Solicitação não encontrada."));
    if (!manages(server.seed(), email, *r))
        return DevResponse::detail(403, QStringLiteral("Apenas um gestor da área revoga este acesso."));
    // This also refuses a second revocation, since the first has already moved the status to
    // "revogando".
    if (lenient::textForm(*r, "status") != QLatin1String("concedido"))
        return DevResponse::detail(409, QStringLiteral("Este acesso não está concedido."));
    (*r)["status"] = "revogando";
    (*r)["revoke_by"] = text(email);
    logEvent(*r, "revogacao_solicitada", email);
    // One step is enough to revoke. Until it runs, finished_at still holds the time of the grant.
    scheduleStep(server, id);
    return DevResponse::empty();
}

using Handler = DevResponse (*)(DevServer&, const QString&, const DevRequest&);
// Checks the session only; whether the person manages the area depends on the request, so the
// handlers test that themselves.
DevServer::Handler signedIn(DevServer& server, Handler handler) {
    return [&server, handler](DevRequest& r) {
        const QString email = server.seed().sessionEmail(r);
        if (email.isEmpty()) return notSignedIn();
        return handler(server, email, r);
    };
}

}  // namespace

void registerFolderAccessRoutes(DevServer& server) {
    server.route("GET", QStringLiteral("/api/folder-access/requests"),
                 signedIn(server, [](DevServer& s, const QString& e, const DevRequest&) { return requests(s, e); }));
    server.route("GET", QStringLiteral("/api/folder-access/granted"),
                 signedIn(server, [](DevServer& s, const QString& e, const DevRequest&) { return granted(s, e); }));
    server.route("POST", QStringLiteral("/api/folder-access/requests"), signedIn(server, create));
    // The {id} part of the path is what decide and revoke read from the request's params.
    server.route("POST", QStringLiteral("/api/folder-access/requests/{id}/decision"), signedIn(server, decide));
    server.route("POST", QStringLiteral("/api/folder-access/requests/{id}/revoke"), signedIn(server, revoke));
}
