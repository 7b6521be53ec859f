/*
 * Answers the EF and approver requests from the DevSuggestionsSeed the server holds in memory.
 * registerSuggestionsRoutes wraps each handler in signedIn, which turns the session into a Caller
 * first, so a handler never runs for an anonymous request. Handlers that write check the caller's
 * rights and the JSON body, change the seed in place and answer with the result, so the next
 * request sees the change. An EF starts as "nova"; approve moves it through the "ti" stage to
 * "aguardando_gestor" and through the "manager" stage to "aprovada" or "recusada", while update
 * can set a status directly.
 */
#include "dev_server.h"
#include "docx_sample.h"
#include "routes.h"

#include <QDateTime>
#include <QUrl>

// The back end's functional specifications (EFs): the list, writing and
// voting, the area names, and who approves. It enforces the rights the
// client only assumes: changing or deleting an EF needs "suggestions", the
// IT stage only for the configured IT approvers, the managers' stage only
// for a manager of the EF's area, the approvers only for administrators.

namespace {

// Built anew by callerOf for each request, so a change of rights in the seed counts from the next
// request on.
struct Caller {
    QString email;
    QString name;
    QString department;
    bool isAdmin = false;
    QStringList permissions;

    // An administrator passes every check made here, even with an empty permission list. The votes
    // do not use it: approve looks the e-mail up in the approver lists, so being an administrator
    // gives no vote.
    bool has(const char* right) const { return isAdmin || permissions.contains(QLatin1String(right)); }
};

// Gives nullopt only when the request has no session. A session whose address has no user record
// still makes a caller: the address stands in for the name, and department and permissions stay
// empty.
std::optional<Caller> callerOf(const DevSeed& seed, const DevRequest& r) {
    const QString email = seed.sessionEmail(r);
    if (email.isEmpty()) return std::nullopt;
    // The values follow the order in which the fields of Caller are declared; reordering the
    // struct means reordering this line.
    Caller caller{email, email, {}, seed.admin.configuredAdmins.contains(email, Qt::CaseInsensitive), {}};
    if (const DevUser* user = seed.findUser(email)) {
        caller.name = user->name;
        caller.department = user->department;
        // Either source is enough: a configured administrator stays one even when the user record
        // has isAdmin false.
        caller.isAdmin = caller.isAdmin || user->isAdmin;
        caller.permissions = user->permissions;
    }
    return caller;
}

DevResponse notSignedIn() { return DevResponse::detail(401, QStringLiteral("Sessão inválida ou expirada.")); }
// The text is read as UTF-8 because the messages carry accented letters.
DevResponse invalid(const char* text) { return DevResponse::detail(422, QString::fromUtf8(text)); }
DevResponse notFound() { return DevResponse::detail(404, QStringLiteral("EF não encontrada.")); }

// Addresses compare without regard to case, so the approver lists may be written in another case
// than the session's address.
bool listed(const QStringList& emails, const QString& email) { return emails.contains(email, Qt::CaseInsensitive); }

// Managing one area, whichever it is, is enough here. This widens what a caller sees; the right to
// vote is checked in approve against the EF's own area.
bool managesAny(const DevSuggestionsSeed& seed, const QString& email) {
    for (const auto& area : seed.areas)
        if (listed(area.second, email)) return true;
    return false;
}

// Everyone sees their own EFs; IT, approvers and managers see every one.
bool sees(const DevSuggestionsSeed& seed, const Caller& caller, const Json& suggestion) {
    if (caller.has("suggestions") || caller.has("approvals") || listed(seed.ti, caller.email) ||
        managesAny(seed, caller.email))
        return true;
    // A match on either field makes the caller the author. The name must be identical, the address
    // may differ in case.
    return lenient::textForm(suggestion, "created_by") == caller.name ||
           lenient::textForm(suggestion, "created_by_email").compare(caller.email, Qt::CaseInsensitive) == 0;
}

// Starting from an array makes an empty list come out as [] and not as null.
Json stringArray(const QStringList& list) {
    Json out = Json::array();
    for (const QString& s : list) out.push_back(json::fromQString(s));
    return out;
}

QString nowText() { return QDateTime::currentDateTime().toString(Qt::ISODateWithMs); }

// Keeps the stored order, which puts newly created EFs first because create prepends them. EFs the
// caller may not see are left out without an error.
DevResponse list(DevServer& server, const Caller& caller) {
    DevSuggestionsSeed& seed = server.seed().suggestions;
    Json items = Json::array();
    for (const Json& s : seed.suggestions)
        if (sees(seed, caller, s)) items.push_back(s);
    return DevResponse::json(Json{{"suggestions", std::move(items)}});
}

// Gives the names alone, without the managers' addresses, and needs no right beyond the session.
DevResponse areas(DevServer& server) {
    QStringList names;
    for (const auto& area : server.seed().suggestions.areas) names << area.first;
    return DevResponse::json(Json{{"areas", stringArray(names)}});
}

// All checks come before nextId is touched, so a refused body uses up no id and leaves the seed as
// it was. Author, status and date are set here; values for them in the body are ignored.
DevResponse create(DevServer& server, const Caller& caller, const DevRequest& r) {
    const std::optional<Json> body = r.json();
    if (!body || !body->is_object()) return invalid("Corpo inválido.");
    const Json& message = lenient::member(*body, "message");
    const Json& category = lenient::member(*body, "category");
    const Json& spec = lenient::member(*body, "spec");
    const Json& area = lenient::member(*body, "target_company");
    // A message of nothing but spaces counts as missing, yet an accepted one is stored untrimmed,
    // as it was sent.
    if (!message.is_string() || json::toQString(message.get<std::string>()).trimmed().isEmpty())
        return invalid("Campo message obrigatório.");
    // The category later decides in document which key of the spec holds the title.
    if (!category.is_string() || (category != "melhoria" && category != "bot"))
        return invalid("Categoria inválida.");
    if (!spec.is_object()) return invalid("Campo spec deve ser um objeto.");
    if (!area.is_string()) return invalid("Campo target_company obrigatório.");
    DevSuggestionsSeed& seed = server.seed().suggestions;
    Json s = Json::object();
    // With nextId at 7 the EF becomes "ef-7" and the counter moves to 8. The counter is not
    // lowered when an EF is removed, so a removed id does not come back here.
    s["id"] = json::fromQString(QStringLiteral("ef-%1").arg(seed.nextId++));
    s["message"] = message;
    s["category"] = category;
    s["status"] = "nova";
    s["created_by"] = json::fromQString(caller.name);
    s["created_by_email"] = json::fromQString(caller.email);
    // company is the author's own department; target_company below is the area whose managers vote
    // on the EF.
    s["company"] = json::fromQString(caller.department);
    s["target_company"] = area;
    s["created_at"] = json::fromQString(nowText());
    s["spec"] = spec;
    // The estimate and both vote lists exist from the start, so a client finds the same fields
    // before and after the first vote.
    s["estimate"] = Json::object();
    s["approvals_ti"] = Json::array();
    s["approvals_manager"] = Json::array();
    seed.suggestions.prepend(s);
    return DevResponse::json(s, 201);
}

// Changes just the fields that are sent: {"status":"recusada"} leaves message and estimate alone.
// The right is checked before the id, so a caller without it gets 403 even for an unknown EF.
DevResponse update(DevServer& server, const Caller& caller, DevRequest& r) {
    if (!caller.has("suggestions"))
        return DevResponse::detail(403, QStringLiteral("Sem permissão para alterar EFs."));
    // The pointer leads to the stored EF, so the assignments below change the seed itself.
    Json* s = server.seed().suggestions.find(r.params.value(QStringLiteral("id")));
    if (!s) return notFound();
    const std::optional<Json> body = r.json();
    if (!body || !body->is_object()) return invalid("Corpo inválido.");
    const Json& message = lenient::member(*body, "message");
    const Json& estimate = lenient::member(*body, "estimate");
    const Json& status = lenient::member(*body, "status");
    // All three fields are checked before the first one is written, so a body with one bad field
    // changes nothing. A null field is treated as not sent.
    if (!message.is_null() && !message.is_string()) return invalid("Campo message deve ser texto.");
    if (!estimate.is_null() && !estimate.is_object()) return invalid("Campo estimate deve ser um objeto.");
    // Any of these may follow any other here; the order of the stages is kept by approve alone.
    static const QStringList kStatuses{"nova", "em_analise", "aguardando_gestor", "aprovada", "recusada", "concluida"};
    if (!status.is_null() && (!status.is_string() || !kStatuses.contains(json::toQString(status.get<std::string>()))))
        return invalid("Status inválido.");
    if (message.is_string()) (*s)["message"] = message;
    // The new estimate replaces the old one whole; keys it leaves out are gone.
    if (estimate.is_object()) (*s)["estimate"] = estimate;
    if (status.is_string()) (*s)["status"] = status;
    return DevResponse::json(*s);
}

// Checks the right before looking for the EF, as update does, and answers 404 when no stored id
// matches.
DevResponse removeSuggestion(DevServer& server, const Caller& caller, DevRequest& r) {
    if (!caller.has("suggestions"))
        return DevResponse::detail(403, QStringLiteral("Sem permissão para excluir EFs."));
    QList<Json>& all = server.seed().suggestions.suggestions;
    const QString id = r.params.value(QStringLiteral("id"));
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (lenient::textForm(all[i], "id") != id) continue;
        // Removing shifts the later entries down by one, so the loop must not go on with this
        // index; the return ends it at the first match.
        all.removeAt(i);
        return DevResponse::empty();
    }
    return notFound();
}

// A vote moves the EF as the back end does: IT's approval sends it to the
// managers, every manager of the area approving makes it approved, any
// refusal refuses it.
DevResponse approve(DevServer& server, const Caller& caller, DevRequest& r) {
    // Checks run in a fixed order: the EF, the body, the decision, then for the chosen stage who
    // votes and whether the status allows it. Nothing is stored until all have passed.
    DevSuggestionsSeed& seed = server.seed().suggestions;
    Json* s = seed.find(r.params.value(QStringLiteral("id")));
    if (!s) return notFound();
    const std::optional<Json> body = r.json();
    if (!body || !body->is_object()) return invalid("Corpo inválido.");
    const QString stage = lenient::text(*body, "stage");
    const QString decision = lenient::text(*body, "decision");
    if (decision != QStringLiteral("aprovado") && decision != QStringLiteral("recusado"))
        return invalid("Decisão inválida.");
    // Read before any change; both stages test this value to decide whether the EF is theirs to
    // vote on.
    const QString status = lenient::textForm(*s, "status");
    Json stamp = Json::object();
    stamp["decision"] = json::fromQString(decision);
    // The voter's address comes from the session and not from the body. The managers' stage uses
    // it to find an earlier vote and to match votes to managers.
    stamp["by"] = json::fromQString(caller.email);
    stamp["comment"] = json::fromQString(lenient::textForm(*body, "comment"));
    stamp["at"] = json::fromQString(nowText());
    if (stage == QStringLiteral("ti")) {
        if (!listed(seed.ti, caller.email))
            return DevResponse::detail(403, QStringLiteral("Apenas os aprovadores do TI votam nesta etapa."));
        // One IT vote settles this stage: it moves the status to "aguardando_gestor" or
        // "recusada", so a second IT voter gets 409.
        if (status != QStringLiteral("nova") && status != QStringLiteral("em_analise"))
            return DevResponse::detail(409, QStringLiteral("A EF não está na etapa do TI."));
        (*s)["approvals_ti"].push_back(std::move(stamp));
        (*s)["status"] = decision == QStringLiteral("aprovado") ? "aguardando_gestor" : "recusada";
        return DevResponse::json(*s);
    }
    if (stage != QStringLiteral("manager")) return invalid("Etapa inválida.");
    // An empty list lets nobody through the next check, so past it there is at least one manager
    // to count.
    const QStringList managers = seed.managersOf(lenient::textForm(*s, "target_company"));
    if (!listed(managers, caller.email))
        return DevResponse::detail(403, QStringLiteral("Apenas os gestores da área votam nesta EF."));
    if (status != QStringLiteral("aguardando_gestor"))
        return DevResponse::detail(409, QStringLiteral("A EF não aguarda os gestores."));
    // A reference into the stored EF, so erasing and adding below change the EF that is returned.
    Json& votes = (*s)["approvals_manager"];
    // A manager who votes again replaces the earlier vote instead of adding a second one. The
    // erase invalidates the iterator, so the loop has to stop right after it.
    for (auto it = votes.begin(); it != votes.end(); ++it)
        if (lenient::textForm(*it, "by").compare(caller.email, Qt::CaseInsensitive) == 0) {
            votes.erase(it);
            break;
        }
    votes.push_back(std::move(stamp));
    // One refusal is enough, whatever the others voted. The status then leaves "aguardando_gestor"
    // and later votes get 409.
    if (decision == QStringLiteral("recusado")) {
        (*s)["status"] = "recusada";
    } else {
        // With managers A and B, A's approval leaves B without a vote, so all ends false and the
        // EF keeps waiting; B's approval then makes it "aprovada". The count uses the managers as
        // they are now, so a change through setApprovers between two votes changes whose approval
        // is needed.
        bool all = true;
        for (const QString& manager : managers) {
            bool approved = false;
            for (const Json& vote : votes)
                if (lenient::textForm(vote, "by").compare(manager, Qt::CaseInsensitive) == 0 &&
                    lenient::textForm(vote, "decision") == QStringLiteral("aprovado"))
                    approved = true;
            all = all && approved;
        }
        if (all) (*s)["status"] = "aprovada";
    }
    return DevResponse::json(*s);
}

// The EF rendered as a small real .docx under its title.
DevResponse document(DevServer& server, const Caller& caller, DevRequest& r) {
    DevSuggestionsSeed& seed = server.seed().suggestions;
    const QString id = r.params.value(QStringLiteral("id"));
    const Json* s = seed.find(id);
    if (!s) return notFound();
    // The form selects an unusual answer for this EF; an id without an entry gets the ordinary
    // download with both file names.
    const QString form = seed.documentForms.value(id);
    if (!sees(seed, caller, *s) || form == QStringLiteral("forbidden"))
        return DevResponse::detail(403, QStringLiteral("Sem permissão para baixar esta EF."));
    const char* type = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    // An empty file still answers 200 with the .docx type, and has no Content-Disposition.
    if (form == QStringLiteral("empty")) return DevResponse::text({}, 200, type);
    const Json& spec = lenient::member(*s, "spec");
    // The title is under "nome" in the spec of a "bot" EF and under "titulo" in the others.
    QString title = lenient::textForm(spec, lenient::textForm(*s, "category") == QStringLiteral("bot") ? "nome" : "titulo");
    // A blank title falls back to the id: "ef-7" gives "EF ef-7".
    if (title.trimmed().isEmpty()) title = QStringLiteral("EF ") + id;
    // A name set in documentNames for this id wins over the one built from the title.
    const QString name =
        seed.documentNames.value(id, QStringLiteral("Especificação Funcional - ") + title + QStringLiteral(".docx"));
    DevResponse response = DevResponse::text(sampleDocx(lenient::textForm(*s, "message").split(u'\n')), 200, type);
    QByteArray ascii;
    // The quoted file name must stay ASCII, and a quote inside would end it early, so each such
    // character becomes an underscore: "Especificação" turns into "Especifica__o".
    for (const QChar c : name) ascii += c.unicode() < 128 && c != u'"' ? char(c.unicode()) : '_';
    QByteArray disposition = "attachment; filename=\"" + ascii + "\"";
    // %C3 opens a two-byte UTF-8 sequence that %28 cannot continue, so this name does not decode
    // as UTF-8. The "plain" form sends the ASCII name alone.
    if (form == QStringLiteral("malformed")) disposition += "; filename*=UTF-8''%C3%28" + QUrl::toPercentEncoding(title);
    else if (form != QStringLiteral("plain")) disposition += "; filename*=UTF-8''" + QUrl::toPercentEncoding(name);
    // With "nameless" the document goes out without the header, leaving the client to find a name.
    if (form != QStringLiteral("nameless")) response.headers.append({"Content-Disposition", disposition});
    return response;
}

// Used for both reading and saving, so a PUT answers with just what the next GET would show.
// available_areas is not changed by setApprovers.
Json approversBody(const DevSuggestionsSeed& seed) {
    Json areaList = Json::array();
    for (const auto& [name, managers] : seed.areas)
        areaList.push_back(Json{{"name", json::fromQString(name)}, {"approvers", stringArray(managers)}});
    Json out = Json::object();
    out["ti"] = stringArray(seed.ti);
    out["areas"] = std::move(areaList);
    out["available_areas"] = stringArray(seed.availableAreas);
    return out;
}

// Replaces both lists whole: an area missing from the body is dropped along with its managers.
DevResponse setApprovers(DevServer& server, const Caller& caller, const DevRequest& r) {
    if (!caller.isAdmin) return DevResponse::detail(403, QStringLiteral("Acesso restrito a administradores."));
    const std::optional<Json> body = r.json();
    if (!body || !body->is_object()) return invalid("Corpo inválido.");
    const Json& ti = lenient::member(*body, "ti");
    const Json& areaList = lenient::member(*body, "areas");
    // Both arrays must be there, but may be empty; an empty one clears its list.
    if (!ti.is_array() || !areaList.is_array()) return invalid("Campos ti e areas obrigatórios.");
    QStringList tiEmails;
    for (const Json& e : ti) {
        if (!e.is_string()) return invalid("Aprovadores devem ser textos.");
        tiEmails << json::toQString(e.get<std::string>());
    }
    // The new lists are gathered apart from the seed, so an invalid entry halfway through leaves
    // the current approvers in place.
    QList<QPair<QString, QStringList>> stored;
    for (const Json& a : areaList) {
        const Json& name = lenient::member(a, "name");
        const Json& managers = lenient::member(a, "approvers");
        if (!name.is_string() || !managers.is_array()) return invalid("Área inválida.");
        QStringList emails;
        for (const Json& e : managers) {
            if (!e.is_string()) return invalid("Aprovadores devem ser textos.");
            emails << json::toQString(e.get<std::string>());
        }
        stored.append({json::toQString(name.get<std::string>()), emails});
    }
    DevSuggestionsSeed& seed = server.seed().suggestions;
    seed.ti = tiEmails;
    seed.areas = stored;
    return DevResponse::json(approversBody(seed));
}

// Every call needs a session; `handler` gets its caller.
using CallerHandler = std::function<DevResponse(DevServer&, const Caller&, DevRequest&)>;
// The returned handler keeps a reference to the server, which must outlive its routes. The session
// is looked up at each request and not at registration.
DevServer::Handler signedIn(DevServer& server, CallerHandler handler) {
    return [&server, handler = std::move(handler)](DevRequest& r) {
        const std::optional<Caller> caller = callerOf(server.seed(), r);
        if (!caller) return notSignedIn();
        return handler(server, *caller, r);
    };
}

}  // namespace

void registerSuggestionsRoutes(DevServer& server) {
    server.route("GET", QStringLiteral("/api/suggestions"),
                 signedIn(server, [](DevServer& s, const Caller& c, DevRequest&) { return list(s, c); }));
    server.route("POST", QStringLiteral("/api/suggestions"),
                 signedIn(server, [](DevServer& s, const Caller& c, DevRequest& r) { return create(s, c, r); }));
    server.route("GET", QStringLiteral("/api/suggestions/areas"),
                 signedIn(server, [](DevServer& s, const Caller&, DevRequest&) { return areas(s); }));
    // The placeholder must stay named "id": the handlers read r.params under that key.
    server.route("PUT", QStringLiteral("/api/suggestions/{id}"), signedIn(server, update));
    server.route("DELETE", QStringLiteral("/api/suggestions/{id}"), signedIn(server, removeSuggestion));
    server.route("POST", QStringLiteral("/api/suggestions/{id}/approve"), signedIn(server, approve));
    server.route("GET", QStringLiteral("/api/suggestions/{id}/documento"), signedIn(server, document));
    // Reading the approvers takes just a session; the administrator check for the PUT sits in
    // setApprovers.
    server.route("GET", QStringLiteral("/api/config/approvers"),
                 signedIn(server, [](DevServer& s, const Caller&, DevRequest&) {
                     return DevResponse::json(approversBody(s.seed().suggestions));
                 }));
    server.route("PUT", QStringLiteral("/api/config/approvers"),
                 signedIn(server, [](DevServer& s, const Caller& c, DevRequest& r) { return setApprovers(s, c, r); }));
}
