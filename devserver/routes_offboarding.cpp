/*
 * Queues account jobs as JSON objects and plays them out on a timer. The routes put a new job at
 * the front of the seed's jobs and its step names in the queue under the job's id; workOnce takes
 * one name per tick, records the outcome in the job, and finishJob derives the final status. A job
 * goes from pending to running to done, partial or failed, and a retry takes the last two back to
 * pending. The jobs must stay newest first, since onLeave and the worker's choice of the oldest
 * job both read the order of the list as the order in time.
 */
#include "dev_server.h"
#include "routes.h"

#include <QDateTime>
#include <QTimer>

// The HR account actions: jobs queued by the people screen and a worker
// that carries them out step by step, and the directory search that picks
// the people. Rights as the real back end checks them: terminations need
// "desligamento", every other action "gente-gestao"; reading needs either.

namespace {

// The leading "@" is part of the suffix, so a domain that merely ends in the same letters does not
// pass the forwarding check.
const QString kDomain = QStringLiteral("@grupodornell.com.br");

DevResponse notSignedIn() { return DevResponse::detail(401, QStringLiteral("Sessão inválida ou expirada.")); }
DevResponse forbidden() { return DevResponse::detail(403, QStringLiteral("403: sem permissão para esta ação.")); }
DevResponse unprocessable(const QString& text) { return DevResponse::detail(422, text); }

// Written in UTC with a trailing "Z" and whole seconds, so it reads the same whatever the time
// zone of the computer.
QString nowIso() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }

QString text(const Json& map, const char* key) { return lenient::textForm(map, key); }

// An unknown address holds no right; an administrator holds all of them, whatever the list says.
bool holds(const DevSeed& seed, const QString& email, const char* right) {
    const DevUser* user = seed.findUser(email);
    return user && (user->isAdmin || user->permissions.contains(QString::fromUtf8(right)));
}
bool mayRead(const DevSeed& seed, const QString& email) {
    return holds(seed, email, "gente-gestao") || holds(seed, email, "desligamento");
}
// The right an action of `type` needs.
const char* rightFor(const QString& type) {
    return type == QLatin1String("desligamento") ? "desligamento" : "gente-gestao";
}
// These types block an account for a while: they need a return date, may start on a later day and
// are the ones onLeave lists.
bool isTemporary(const QString& type) {
    return type == QLatin1String("licenca") || type == QLatin1String("ferias") || type == QLatin1String("afastamento");
}

// The names are more than labels: workOnce looks them up in the seed's failingSteps, and a retry
// reads them back from the job's steps to fill the queue. Renaming one here means renaming it in
// the seed as well. A termination gives four steps, or five with forwarding, which is placed
// before the licence is revoked.
QStringList stepsFor(const QString& type, bool forwards) {
    if (type == QLatin1String("desligamento")) {
        QStringList steps{QStringLiteral("Bloquear conta"), QStringLiteral("Remover dos grupos"),
                          QStringLiteral("Converter caixa em compartilhada")};
        if (forwards) steps << QStringLiteral("Redirecionar e-mails");
        steps << QStringLiteral("Revogar licença");
        return steps;
    }
    if (type == QLatin1String("reativacao"))
        return {QStringLiteral("Desbloquear conta"), QStringLiteral("Restaurar grupos")};
    // Reached by each type not named above; the callers in this file pass only the temporary ones.
    return {QStringLiteral("Bloquear conta"), QStringLiteral("Agendar reativação")};
}

Json step(const QString& name, bool ok, const QString& detail) {
    Json s = Json::object();
    s["name"] = name.toStdString();
    s["ok"] = ok;
    s["detail"] = detail.toStdString();
    return s;
}

// The pointer leads into seed.jobs, so it must not be kept across a change to that list, such as
// the prepend of a new job. An unknown id gives null, which the routes turn into a 404.
Json* findJob(DevOffboardingSeed& seed, const QString& id) {
    for (Json& job : seed.jobs)
        if (text(job, "id") == id) return &job;
    return nullptr;
}

// The people the search can find: the seed's users, the Graph stand-in's
// members and the offboarding seed's own.
QList<DevOffboardingPerson> directory(const DevSeed& seed) {
    QList<DevOffboardingPerson> people;
    // The order of the three sources decides which entry findPerson returns when an address occurs
    // in more than one. The seed's own users carry no account state and count as enabled.
    for (const DevUser& u : seed.users) people << DevOffboardingPerson{u.name, u.email, u.department, true};
    // A member without a mail address is listed under the principal name, and one whose account
    // state is unknown counts as disabled.
    for (const DevDirectoryMember& m : seed.directory.members)
        people << DevOffboardingPerson{m.displayName, m.mail.value_or(m.userPrincipalName),
                                       m.department.value_or(QString()).trimmed(), m.accountEnabled.value_or(false)};
    people << seed.offboarding.people;
    return people;
}

// Entries without an address are passed over, so an empty e-mail in a request matches nobody. The
// result points into `people`, which the caller must keep alive while using it.
const DevOffboardingPerson* findPerson(const QList<DevOffboardingPerson>& people, const QString& email) {
    for (const DevOffboardingPerson& p : people)
        if (!p.email.isEmpty() && p.email.compare(email, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

// Builds a pending job and uses up an id, but stores nothing: the caller must fill the queue under
// that id and put the job in the list. With nextId at 6 the job becomes "job-6" and the next one
// "job-7". Fields without a value are set to null, so the keys are there from the start.
Json newJob(DevOffboardingSeed& seed, const QString& email, const QString& name, const QString& type,
            const QString& reason, const QString& createdBy) {
    Json job = Json::object();
    job["id"] = QStringLiteral("job-%1").arg(seed.nextId++).toStdString();
    job["target_email"] = email.toStdString();
    job["target_name"] = name.toStdString();
    job["type"] = type.toStdString();
    job["status"] = "pending";
    job["reason"] = reason.toStdString();
    job["return_date"] = nullptr;
    job["agendado_para"] = nullptr;
    job["auto_reactivate_cancelled"] = false;
    job["mail_forward_to"] = nullptr;
    job["created_by"] = createdBy.toStdString();
    job["created_at"] = nowIso().toStdString();
    job["finished_at"] = nullptr;
    job["steps"] = Json::array();
    return job;
}

// Temporary blocks carried out whose person has not been reactivated since.
Json onLeave(const DevOffboardingSeed& seed) {
    Json list = Json::array();
    // Holds the people already settled, either by a later reactivation or by a block already
    // listed. With a finished reactivation in front of a finished leave, the leave is skipped;
    // with the leave in front, it is listed before the older reactivation is reached.
    QSet<QString> reactivated;
    // Newest first: a reactivation seen before a block is later than it.
    for (const Json& job : seed.jobs) {
        // Lower case, so that two spellings of one address count as the same person.
        const QString email = text(job, "target_email").toLower();
        const QString type = text(job, "type");
        if (type == QLatin1String("reativacao")) {
            // Only a finished reactivation ends the leave; while it is pending, or after it
            // failed, the person stays on the list.
            if (text(job, "status") == QLatin1String("done")) reactivated.insert(email);
            continue;
        }
        if (!isTemporary(type) || reactivated.contains(email)) continue;
        // A partial block had at least one step succeed, so it counts. Pending, running and failed
        // ones are passed over without marking the person, so an older block that was carried out
        // can still be listed.
        if (text(job, "status") != QLatin1String("done") && text(job, "status") != QLatin1String("partial")) continue;
        reactivated.insert(email);  // one row per person: the latest block
        list.push_back(job);
    }
    return list;
}

// Derives the status from the recorded steps alone: all ok gives "done", a mix "partial", and only
// failures "failed". A job without steps has no failure and therefore ends as "done".
void finishJob(Json& job) {
    bool anyOk = false;
    bool anyFailed = false;
    // The conditional picks which of the two flags is set, so each step raises exactly one of
    // them.
    for (const Json& s : job["steps"]) (lenient::isTrue(s, "ok") ? anyOk : anyFailed) = true;
    job["status"] = !anyFailed ? "done" : (anyOk ? "partial" : "failed");
    job["finished_at"] = nowIso().toStdString();
}

// One step of the worker: the running job's next step, else the oldest
// pending job whose start has come.
void workOnce(DevOffboardingSeed& seed) {
    // A worker that is not online leaves lastSeenMs alone as well, so the age in worker-status
    // keeps growing while it is away.
    if (seed.worker != DevOffboardingSeed::Worker::online) return;
    seed.lastSeenMs = QDateTime::currentMSecsSinceEpoch();
    Json* job = nullptr;
    // There is no break, so with several running jobs the last match wins, which is the oldest
    // because the list is newest first.
    for (Json& j : seed.jobs)
        if (text(j, "status") == QLatin1String("running")) job = &j;
    if (!job) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Walked from the back to take the oldest job first, as new ones are put in front.
        for (auto it = seed.jobs.rbegin(); it != seed.jobs.rend(); ++it) {
            if (text(*it, "status") != QLatin1String("pending")) continue;
            const QString start = text(*it, "agendado_para");
            if (!start.isEmpty()) {
                QDateTime at = QDateTime::fromString(start, Qt::ISODate);
                // A job whose start lies ahead is skipped, not waited for, so a newer job that is
                // due can overtake it. A start that cannot be read as a date does not hold the job
                // back.
                if (at.isValid() && at > now) continue;
            }
            job = &*it;
            break;
        }
        if (!job) return;
        (*job)["status"] = "running";
        // Taking up a job uses a tick of its own, so clients can see it running before its first
        // step is recorded. A job of four steps needs five ticks: one to start and four for the
        // steps, the last of which also finishes it.
        return;
    }
    const QString id = text(*job, "id");
    // The subscript adds an empty list when the id has none. A running job without queued steps is
    // then finished by the next branch, which also removes that entry.
    QStringList& queue = seed.queue[id];
    if (queue.isEmpty()) {
        finishJob(*job);
        seed.queue.remove(id);
        return;
    }
    // `queue` refers to the stored list, so the step is gone from the seed at once. The reference
    // must not be used after the remove() below.
    const QString name = queue.takeFirst();
    const QString email = text(*job, "target_email").toLower();
    // The seed's failures apply only until the job has been retried, and are looked up by the
    // address in lower case. A failed step does not stop the job: the remaining steps still run,
    // which is how a job comes to be partial.
    const bool fails = !seed.retried.contains(id) && seed.failingSteps.value(email).contains(name);
    (*job)["steps"].push_back(
        step(name, !fails, fails ? QStringLiteral("O serviço de diretório recusou a operação.") : QString()));
    if (queue.isEmpty()) {
        finishJob(*job);
        seed.queue.remove(id);
    }
}

// Wraps a handler so that it runs only with a valid session and receives a non-empty e-mail.
// Rights are left to the handler, because they differ by route and sometimes by the type of the
// job.
DevServer::Handler guarded(DevServer& server, std::function<DevResponse(DevRequest&, const QString& email)> handler) {
    return [&server, handler = std::move(handler)](DevRequest& r) {
        const QString email = server.seed().sessionEmail(r);
        if (email.isEmpty()) return notSignedIn();
        return handler(r, email);
    };
}

Json jobsBody(Json list) {
    Json body = Json::object();
    body["jobs"] = std::move(list);
    return body;
}

}  // namespace

void registerOffboardingRoutes(DevServer& server) {
    // The timer is a child of the server and is destroyed with it, so its callback cannot outlive
    // the reference it holds.
    auto* worker = new QTimer(&server);
    // Single shot and started again after each step, so the step time is read afresh every round
    // and a change to it takes effect from the next start.
    worker->setSingleShot(true);
    QObject::connect(worker, &QTimer::timeout, &server, [&server, worker] {
        workOnce(server.seed().offboarding);
        // At least 10 ms, so a step time of zero does not keep the event loop busy: 0 becomes 10,
        // while 250 stays 250.
        worker->start(std::max<qint64>(10, server.seed().offboarding.workerStepTime.count()));
    });
    worker->start(std::max<qint64>(10, server.seed().offboarding.workerStepTime.count()));
    // Counts as a first sign of life, so that worker-status gives a sensible age before the first
    // tick.
    server.seed().offboarding.lastSeenMs = QDateTime::currentMSecsSinceEpoch();

    server.route("GET", QStringLiteral("/api/offboarding/jobs"), guarded(server, [&server](DevRequest&, const QString& email) {
        if (!mayRead(server.seed(), email)) return forbidden();
        Json list = Json::array();
        for (const Json& job : server.seed().offboarding.jobs) list.push_back(job);
        return DevResponse::json(jobsBody(std::move(list)));
    }));

    server.route("GET", QStringLiteral("/api/offboarding/on-leave"), guarded(server, [&server](DevRequest&, const QString& email) {
        if (!mayRead(server.seed(), email)) return forbidden();
        return DevResponse::json(jobsBody(onLeave(server.seed().offboarding)));
    }));

    server.route("GET", QStringLiteral("/api/offboarding/worker-status"), guarded(server, [&server](DevRequest&, const QString& email) {
        if (!mayRead(server.seed(), email)) return forbidden();
        const DevOffboardingSeed& seed = server.seed().offboarding;
        Json body = Json::object();
        // Whole seconds, rounded down: 2900 ms gives 2.
        const qint64 age = (QDateTime::currentMSecsSinceEpoch() - seed.lastSeenMs) / 1000;
        switch (seed.worker) {
        case DevOffboardingSeed::Worker::online: body["seconds_ago"] = age; break;
        // Starts from five minutes and grows from there, as a late worker does not refresh
        // lastSeenMs: an age of 12 is reported as 312.
        case DevOffboardingSeed::Worker::late: body["seconds_ago"] = 300 + age; break;
        // Null tells the client that there is no sign of the worker at all, which differs from 0,
        // seen just now.
        case DevOffboardingSeed::Worker::silent: body["seconds_ago"] = nullptr; break;
        }
        // Jobs scheduled for a later day are counted too, not only those the worker could take
        // now.
        qint64 pending = 0;
        for (const Json& job : seed.jobs)
            if (text(job, "status") == QLatin1String("pending")) ++pending;
        body["pending"] = pending;
        return DevResponse::json(body);
    }));

    // All checks on the request as a whole come before the first job is made, so a 422 or 403
    // leaves nothing behind. After that each address stands alone: unknown ones go to "rejected"
    // and the others still get their job.
    server.route("POST", QStringLiteral("/api/offboarding/jobs/bulk"), guarded(server, [&server](DevRequest& r, const QString& email) {
        const std::optional<Json> body = r.json();
        if (!body || !body->is_object() || !lenient::member(*body, "emails").is_array())
            return unprocessable(QStringLiteral("Lista de e-mails obrigatória."));
        const QString type = text(*body, "type");
        if (type != QLatin1String("desligamento") && !isTemporary(type))
            return unprocessable(QStringLiteral("Tipo de ação desconhecido."));
        // Must follow the check of the type, because the type decides which right is needed.
        if (!holds(server.seed(), email, rightFor(type))) return forbidden();
        const QString returnDate = text(*body, "return_date");
        const QString startDate = text(*body, "start_date");
        if (isTemporary(type) && returnDate.isEmpty())
            return unprocessable(QStringLiteral("Data de retorno obrigatória."));
        const QString forward = text(*body, "mail_forward_to").trimmed().toLower();
        // The length test refuses the bare domain, which ends with the suffix but has nothing in
        // front of it.
        if (!forward.isEmpty() && (!forward.endsWith(kDomain) || forward.size() <= kDomain.size()))
            return unprocessable(QStringLiteral("Redirecionamento só para endereços do grupo."));
        DevOffboardingSeed& seed = server.seed().offboarding;
        // Built once for the whole request and kept until the loop ends, since `person` points
        // into it.
        const QList<DevOffboardingPerson> people = directory(server.seed());
        Json created = Json::array();
        Json rejected = Json::array();
        for (const Json& item : lenient::member(*body, "emails")) {
            const QString target = lenient::textFormOf(item).trimmed().toLower();
            const DevOffboardingPerson* person = findPerson(people, target);
            if (!person) {
                Json no = Json::object();
                no["email"] = target.toStdString();
                no["reason"] = "conta não encontrada no diretório";
                rejected.push_back(std::move(no));
                continue;
            }
            // The name comes from the directory and not from the request; the address is stored in
            // lower case.
            Json job = newJob(seed, target, person->displayName, type, text(*body, "reason"), email);
            if (isTemporary(type)) {
                job["return_date"] = returnDate.toStdString();
                // The day becomes midnight UTC, the form workOnce compares with the clock:
                // "2030-01-10" is stored as "2030-01-10T00:00:00Z". Without a start date the field
                // stays null and the job is ready for the worker at once.
                if (!startDate.isEmpty()) job["agendado_para"] = (startDate + QStringLiteral("T00:00:00Z")).toStdString();
            }
            if (!forward.isEmpty()) job["mail_forward_to"] = forward.toStdString();
            seed.queue.insert(text(job, "id"), stepsFor(type, !forward.isEmpty()));
            created.push_back(job["id"]);
            // Has to come last, as the move empties `job` and its id is read twice above. Two
            // addresses A and B leave B in front of A, and the worker, reading from the back,
            // still starts with A.
            seed.jobs.prepend(std::move(job));
        }
        Json out = Json::object();
        out["created"] = std::move(created);
        out["rejected"] = std::move(rejected);
        return DevResponse::json(out);
    }));

    // Creates one reactivation. Unlike the bulk route it does not look the person up: the name is
    // stored as sent, and the address only has to be non-empty.
    server.route("POST", QStringLiteral("/api/offboarding/jobs"), guarded(server, [&server](DevRequest& r, const QString& email) {
        const std::optional<Json> body = r.json();
        if (!body || !body->is_object()) return unprocessable(QStringLiteral("Corpo inválido."));
        if (text(*body, "type") != QLatin1String("reativacao"))
            return unprocessable(QStringLiteral("Só reativações são criadas uma a uma."));
        if (!holds(server.seed(), email, "gente-gestao")) return forbidden();
        const QString target = text(*body, "target_email").trimmed().toLower();
        if (target.isEmpty()) return unprocessable(QStringLiteral("E-mail do colaborador obrigatório."));
        DevOffboardingSeed& seed = server.seed().offboarding;
        Json job = newJob(seed, target, text(*body, "target_name"), QStringLiteral("reativacao"), text(*body, "reason"), email);
        seed.queue.insert(text(job, "id"), stepsFor(QStringLiteral("reativacao"), false));
        Json out = Json::object();
        // Copied into the answer before the original is moved into the list.
        out["job"] = job;
        seed.jobs.prepend(std::move(job));
        return DevResponse::json(out, 201);
    }));

    server.route("POST", QStringLiteral("/api/offboarding/jobs/{id}/postpone"), guarded(server, [&server](DevRequest& r, const QString& email) {
        if (!holds(server.seed(), email, "gente-gestao")) return forbidden();
        Json* job = findJob(server.seed().offboarding, r.params.value(QStringLiteral("id")));
        if (!job) return DevResponse::detail(404, QStringLiteral("Ação não encontrada."));
        const std::optional<Json> body = r.json();
        const QString day = body ? text(*body, "return_date") : QString();
        // A missing body gives an empty text, which is no valid date either. A day that does not
        // exist, such as "2030-02-30", is refused, so the text stored below can be read as a date.
        if (!QDate::fromString(day, Qt::ISODate).isValid()) return unprocessable(QStringLiteral("Data inválida."));
        (*job)["return_date"] = day.toStdString();
        return DevResponse::json(*job);
    }));

    server.route("POST", QStringLiteral("/api/offboarding/jobs/{id}/auto-reactivation"), guarded(server, [&server](DevRequest& r, const QString& email) {
        if (!holds(server.seed(), email, "gente-gestao")) return forbidden();
        Json* job = findJob(server.seed().offboarding, r.params.value(QStringLiteral("id")));
        if (!job) return DevResponse::detail(404, QStringLiteral("Ação não encontrada."));
        const std::optional<Json> body = r.json();
        // Only a real JSON boolean will do. Without this test, a missing field or the text "true"
        // could not be told from a deliberate choice.
        if (!body || !lenient::member(*body, "cancelled").is_boolean())
            return unprocessable(QStringLiteral("Campo cancelled obrigatório."));
        (*job)["auto_reactivate_cancelled"] = lenient::isTrue(*body, "cancelled");
        return DevResponse::json(*job);
    }));

    server.route("POST", QStringLiteral("/api/offboarding/jobs/{id}/retry"), guarded(server, [&server](DevRequest& r, const QString& email) {
        DevOffboardingSeed& seed = server.seed().offboarding;
        Json* job = findJob(seed, r.params.value(QStringLiteral("id")));
        if (!job) return DevResponse::detail(404, QStringLiteral("Ação não encontrada."));
        // The job has to be found first, because the right depends on its type; an unknown id
        // therefore answers 404 before rights are looked at.
        if (!holds(server.seed(), email, rightFor(text(*job, "type")))) return forbidden();
        const QString status = text(*job, "status");
        // Pending and running jobs still have steps in the queue, which the insert below would
        // overwrite.
        if (status != QLatin1String("failed") && status != QLatin1String("partial"))
            return DevResponse::detail(409, QStringLiteral("Só ações com falha podem ser refeitas."));
        QStringList again;
        Json kept = Json::array();
        // Splits the steps: those that succeeded stay in the job, and the names of the failed ones
        // form the new queue in their old order. With three ok and one failed, three are kept and
        // one is queued; once it succeeds, finishJob sees four ok steps and sets "done".
        for (const Json& s : (*job)["steps"]) {
            if (lenient::isTrue(s, "ok"))
                kept.push_back(s);
            else
                again << text(s, "name");
        }
        (*job)["steps"] = std::move(kept);
        (*job)["status"] = "pending";
        (*job)["finished_at"] = nullptr;
        const QString id = text(*job, "id");
        seed.queue.insert(id, again);
        // From now on workOnce ignores the seed's failures for this job, so the repeated steps
        // succeed.
        seed.retried.insert(id);
        Json out = Json::object();
        // A copy, so that "only_steps" appears in this answer alone and not in the stored job.
        out["job"] = *job;
        Json names = Json::array();
        for (const QString& n : again) names.push_back(n.toStdString());
        out["job"]["only_steps"] = std::move(names);
        return DevResponse::json(out);
    }));

    server.route("GET", QStringLiteral("/api/directory/users"), guarded(server, [&server](DevRequest& r, const QString& email) {
        if (!mayRead(server.seed(), email)) return forbidden();
        // Decoded in full, so that accented letters sent percent-encoded can match the names.
        const QString q = r.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed().toLower();
        Json users = Json::array();
        // A shorter search is not an error: it answers with an empty list and never walks the
        // directory.
        if (q.size() >= 2) {
            for (const DevOffboardingPerson& p : directory(server.seed())) {
                if (!p.displayName.toLower().contains(q) && !p.email.toLower().contains(q)) continue;
                Json u = Json::object();
                u["display_name"] = p.displayName.toStdString();
                u["email"] = p.email.toStdString();
                u["department"] = p.department.toStdString();
                u["account_enabled"] = p.accountEnabled;
                users.push_back(std::move(u));
            }
        }
        Json body = Json::object();
        body["users"] = std::move(users);
        return DevResponse::json(body);
    }));
}

// Builds the sample people and a history in which each job has already ended, so the queue needs
// no entries. Dates are counted from the moment of the call, which keeps the sample current on any
// day. The ids "job-1" to "job-5" are taken here, and findJob returns the first match, so new ids
// must not repeat them.
DevOffboardingSeed DevOffboardingSeed::standard() {
    DevOffboardingSeed seed;
    auto person = [](const char* name, const char* email, const char* dept, bool enabled) {
        return DevOffboardingPerson{QString::fromUtf8(name), QString::fromUtf8(email), QString::fromUtf8(dept), enabled};
    };
    seed.people = {
        person("Fernanda Lopes", "fernanda.lopes@grupodornell.com.br", "Comercial", true),
        person("Gustavo Reis", "gustavo.reis@grupodornell.com.br", "Logística", true),
        person("Ana Beatriz Souza", "ana.souza@grupodornell.com.br", "Comercial", true),
        person("Eduardo Maia", "eduardo.maia@grupodornell.com.br", "Comercial", false),
        // A directory entry without an address: it cannot be chosen.
        person("Sala de Reuniões Comercial", "", "Comercial", true),
    };
    // One step of a termination and one of a temporary block, so either kind ends as partial for
    // this person at first and as done after a retry. The key is in lower case because workOnce
    // looks it up that way.
    seed.failingSteps.insert(QStringLiteral("fernanda.lopes@grupodornell.com.br"),
                             {QStringLiteral("Revogar licença"), QStringLiteral("Agendar reativação")});

    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto iso = [](const QDateTime& t) { return t.toString(Qt::ISODate).toStdString(); };
    auto day = [](int days) { return QDate::currentDate().addDays(days).toString(Qt::ISODate).toStdString(); };
    auto job = [&](const char* id, const char* email, const char* name, const char* type, const char* status,
                   const char* reason, int ageDays) {
        Json j = Json::object();
        j["id"] = id;
        j["target_email"] = email;
        j["target_name"] = name;
        j["type"] = type;
        j["status"] = status;
        j["reason"] = reason;
        j["return_date"] = nullptr;
        j["agendado_para"] = nullptr;
        j["auto_reactivate_cancelled"] = false;
        j["mail_forward_to"] = nullptr;
        j["created_by"] = "juliana.ribeiro@grupodornell.com.br";
        j["created_at"] = iso(now.addDays(-ageDays));
        // Each job made here counts as finished 40 seconds after its creation, so the helper does
        // not suit a pending or running one.
        j["finished_at"] = iso(now.addDays(-ageDays).addSecs(40));
        j["steps"] = Json::array();
        return j;
    };
    Json leave = job("job-4", "ana.souza@grupodornell.com.br", "Ana Beatriz Souza", "licenca", "done",
                     "Licença maternidade", 3);
    leave["return_date"] = day(2);
    leave["steps"] = Json::array({step(QStringLiteral("Bloquear conta"), true, {}),
                                  step(QStringLiteral("Agendar reativação"), true, QStringLiteral("retorno programado"))});
    // Keeps the null return date, so the on-leave list also has a row without one.
    Json absence = job("job-5", "renata.duarte@grupodornell.com.br", "Renata Duarte", "afastamento", "done",
                       "Afastamento médico", 2);
    absence["steps"] = Json::array({step(QStringLiteral("Bloquear conta"), true, {})});
    Json holidays = job("job-3", "gustavo.reis@grupodornell.com.br", "Gustavo Reis", "ferias", "done", "", 5);
    holidays["return_date"] = day(20);
    holidays["auto_reactivate_cancelled"] = true;
    holidays["steps"] = Json::array({step(QStringLiteral("Bloquear conta"), true, {}),
                                     step(QStringLiteral("Agendar reativação"), true, {})});
    // Failed although each recorded step is ok. A retry keeps all three steps and queues none; the
    // worker sets the job running, finds the queue empty on the next tick and finishes it as done.
    Json divergent = job("job-2", "eduardo.maia@grupodornell.com.br", "Eduardo Maia", "desligamento", "failed",
                         "Fim de contrato", 9);
    divergent["mail_forward_to"] = "rafael.tavares@grupodornell.com.br";
    divergent["steps"] = Json::array({step(QStringLiteral("Bloquear conta"), true, {}),
                                      step(QStringLiteral("Remover dos grupos"), true, QStringLiteral("4 grupos")),
                                      step(QStringLiteral("Revogar licença"), true, {})});
    Json done = job("job-1", "marcos.lima@grupodornell.com.br", "Marcos Lima", "desligamento", "done", "Pedido de demissão", 30);
    done["steps"] = Json::array({step(QStringLiteral("Bloquear conta"), true, {}),
                                 step(QStringLiteral("Remover dos grupos"), true, {}),
                                 step(QStringLiteral("Converter caixa em compartilhada"), true, {}),
                                 step(QStringLiteral("Revogar licença"), true, {})});
    // Newest first by age in days: 2, 3, 5, 9 and 30. The first three are finished temporary
    // blocks with no reactivation after them, so onLeave returns exactly those.
    seed.jobs = {absence, leave, holidays, divergent, done};
    return seed;
}
