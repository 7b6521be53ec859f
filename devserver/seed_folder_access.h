/*
 * Keeps folder requests as JSON records, each carrying its own status, steps and log, beside the
 * settings for the shares and the worker. standard builds the starting state: a local helper
 * appends a record with blank decision fields, and the code after it fills in later events through
 * the returned pointer. find gives access to the stored record itself, so changes made through it
 * stay in the seed.
 */
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

// Network-folder access requests as the back end keeps them, the shares its
// worker may change, and how fast the worker moves.
struct DevFolderAccessSeed {
    QList<Json> requests;  // newest last
    // A path must lie in one of these (case-insensitive, at a backslash).
    QStringList allowedShares;
    // The worker fails at "aplicar_acl" on these.
    QStringList failingShares;
    // One worker step (a status or a log line) every this long.
    std::chrono::milliseconds workerStepTime{3000};
    // Starts above the numbers in fa-101 and fa-102, so counting up from here does not repeat a
    // seeded id.
    int nextId = 500;

    // The pointer leads into `requests`; do not keep it across adding or removing requests, which
    // may move the elements. Null when no id matches.
    Json* find(const QString& id) {
        for (Json& r : requests)
            if (lenient::textForm(r, "id") == id) return &r;
        return nullptr;
    }

    static Json event(const char* at, const char* code, const char* by, const char* detail = "") {
        // The key and value pairs become a JSON object holding its own copies of the strings, so
        // callers may pass c_str() of a temporary.
        return Json{{"at", at}, {"event", code}, {"by", by}, {"detail", detail}};
    }

    static DevFolderAccessSeed standard() {
        DevFolderAccessSeed seed;
        seed.allowedShares = {QStringLiteral("\\\\fs01\\financeiro"), QStringLiteral("\\\\fs01\\pesquisa"),
                              QStringLiteral("\\\\fs02\\rh"), QStringLiteral("\\\\fs09\\legado")};
        // Also listed in allowedShares, so a path there counts as allowed and the failure comes
        // only at the worker's "aplicar_acl" step.
        seed.failingShares = {QStringLiteral("\\\\fs09\\legado")};
        const std::string d = "@grupodornell.com.br";
        auto request = [&](const char* id, const std::string& requester, const char* name, const char* path,
                           const char* permission, const char* area, const char* status, const char* created) {
            Json r = Json::object();
            r["id"] = id;
            r["requester"] = requester + d;
            r["requester_name"] = name;
            r["folder_path"] = path;
            r["permission"] = permission;
            r["area"] = area;
            r["justification"] = "";
            r["status"] = status;
            r["approver"] = "";
            r["comment"] = "";
            r["created_at"] = created;
            // An empty text, not null or a missing key, stands for what has not happened yet;
            // fa-102 keeps it so.
            r["decided_at"] = "";
            r["finished_at"] = "";
            r["revoke_by"] = "";
            r["steps"] = Json::array();
            r["log"] = Json::array({event(created, "solicitado", (requester + d).c_str())});
            seed.requests << r;
            return &seed.requests.last();
        };
        // Fill this record before the next request() call, whose append may move it and leave the
        // pointer dangling. Its times must agree: finished_at equals the last log entry, 15:02:10.
        Json* granted = request("fa-101", "beatriz.fonseca", "Beatriz Fonseca", "\\\\fs01\\pesquisa\\orcamentos",
                                "leitura", "Pesquisa & Desenvolvimento", "concedido", "2026-12-01T13:05:00Z");
        (*granted)["justification"] = "Conferir os orçamentos dos projetos.";
        (*granted)["approver"] = "rafael.tavares" + d;
        (*granted)["decided_at"] = "2026-12-01T15:00:00Z";
        (*granted)["finished_at"] = "2026-12-01T15:02:10Z";
        (*granted)["steps"] = Json::array({Json{{"name", "validar_pasta"}, {"ok", true}, {"detail", ""}},
                                           Json{{"name", "aplicar_acl"}, {"ok", true}, {"detail", "Leitura"}}});
        (*granted)["log"].push_back(event("2026-12-01T15:00:00Z", "aprovado", ("rafael.tavares" + d).c_str()));
        (*granted)["log"].push_back(event("2026-12-01T15:01:00Z", "worker_assumiu", "worker"));
        (*granted)["log"].push_back(event("2026-12-01T15:01:30Z", "ok:validar_pasta", "worker"));
        (*granted)["log"].push_back(event("2026-12-01T15:02:10Z", "ok:aplicar_acl", "worker", "Leitura"));
        Json* old = request("fa-102", "juliana.ribeiro", "Juliana Ribeiro", "\\\\fs01\\financeiro\\folha",
                            "escrita", "Financeiro", "pendente", "2026-12-10T11:00:00Z");
        (*old)["justification"] = "Fechamento da folha de dezembro.";
        return seed;
    }
};
