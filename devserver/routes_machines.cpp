/*
 * Serves the machine inventory out of the server's seed: one route takes a client's report, one
 * lists the machines and one records a command for a machine. The handlers hold a reference to the
 * server and fetch the seed on each request, so the server must outlive its routes. Each of them
 * settles the session first, then the right where one is needed, and only then looks at the path
 * or body.
 */
#include "dev_server.h"
#include "routes.h"

#include <QLoggingCategory>

// The machine inventory: each signed-in client reports its computer; users
// with the "machines" right list them and send commands to one of them.

Q_LOGGING_CATEGORY(lcDevMachines, "tessuro.devserver.machines")

namespace {

DevResponse notSignedIn() { return DevResponse::detail(401, QStringLiteral("Sessão inválida ou expirada.")); }

// An address the seed does not know gives a null user and so no right. Administrators pass without
// having "machines" in their list.
bool mayManageMachines(const DevSeed& seed, const QString& email) {
    const DevUser* user = seed.findUser(email);
    return user && (user->isAdmin || user->permissions.contains(QStringLiteral("machines")));
}

DevResponse noRight() {
    return DevResponse::detail(403, QStringLiteral("Sem permissão para o inventário de máquinas."));
}

}  // namespace

void registerMachinesRoutes(DevServer& server) {
    server.route("POST", QStringLiteral("/api/machines/report"), [&server](DevRequest& r) {
        DevSeed& seed = server.seed();
        const QString email = seed.sessionEmail(r);
        if (email.isEmpty()) return notSignedIn();
        const std::optional<Json> body = r.json();
        // The order of the tests matters: the body may only be dereferenced once it is known to
        // exist, and store() sees objects only. A report that store() turns down ends here too, so
        // it never reaches the reports list.
        if (!body || !body->is_object() || !seed.machines.store(*body))
            return DevResponse::detail(422, QStringLiteral("Relatório de máquina inválido."));
        seed.machines.reports.append({email, *body});
        // The host name and the counts only: the rest is the user's inventory.
        qCInfo(lcDevMachines).noquote() << "machine report from" << lenient::text(*body, "hostname") << "with"
                                        << lenient::array(*body, "disks").size() << "disks and"
                                        << lenient::array(*body, "apps").size() << "apps";
        Json answer = Json::object();
        answer["ok"] = true;
        return DevResponse::json(answer);
    });

    server.route("GET", QStringLiteral("/api/machines"), [&server](DevRequest& r) {
        const DevSeed& seed = server.seed();
        const QString email = seed.sessionEmail(r);
        if (email.isEmpty()) return notSignedIn();
        if (!mayManageMachines(seed, email)) return noRight();
        Json answer = Json::object();
        // Set before the loop, so that an empty inventory still answers with an empty array and
        // not with a missing key.
        answer["machines"] = Json::array();
        for (const Json& machine : seed.machines.machines) answer["machines"].push_back(machine);
        return DevResponse::json(answer);
    });

    // Stands in for delivering the command to the machine: the answer says
    // which machine would have run what.
    server.route("POST", QStringLiteral("/api/machines/{hostname}/command"), [&server](DevRequest& r) {
        DevSeed& seed = server.seed();
        const QString email = seed.sessionEmail(r);
        if (email.isEmpty()) return notSignedIn();
        if (!mayManageMachines(seed, email)) return noRight();
        const QString hostname = r.params.value(QStringLiteral("hostname"));
        const Json* machine = seed.machines.find(hostname);
        if (!machine) return DevResponse::detail(404, QStringLiteral("Máquina não encontrada."));
        const std::optional<Json> body = r.json();
        // A missing or unreadable body ends as an empty command, and so does one made of spaces;
        // both get the 422 below.
        const QString command = body ? lenient::text(*body, "command").trimmed() : QString();
        if (command.isEmpty()) return DevResponse::detail(422, QStringLiteral("Comando vazio."));
        seed.machines.commands.append({email, hostname, command});
        Json answer = Json::object();
        // The prompt uses the name in the stored machine, not the one in the path: "dir" sent to a
        // machine stored as PC-01 answers "PC-01> dir".
        answer["output"] = json::fromQString(lenient::text(*machine, "hostname") + QStringLiteral("> ") + command);
        return DevResponse::json(answer);
    });
}
