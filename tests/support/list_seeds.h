/*
 * Builds benchmark records whose fields depend only on their index, so each run gets the same
 * data. Remainders of the index by small numbers vary the type, status and optional texts.
 * `peopleJobs` returns a new array, while `addFolderHistory` adds to a seed that the caller owns.
 */
#pragma once

// Long lists for the benchmarks, seeded into the in-process stand-in.

#include "core/json.h"
#include "seed_folder_access.h"

#include <QString>

#include <string>

namespace listseeds {

// `count` finished HR jobs of four steps each, of every type.
inline Json peopleJobs(int count) {
    Json jobs = Json::array();
    const char* types[] = {"desligamento", "licenca", "ferias", "afastamento", "reativacao"};
    // "done" stands twice, so half the jobs have it. Four statuses against five types bring every
    // pairing once in 20 jobs.
    const char* statuses[] = {"done", "partial", "failed", "done"};
    for (int i = 0; i < count; ++i) {
        Json job = Json::object();
        job["id"] = "bench-" + std::to_string(i);
        job["target_email"] = "pessoa" + std::to_string(i) + "@grupodornell.com.br";
        job["target_name"] = "Pessoa de Teste " + std::to_string(i);
        job["type"] = types[i % 5];
        job["status"] = statuses[i % 4];
        // Jobs 0, 3, 6 and so on have no reason, which gives the list both cases.
        job["reason"] = i % 3 ? "Fim de contrato" : "";
        job["created_by"] = "juliana.ribeiro@grupodornell.com.br";
        job["created_at"] = "2026-12-01T10:00:00Z";
        job["finished_at"] = "2026-12-01T10:02:00Z";
        Json steps = Json::array();
        for (int s = 0; s < 4; ++s) {
            Json step = Json::object();
            step["name"] = "Passo " + std::to_string(s);
            // Only the fourth step of a "partial" job (1, 5, 9 and so on) is not ok, in keeping
            // with `statuses`.
            step["ok"] = !(i % 4 == 1 && s == 3);
            step["detail"] = "";
            steps.push_back(std::move(step));
        }
        job["steps"] = std::move(steps);
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// `count` decided folder-access requests of `requester`, each with its log.
inline void addFolderHistory(DevFolderAccessSeed& seed, const QString& requester, int count) {
    const std::string who = requester.toStdString();
    for (int i = 0; i < count; ++i) {
        // Starting at 1000 keeps the number four digits wide up to 9000 requests. A second call on
        // the same seed repeats the ids from fa-b1000.
        const std::string n = std::to_string(1000 + i);
        // Days run from 1 to 28 and start again, which suits any month: i = 8 gives "09", i = 9
        // gives "10", i = 28 gives "01". The zero is added by hand, as to_string does not pad.
        const std::string created = "2026-11-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1) +
                                    "T10:00:00Z";
        Json r = Json::object();
        r["id"] = "fa-b" + n;
        r["requester"] = who;
        r["requester_name"] = "Carolina Menezes";
        r["folder_path"] = "\\\\fs01\\financeiro\\projeto-" + n;
        r["permission"] = i % 3 ? "leitura" : "escrita";
        r["area"] = i % 2 ? "Financeiro" : "Pesquisa & Desenvolvimento";
        r["justification"] = "Acompanhar o projeto " + n + ".";
        r["status"] = i % 5 ? "concedido" : "negado";
        r["approver"] = "rafael.tavares@grupodornell.com.br";
        r["comment"] = "";
        r["created_at"] = created;
        r["decided_at"] = created;
        r["finished_at"] = created;
        r["revoke_by"] = "";
        r["steps"] = Json::array({Json{{"name", "validar_pasta"}, {"ok", true}, {"detail", ""}},
                                  Json{{"name", "aplicar_acl"}, {"ok", true}, {"detail", "Leitura"}}});
        // The last event names the second step above and carries the same detail.
        r["log"] = Json::array({DevFolderAccessSeed::event(created.c_str(), "solicitado", who.c_str()),
                                DevFolderAccessSeed::event(created.c_str(), "aprovado", "rafael.tavares"),
                                DevFolderAccessSeed::event(created.c_str(), "worker_assumiu", "worker"),
                                DevFolderAccessSeed::event(created.c_str(), "ok:aplicar_acl", "worker", "Leitura")});
        // The last one built ends up first, ahead of what the seed already held. Dates do not
        // follow that order past 28 requests: i = 28 (day 01) stands before i = 27 (day 28).
        seed.requests.prepend(r);
    }
}

}  // namespace listseeds
