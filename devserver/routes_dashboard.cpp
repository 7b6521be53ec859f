/*
 * Serves three read-only routes from the server's seed and supplies the sample data behind them. A
 * request first passes adminOnly, which settles session and role; the route's lambda then checks
 * its query values, if it has any, and calls summary, daily or toolsLog to build the JSON.
 * DevDashboardSeed::standard makes the small data set, and makeLarge can grow it afterwards. The
 * seed is read on each request, so replies follow its current state.
 */
#include "dev_server.h"
#include "routes.h"

// The usage dashboard: group-wide totals, daily series and the tickets the
// assistants opened, for administrators only. The users' list with their
// usage is "/api/dashboard/users" (routes_admin.cpp).

namespace {

DevResponse notSignedIn() { return DevResponse::detail(401, QStringLiteral("Sessão inválida ou expirada.")); }
DevResponse notAdmin() { return DevResponse::detail(403, QStringLiteral("Acesso restrito a administradores.")); }

// Either source is enough: the flag on the user record or the configured list. A listed address
// therefore counts as an administrator even when it has no user record.
bool isAdmin(const DevSeed& seed, const QString& email) {
    const DevUser* user = seed.findUser(email);
    return (user && user->isAdmin) || seed.admin.configuredAdmins.contains(email, Qt::CaseInsensitive);
}

// Wraps a handler with both checks, repeated on each request: no session gives 401, a session
// without the role gives 403, and only then does the handler run. The server is held by reference,
// so it must outlive the returned function.
DevServer::Handler adminOnly(DevServer& server, std::function<DevResponse(DevRequest&)> handler) {
    return [&server, handler = std::move(handler)](DevRequest& r) {
        const QString email = server.seed().sessionEmail(r);
        if (email.isEmpty()) return notSignedIn();
        if (!isAdmin(server.seed(), email)) return notAdmin();
        return handler(r);
    };
}

// A query value that must be a whole number within [low, high].
std::optional<int> wholeQuery(const DevRequest& r, const QString& name, int low, int high) {
    bool ok = false;
    // A missing parameter reads as an empty string, which toInt rejects, so absent, non-numeric
    // and out-of-range values all give nullopt; no default is applied.
    const int value = r.query.queryItemValue(name).toInt(&ok);
    if (!ok || value < low || value > high) return std::nullopt;
    return value;
}

DevResponse summary(const DevSeed& seed) {
    qint64 messages = 0, logins = 0, conversations = 0;
    // The sums come from the usage records but total_users from the user list, so a user without
    // usage raises only the latter.
    for (const DevUsage& u : seed.dashboard.usage) {
        messages += u.messages;
        logins += u.logins;
        conversations += u.conversations;
    }
    Json body = Json::object();
    body["total_users"] = seed.users.size();
    body["total_messages"] = messages;
    body["total_logins"] = logins;
    body["total_conversations"] = conversations;
    return DevResponse::json(body);
}

// Made-up figures that rise and fall over a week, the same on every call.
DevResponse daily(const DevSeed& seed, int days) {
    Json labels = Json::array(), messages = Json::array(), logins = Json::array(), active = Json::array();
    // The range includes lastDay, hence the + 1: with days = 7 it starts six days before it.
    const qint64 firstDay = seed.dashboard.lastDay.toJulianDay() - days + 1;
    for (int i = 0; i < days; ++i) {
        const QDate day = QDate::fromJulianDay(firstDay + i);
        const int weekday = day.dayOfWeek();
        // Qt numbers the days from Monday as 1, so 6 and 7 are the weekend.
        const int busy = weekday >= 6 ? 1 : 4;
        labels.push_back(json::fromQString(day.toString(Qt::ISODate)));
        // The remainder depends on the date alone, so a day keeps its figure whatever range is
        // asked for. Messages run from 120 to 160 on weekdays (4 * 30 plus 0 to 40) and from 30 to
        // 70 at weekends.
        messages.push_back(busy * 30 + int(day.toJulianDay() * 37 % 41));
        logins.push_back(busy * 6 + int(day.toJulianDay() * 13 % 11));
        active.push_back(busy * 4 + int(day.toJulianDay() * 7 % 9));
    }
    Json body = Json::object();
    body["labels"] = std::move(labels);
    body["messages"] = std::move(messages);
    body["logins"] = std::move(logins);
    body["active_users"] = std::move(active);
    return DevResponse::json(body);
}

DevResponse toolsLog(const DevSeed& seed, int offset, int limit) {
    Json items = Json::array();
    const QList<Json>& log = seed.dashboard.toolsLog;
    // An offset past the end gives an empty page, not an error, while total still reports the
    // whole log. With five entries, offset 4 and limit 2 return just the last one.
    for (qsizetype i = offset; i < log.size() && i < qsizetype(offset) + limit; ++i) items.push_back(log[i]);
    Json body = Json::object();
    body["items"] = std::move(items);
    body["total"] = log.size();
    return DevResponse::json(body);
}

Json ticket(const char* timestamp, const char* execution, Json payload) {
    Json item = Json::object();
    item["timestamp"] = timestamp;
    item["execution_id"] = execution;
    item["payload"] = std::move(payload);
    return item;
}

}  // namespace

DevDashboardSeed DevDashboardSeed::standard() {
    DevDashboardSeed d;
    const QString domain = QStringLiteral("@grupodornell.com.br");
    auto use = [&](const char* local, const char* company, const char* lastSeen, int messages, int conversations,
                   int logins, QStringList systems) {
        d.usage.insert(QString::fromUtf8(local) + domain,
                       DevUsage{QString::fromUtf8(company), QString::fromUtf8(lastSeen), messages, conversations,
                                logins, std::move(systems)});
    };
    use("carolina.menezes", "Servitra", "2025-03-07T10:00:00", 412, 58, 96,
        {QStringLiteral("sap"), QStringLiteral("q7"), QStringLiteral("crm")});
    use("rafael.tavares", "Quellon", "2025-03-06T16:42:10", 187, 31, 44, {QStringLiteral("sap")});
    // This company equals "Quellon" only after trimming and ignoring case, and the last-seen value
    // has no time part.
    use("juliana.ribeiro", "quellon ", "2025-03-05", 95, 12, 30, {});
    use("thiago.albuquerque", "Cendral", "2025-03-07T08:15:00Z", 263, 40, 71,
        {QStringLiteral("infra"), QStringLiteral("SAP")});
    use("beatriz.fonseca", "", "2025-02-28T11:00:00", 12, 3, 9, {});

    // The five tickets name their requester in different ways: a plain string here, then an
    // object, a list, the "usuario" key, and lastly not at all.
    Json text = Json::object();
    text["titulo"] = "Impressora do 3º andar sem conexão";
    text["empresa"] = "Servitra";
    text["departamento"] = "Tecnologia da Informação";
    text["tipo_chamado"] = "Incidente";
    text["prioridade"] = "Alta";
    text["descricao"] = "A impressora não aparece na rede desde a manhã.";
    text["usuario_email"] = "carolina.menezes@grupodornell.com.br";
    text["id_chamado"] = 48213;
    text["numero_do_ticket"] = "HD-48213";
    d.toolsLog.append(ticket("2025-03-07T14:05:09.123Z", "48213", text));

    Json object = Json::object();
    object["titulo"] = "Acesso ao SAP bloqueado";
    object["usuario_email"] = Json::object({{"email", "Rafael.Tavares@grupodornell.com.br"}, {"nome", "Rafael"}});
    object["prioridade"] = false;
    object["area"] = "Pesquisa & Desenvolvimento";
    object["anexos"] = Json::array({"tela.png", 2});
    object["detalhes_extras"] = Json::object({{"sistema", "SAP"}, {"tentativas", 3}, {"tempo_medio", 1.5}});
    d.toolsLog.append(ticket("2025-03-06T09:30:00Z", "", object));

    Json list = Json::object();
    list["titulo"] = "Troca de senha da VPN";
    // The first element is empty, so a reader that takes only that one finds no address.
    list["usuario_email"] = Json::array({"", "juliana.ribeiro@grupodornell.com.br"});
    list["id_chamado"] = "48190";
    list["descricao"] = "   ";
    list["valor_estimado"] = 12.0;
    d.toolsLog.append(ticket("2025-03-05T17:20:45", "", list));

    Json older = Json::object();
    older["usuario"] = Json::object({{"email", "thiago.albuquerque@grupodornell.com.br"}});
    // The key is present but empty; the address has to come from "usuario" instead.
    older["usuario_email"] = "";
    older["tipo_chamado"] = "Requisição";
    older["campo_desconhecido"] = nullptr;
    d.toolsLog.append(ticket("2025-03-04", "", older));

    Json system = Json::object();
    system["titulo"] = "Rotina de backup falhou";
    system["empresa"] = "Servitra";
    d.toolsLog.append(ticket("2025-03-03T02:00:00Z", "", system));
    return d;
}

// Adds 2000 users and their usage to what the seed holds, but replaces the ticket log. Values
// derive from the index and lastDay, so the result is repeatable. Users are appended, so a second
// call would list them twice.
void DevDashboardSeed::makeLarge(DevSeed& seed) {
    // The literals 12 and 4 below are the lengths of these two arrays and must change with them.
    static const char* const companies[] = {"Servitra", "Quellon", "Marvesa", "Telmora", "Korvath", "Cendral",
                                            "Farumex", "YKON",     "Velmar",  "Dunter",  "Outro",   ""};
    static const char* const systems[] = {"sap", "q7", "crm", "infra"};
    DevDashboardSeed& d = seed.dashboard;
    for (int i = 0; i < 2000; ++i) {
        DevUser u;
        u.email = QStringLiteral("usuario%1@grupodornell.com.br").arg(i, 4, 10, QLatin1Char('0'));
        u.name = QStringLiteral("Usuário %1").arg(i);
        u.department = QStringLiteral("Operações");
        seed.users << u;
        QStringList used;
        // The low four bits of i pick the systems: 5 is binary 0101 and gives sap and crm, while
        // multiples of 16 give none.
        for (int s = 0; s < 4; ++s)
            if ((i >> s) & 1) used << QString::fromLatin1(systems[s]);
        // For i = 25 the user was last seen 25 days before lastDay at 13:15, with 425 messages, 55
        // conversations and 35 logins.
        const QDate seen = d.lastDay.addDays(-(i % 40));
        d.usage.insert(u.email, DevUsage{QString::fromUtf8(companies[i % 12]),
                                         seen.toString(Qt::ISODate) + QStringLiteral("T%1:15:00").arg(8 + i % 10, 2, 10,
                                                                                                   QLatin1Char('0')),
                                         (i * 37) % 500, (i * 7) % 60, (i * 11) % 120, used});
    }
    d.toolsLog.clear();
    for (int i = 0; i < 50; ++i) {
        Json payload = Json::object();
        payload["titulo"] = json::fromQString(QStringLiteral("Chamado de teste %1").arg(i));
        payload["empresa"] = companies[i % 12];
        payload["prioridade"] = i % 3 == 0 ? "Alta" : "Média";
        // The padding must match the users built above, or the address would name none of them: i
        // = 3 gives 39, so usuario0039.
        payload["usuario_email"] =
            json::fromQString(QStringLiteral("usuario%1@grupodornell.com.br").arg(i * 13 % 2000, 4, 10, QLatin1Char('0')));
        // Each entry is a day older than the one before, which keeps the log newest first, as in
        // standard().
        const QString when = d.lastDay.addDays(-i).toString(Qt::ISODate) + QStringLiteral("T10:00:00Z");
        d.toolsLog.append(ticket(when.toUtf8().constData(), QByteArray::number(60000 + i).constData(), payload));
    }
}

void registerDashboardRoutes(DevServer& server) {
    server.route("GET", QStringLiteral("/api/dashboard/summary"),
                 adminOnly(server, [&server](DevRequest&) { return summary(server.seed()); }));
    server.route("GET", QStringLiteral("/api/dashboard/daily"), adminOnly(server, [&server](DevRequest& r) {
                     const std::optional<int> days = wholeQuery(r, QStringLiteral("days"), 1, server.seed().dashboard.maxDays);
                     if (!days) return DevResponse::detail(422, QStringLiteral("Parâmetro days inválido."));
                     return daily(server.seed(), *days);
                 }));
    server.route("GET", QStringLiteral("/api/dashboard/tools-log"), adminOnly(server, [&server](DevRequest& r) {
                     const std::optional<int> offset = wholeQuery(r, QStringLiteral("offset"), 0, 1000000);
                     const std::optional<int> limit = wholeQuery(r, QStringLiteral("limit"), 1, 200);
                     if (!offset || !limit)
                         return DevResponse::detail(422, QStringLiteral("Parâmetros offset e limit inválidos."));
                     return toolsLog(server.seed(), *offset, *limit);
                 }));
}
