/*
 * Holds the functional specifications in memory as JSON records, beside the approvers who decide
 * on them. `standard()` fills a seed with sample EFs at different points of the two-stage
 * approval. Lookups go by EF id through `find`, which hands out the stored record for editing in
 * place, and by area name through `managersOf`. An area's name in a record has to match a name in
 * `areas`, because that text is the only link between an EF and its managers.
 */
#pragma once

#include "core/json.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The back end's functional specifications (EFs) and who approves them: the
// records as it sends them, the IT approvers (first stage) and each area's
// managers (second stage).
struct DevSuggestionsSeed {
    QList<Json> suggestions;
    QStringList ti;
    QList<QPair<QString, QStringList>> areas;  // area name -> managers' e-mails
    QStringList availableAreas;                // offered when an area is created
    // Starts well above the numbers `standard()` uses, which end at ef-8.
    int nextId = 100;
    // How "/documento" answers for an EF: "plain" (only filename=),
    // "malformed" (a UTF-8 form that is not UTF-8, beside a plain one),
    // "empty" (no bytes), "nameless" (no header) or "forbidden" (403); else
    // both name forms.
    QHash<QString, QString> documentForms;
    QHash<QString, QString> documentNames;  // a file name sent instead of the title's

    // Returns a pointer into `suggestions`, so edits through it change the stored record. Adding
    // or removing records can move the elements, so don't keep the pointer across such a change.
    // An unknown id gives nullptr.
    Json* find(const QString& id) {
        for (Json& s : suggestions)
            if (lenient::textForm(s, "id") == id) return &s;
        return nullptr;
    }
    // Only the argument is trimmed, so names in `areas` must be stored without outer spaces. "
    // financeiro " finds "Financeiro" and its two managers; an unknown area gives an empty list.
    QStringList managersOf(const QString& area) const {
        for (const auto& [name, managers] : areas)
            if (name.compare(area.trimmed(), Qt::CaseInsensitive) == 0) return managers;
        return {};
    }

    // The time is fixed and falls after the latest seeded creation date, 2026-11-12, so no sample
    // decision precedes its EF.
    static Json stamp(const char* decision, const char* by, const char* comment) {
        Json s = Json::object();
        s["decision"] = decision;
        s["by"] = by;
        s["comment"] = comment;
        s["at"] = "2026-11-20T10:00:00";
        return s;
    }

    static DevSuggestionsSeed standard() {
        DevSuggestionsSeed seed;
        const QString d = QStringLiteral("@grupodornell.com.br");
        seed.ti = {QStringLiteral("thiago.albuquerque") + d, QStringLiteral("carolina.menezes") + d};
        seed.areas = {
            {QStringLiteral("Financeiro"), {QStringLiteral("beatriz.fonseca") + d, QStringLiteral("rafael.tavares") + d}},
            {QStringLiteral("Pesquisa & Desenvolvimento"), {QStringLiteral("rafael.tavares") + d}},
            {QStringLiteral("Recursos Humanos"), {QStringLiteral("juliana.ribeiro") + d}},
        };
        // Two of these, "Jurídico" and "Tecnologia da Informação", have no entry in `areas`, so
        // `managersOf` returns an empty list for them.
        seed.availableAreas = {QStringLiteral("Financeiro"), QStringLiteral("Jurídico"),
                               QStringLiteral("Pesquisa & Desenvolvimento"), QStringLiteral("Recursos Humanos"),
                               QStringLiteral("Tecnologia da Informação")};

        // Appends a record with an empty estimate and no approvals, then returns its address so
        // the caller can add them. The next call may reallocate the list, so finish editing one
        // record before creating another. `day` is month and day: "11-02" becomes
        // "2026-11-02T09:30:00".
        auto ef = [&seed](const char* id, const char* category, const char* status, const char* by,
                          const char* company, const char* area, const char* day, Json spec) {
            Json s = Json::object();
            s["id"] = id;
            // The std::string makes this compare text; two `const char*` would compare addresses.
            // A category other than "bot" gets the improvement heading.
            s["message"] = std::string("ESPECIFICAÇÃO FUNCIONAL — ") +
                           (std::string(category) == "bot" ? "SUGESTÃO DE NOVO ASSISTENTE" : "SUGESTÃO DE MELHORIA");
            s["category"] = category;
            s["status"] = status;
            s["created_by"] = by;
            s["company"] = company;
            s["target_company"] = area;
            s["created_at"] = std::string("2026-") + day + "T09:30:00";
            s["spec"] = std::move(spec);
            s["estimate"] = Json::object();
            s["approvals_ti"] = Json::array();
            s["approvals_manager"] = Json::array();
            seed.suggestions << s;
            return &seed.suggestions.last();
        };
        auto melhoria = [](const char* titulo, const char* area) {
            return Json{{"titulo", titulo}, {"area", area}, {"situacao", "Planilha manual"},
                        {"proposta", "Automatizar"}, {"beneficio", ""}, {"baseline_tipo", "tempo"},
                        {"baseline_valor", "2 horas"}, {"baseline_periodo", "por dia"}};
        };
        auto bot = [](const char* nome, const char* area) {
            return Json{{"nome", nome}, {"area", area}, {"problema", "Dúvidas repetidas"},
                        {"funcoes", "Responder perguntas"}, {"exemplos", ""}, {"fontes", ""},
                        {"integracoes", ""}, {"usuarios", "12 pessoas"}, {"beneficio", ""},
                        {"baseline_tipo", "chamados"}, {"baseline_valor", "30"}, {"baseline_periodo", "por semana"}};
        };
        ef("ef-1", "melhoria", "nova", "Beatriz Fonseca", "Dornell Agro", "Financeiro", "11-02",
           melhoria("Fechamento de horas", "Financeiro"));
        ef("ef-2", "bot", "nova", "Juliana Ribeiro", "Dornell Holding", "Recursos Humanos", "11-05",
           bot("RHBot", "Recursos Humanos"));
        ef("ef-3", "melhoria", "em_analise", "Rafael Tavares", "Dornell Labs", "Pesquisa & Desenvolvimento", "11-08",
           melhoria("Relatório de ensaios", "Pesquisa & Desenvolvimento"));
        // Financeiro has two managers and only one has approved, so this EF still waits at the
        // second stage.
        Json* waiting = ef("ef-4", "bot", "aguardando_gestor", "Beatriz Fonseca", "Dornell Agro", "Financeiro",
                           "11-10", bot("FinBot", "Financeiro"));
        (*waiting)["approvals_ti"].push_back(stamp("aprovado", "thiago.albuquerque@grupodornell.com.br", "Viável"));
        (*waiting)["approvals_manager"].push_back(stamp("aprovado", "beatriz.fonseca@grupodornell.com.br", ""));
        // IT has approved, but the area's single manager has not decided yet.
        Json* waiting2 = ef("ef-5", "bot", "aguardando_gestor", "Rafael Tavares", "Dornell Labs",
                            "Pesquisa & Desenvolvimento", "11-12", bot("LabBot", "Pesquisa & Desenvolvimento"));
        (*waiting2)["approvals_ti"].push_back(stamp("aprovado", "carolina.menezes@grupodornell.com.br", ""));
        // The area's only manager has approved after IT, which completes both stages.
        Json* approved = ef("ef-6", "bot", "aprovada", "Juliana Ribeiro", "Dornell Holding", "Recursos Humanos",
                            "10-20", bot("PontoBot", "Recursos Humanos"));
        (*approved)["approvals_ti"].push_back(stamp("aprovado", "thiago.albuquerque@grupodornell.com.br", ""));
        (*approved)["approvals_manager"].push_back(stamp("aprovado", "juliana.ribeiro@grupodornell.com.br", "Ok"));
        // Refused at the first stage, so the managers' list stays empty.
        Json* refused = ef("ef-7", "bot", "recusada", "Beatriz Fonseca", "Dornell Agro", "Financeiro", "10-15",
                           bot("CaixaBot", "Financeiro"));
        (*refused)["approvals_ti"].push_back(stamp("recusado", "thiago.albuquerque@grupodornell.com.br",
                                                   "Já existe uma solução"));
        // The only sample with a filled estimate; it replaces the empty object `ef` put there.
        Json* done = ef("ef-8", "melhoria", "concluida", "Rafael Tavares", "Dornell Labs",
                        "Pesquisa & Desenvolvimento", "09-30", melhoria("Cadastro de amostras", "Pesquisa & Desenvolvimento"));
        (*done)["estimate"] = Json{{"prazo", "2 semanas"}, {"valor", ""}, {"esforco", "baixo"},
                                   {"prioridade", "media"}, {"parecer", "Feito"}};
        // Keyed by EF id. The ids left out (ef-1, ef-2, ef-4 and ef-8) get the default answer with
        // both name forms.
        seed.documentForms = {{QStringLiteral("ef-3"), QStringLiteral("plain")},
                              {QStringLiteral("ef-5"), QStringLiteral("malformed")},
                              {QStringLiteral("ef-7"), QStringLiteral("empty")},
                              {QStringLiteral("ef-6"), QStringLiteral("forbidden")}};
        return seed;
    }
};
