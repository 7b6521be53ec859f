/*
 * Serves simulated document generation over HTTP routes that share the drafts, jobs and document
 * types held in the server's seed. Each route first turns the Cookie header into an e-mail and
 * stops with sessionMissing() when there is none. A user can save answered sections into a draft,
 * ask for proposed values, start a job, poll it and download the result. No worker runs a job:
 * jobView derives its state from the time passed since the start whenever a route asks, so
 * cancelling only freezes that time. Starting a job removes the user's draft of that type.
 */
#include "assistant_routes.h"
#include "dev_server.h"
#include "docx_sample.h"
#include "routes.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

// The document generator of the document assistant's back end under
// "/quendra/api/documentos": the catalogue, each user's drafts, proposals,
// recognition of document requests in chat messages, and generation jobs
// that move through their stages as time passes (jobStepTime per stage).

namespace {

using assistant_routes::localPart;
using assistant_routes::sessionMissing;

// Builds one free-text parameter. DevDocType::sementeId later looks for the origem "usuario" to
// choose the parameter that holds the subject, so this argument affects more than display.
Json textParam(const char* id, const char* rotulo, bool obrigatorio, const char* origem,
               bool confirmacao = false, const char* exemplo = nullptr) {
    Json p = Json::object();
    p["id"] = id;
    p["rotulo"] = rotulo;
    p["tipo"] = "texto";
    p["obrigatorio"] = obrigatorio;
    if (exemplo) p["exemplo"] = exemplo;
    Json proposta = Json::object();
    proposta["origem"] = origem;
    proposta["confirmacao_obrigatoria"] = confirmacao;
    p["proposta"] = proposta;
    return p;
}

// Builds a table-like parameter, fixed as optional and in need of confirmation; campos keeps the
// column ids in order, while rotulos maps each id to its label.
Json recordsParam(const char* id, const char* rotulo, QList<QPair<const char*, const char*>> columns) {
    Json p = Json::object();
    p["id"] = id;
    p["rotulo"] = rotulo;
    p["tipo"] = "lista_de_registros";
    p["obrigatorio"] = false;
    Json campos = Json::array();
    Json rotulos = Json::object();
    for (const auto& [column, label] : columns) {
        campos.push_back(column);
        rotulos[column] = label;
    }
    p["campos"] = campos;
    p["rotulos"] = rotulos;
    Json proposta = Json::object();
    proposta["origem"] = "base";
    proposta["confirmacao_obrigatoria"] = true;
    p["proposta"] = proposta;
    return p;
}

Json source(const char* file, const char* page, const char* preview) {
    Json s = Json::object();
    s["filename"] = file;
    s["page"] = page;
    s["preview"] = preview;
    s["modified_at"] = "2024-03-12";
    return s;
}

// Wraps a value with its sources. A null valor means nothing was proposed, and standardTypes then
// adds the reason to the returned object, such as erros, indisponivel or sem_base.
Json proposed(Json valor, Json fontes = Json::array()) {
    Json c = Json::object();
    c["valor"] = std::move(valor);
    c["fontes"] = std::move(fontes);
    return c;
}

Json row(const char* a, const char* va, const char* b, const char* vb) {
    Json r = Json::object();
    r[a] = va;
    r[b] = vb;
    return r;
}

DevResponse detailObject(int status, Json detail) {
    Json body = Json::object();
    body["detail"] = std::move(detail);
    return DevResponse::json(body, status);
}

// Answers 422 with a list, so that a handler can report several field errors at once.
DevResponse invalid(const QStringList& erros) {
    Json list = Json::array();
    for (const QString& e : erros) list.push_back(json::fromQString(e));
    Json detail = Json::object();
    detail["erros"] = list;
    return detailObject(422, detail);
}

Json unitJson(const DevDocUnit& u) {
    Json unit = Json::object();
    unit["id"] = json::fromQString(u.id);
    unit["rotulo"] = json::fromQString(u.rotulo);
    unit["tipo"] = json::fromQString(u.tipo);
    unit["chamadas"] = u.chamadas;
    return unit;
}

// Renders a draft against its type: the saved sections with only their question and edited flag,
// then a checklist that covers each unit of the type, saved or not.
Json draftJson(const DevDocType& type, const DevDocDraft& draft) {
    Json secoes = Json::object();
    for (const QString& id : draft.ordem) {
        const DevDocDraft::Secao& s = draft.secoes.value(id);
        Json one = Json::object();
        one["pergunta"] = json::fromQString(s.pergunta);
        one["editado"] = s.editado;
        secoes[json::fromQString(id)] = one;
    }
    Json checklist = Json::array();
    // Adds up chamadas over the units still "vazia". For the standard "pop" with only "objetivo"
    // saved, "escopo" gives 2 and "procedimento" 4, so custo_restante is 6; its image and table
    // add nothing.
    int custo = 0;
    for (const DevDocUnit& u : type.unidades) {
        QString estado = QStringLiteral("vazia");
        if (draft.secoes.contains(u.id)) estado = QStringLiteral("fornecida");
        else if (u.tipo == QLatin1String("imagem")) estado = QStringLiteral("manual");
        else if (u.tipo == QLatin1String("tabela")) estado = QStringLiteral("tabela");
        if (estado == QLatin1String("vazia")) custo += u.chamadas;
        Json unit = unitJson(u);
        unit["estado"] = json::fromQString(estado);
        checklist.push_back(unit);
    }
    Json out = Json::object();
    out["tipo"] = json::fromQString(type.id);
    out["semente"] = json::fromQString(draft.semente);
    out["secoes"] = secoes;
    out["checklist"] = checklist;
    out["custo_restante"] = custo;
    return out;
}

// One reading of a job's clock: the JSON for the client plus the two facts the handlers branch on.
// Both flags are false for a failed or cancelled job.
struct JobView {
    Json status;
    bool running = false;
    bool fileReady = false;
};

// Computes a job's whole state from elapsed time, without changing the job. The first step is
// spent queued, the second running with nothing finished, and from then on each step finishes one
// unit, so n units need n + 1 steps. With 1000 ms steps and five units, 500 ms gives "na_fila",
// 1500 ms "executando" with 0 done, 3500 ms 2 done, and from 6000 ms the job has ended. A null
// type counts as having no units, so its job ends after one step.
JobView jobView(const DevDocJob& job, const DevDocType* type, std::chrono::milliseconds step) {
    // A step of zero becomes 1 ms, since it is used as a divisor below.
    const qint64 stepMs = std::max<qint64>(1, step.count());
    const qint64 elapsed = job.cancelado ? job.canceladoEm : job.desde.elapsed();
    const QList<DevDocUnit> units = type ? type->unidades : QList<DevDocUnit>{};
    const qint64 n = units.size();
    const qint64 stage = elapsed / stepMs;
    const qint64 done = std::clamp<qint64>(stage - 1, 0, n);
    // A type marked jobFails breaks at its second unit, once two would be done. With fewer than
    // two units it cannot fail, which also ensures that units[1] exists when the error is built.
    const bool fails = type && type->jobFails && n >= 2 && done >= 2;

    QString situacao;
    qint64 finished = done;
    if (fails) {
        situacao = QStringLiteral("falhou");
        // Later time must not move a failed job on, so the count is pinned at 2.
        finished = 2;
    } else if (stage == 0) {
        situacao = QStringLiteral("na_fila");
    } else if (done < n) {
        situacao = QStringLiteral("executando");
    }

    Json passos = Json::array();
    Json lacunas = Json::array();
    for (qint64 i = 0; i < n; ++i) {
        const DevDocUnit& u = units[i];
        QString outcome = QStringLiteral("pendente");
        // Finished units show their planned outcome, except that in a failed job the second one,
        // at index 1, is reported as unavailable.
        if (i < finished) outcome = fails && i == 1 ? QStringLiteral("indisponivel") : u.desfecho;
        if (outcome == QLatin1String("lacuna")) lacunas.push_back(json::fromQString(u.rotulo));
        Json p = Json::object();
        p["id"] = json::fromQString(u.id);
        p["titulo"] = json::fromQString(u.rotulo);
        p["situacao"] = json::fromQString(outcome);
        p["fontes"] = outcome == QLatin1String("redigido") ? 3 : 0;
        passos.push_back(p);
    }
    // An empty situacao here means that all units are done. The choice has to wait for the loop,
    // which fills lacunas: the standard "pop" ends with "Procedimento" in it and so as
    // "concluido_com_lacunas", the standard "ficha_tecnica" as "concluido".
    if (situacao.isEmpty()) situacao = lacunas.empty() ? QStringLiteral("concluido") : QStringLiteral("concluido_com_lacunas");
    const bool ended = situacao != QLatin1String("na_fila") && situacao != QLatin1String("executando");
    // Cancellation does not override an end already reached at the frozen time, so such a job
    // keeps its result.
    if (job.cancelado && !ended) situacao = QStringLiteral("cancelado");
    const bool ready = situacao.startsWith(QLatin1String("concluido"));

    Json out = Json::object();
    out["trabalho_id"] = json::fromQString(job.id);
    out["situacao"] = json::fromQString(situacao);
    out["passo_atual"] = finished;
    out["total_passos"] = n;
    out["passos"] = passos;
    out["lacunas"] = lacunas;
    out["artefato_disponivel"] = ready;
    Json tmpl = Json::object();
    tmpl["id"] = json::fromQString(job.tipo);
    out["template"] = tmpl;
    if (fails) {
        Json erro = Json::object();
        erro["motivo"] = "A base documental não respondeu.";
        erro["passo"] = json::fromQString(units[1].id);
        out["erro"] = erro;
    }
    const bool running = situacao == QLatin1String("na_fila") || situacao == QLatin1String("executando");
    return {out, running, ready};
}

// The job the request names, when it belongs to the session's user.
DevDocJob* ownJob(DevServer& server, const DevRequest& r, const QString& email) {
    // Another user's job gives null just like an unknown id, so callers answer both with the same
    // 404. The pointer leads into the jobs list and must not be kept across an append.
    DevDocJob* job = server.seed().assistants.documentos.findJob(r.params.value(QStringLiteral("id")));
    return job && job->email == email ? job : nullptr;
}

// No running flag is stored, so each call works the state out from the clock. A job stops counting
// once it has finished, failed or been cancelled.
bool hasRunningJob(DevServer& server, const QString& email) {
    DevQuendraDocsSeed& docs = server.seed().assistants.documentos;
    for (const DevDocJob& job : docs.jobs)
        if (job.email == email && jobView(job, docs.findType(job.tipo), docs.jobStepTime).running) return true;
    return false;
}

// Decides whether a required parameter counts as missing: null, whitespace-only text and empty
// lists or objects do, whereas numbers and booleans count as given, including 0 and false.
bool blank(const Json& value) {
    if (value.is_null()) return true;
    if (value.is_string()) return lenient::textFormOf(value).trimmed().isEmpty();
    if (value.is_array() || value.is_object()) return value.empty();
    return false;
}

// "Gere um POP de limpeza do produto Creme X" → the product named after "produto".
QString seedOf(const QString& message) {
    // Unicode properties make \b treat accented letters as part of a word. The leftmost match wins
    // and takes the text up to the end, so "POP do produto Creme X?" captures "Creme X?" and the
    // loop below drops the question mark.
    static const QRegularExpression after(QStringLiteral("\\b(?:do produto|para o produto|produto)\\s+(.+)$"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = after.match(message);
    if (!m.hasMatch()) return {};
    QString s = m.captured(1).trimmed();
    while (!s.isEmpty() && QStringLiteral(".!?,;").contains(s.back())) s.chop(1);
    return s;
}

}  // namespace

// Builds the catalogue entry. Coverage counts only "geravel" and "imagem" units, so the standard
// "pop" reports 3 and 1 while its table appears in neither.
Json DevDocType::toJson() const {
    Json out = Json::object();
    out["id"] = json::fromQString(id);
    out["titulo"] = json::fromQString(titulo);
    out["codigo_sgq"] = json::fromQString(codigoSgq);
    out["versao"] = json::fromQString(versao);
    out["parametros"] = parametros;
    int geravel = 0;
    int manual = 0;
    for (const DevDocUnit& u : unidades) {
        if (u.tipo == QLatin1String("geravel")) ++geravel;
        if (u.tipo == QLatin1String("imagem")) ++manual;
    }
    Json cobertura = Json::object();
    cobertura["geravel_texto"] = geravel;
    cobertura["manual"] = manual;
    out["cobertura"] = cobertura;
    if (listsSections) {
        Json checklist = Json::array();
        for (const DevDocUnit& u : unidades) checklist.push_back(unitJson(u));
        out["checklist"] = checklist;
    }
    return out;
}

// Finds the parameter that receives the semente: the first one whose proposal comes from the user.
// In the standard "pop" both "produto" and "revisor" qualify, so "produto" must stay ahead.
// Without such a parameter the first one serves, and without parameters the result is empty.
QString DevDocType::sementeId() const {
    for (const Json& p : parametros)
        if (lenient::text(lenient::object(p, "proposta"), "origem") == QLatin1String("usuario"))
            return lenient::text(p, "id");
    return parametros.empty() ? QString() : lenient::text(parametros.front(), "id");
}

// Builds the two built-in types. Keys in propostos have to equal parameter ids, unit ids are what
// a draft's secoes refer to, and the order of unidades is the order in which jobView finishes the
// steps.
QList<DevDocType> DevQuendraDocsSeed::standardTypes() {
    DevDocType pop;
    pop.id = QStringLiteral("pop");
    pop.titulo = QStringLiteral("Procedimento Operacional Padrão");
    pop.codigoSgq = QStringLiteral("POP-017");
    pop.versao = QStringLiteral("3");
    pop.parametros = Json::array({
        textParam("produto", "Produto", true, "usuario", false, "Creme hidratante 200 g"),
        textParam("objetivo", "Objetivo", true, "base", true),
        textParam("responsavel", "Responsável", false, "base"),
        textParam("norma", "Norma de referência", false, "base"),
        recordsParam("materiais", "Materiais", {{"item", "Item"}, {"quantidade", "Quantidade"}}),
        textParam("revisor", "Revisor", false, "usuario"),
    });
    pop.unidades = {
        {QStringLiteral("objetivo"), QStringLiteral("Objetivo"), QStringLiteral("geravel"), 2, QStringLiteral("redigido")},
        {QStringLiteral("escopo"), QStringLiteral("Escopo"), QStringLiteral("geravel"), 2, QStringLiteral("redigido")},
        {QStringLiteral("procedimento"), QStringLiteral("Procedimento"), QStringLiteral("geravel"), 4, QStringLiteral("lacuna")},
        {QStringLiteral("fluxograma"), QStringLiteral("Fluxograma"), QStringLiteral("imagem"), 0, QStringLiteral("sem_conteudo")},
        {QStringLiteral("materiais"), QStringLiteral("Materiais"), QStringLiteral("tabela"), 0, QStringLiteral("redigido")},
    };
    // One proposed with its sources, one the server refused, one it could not
    // look up, and a list cut to fit the context budget.
    Json objetivo = proposed("Padronizar a limpeza da linha de envase.",
                             Json::array({source("POP-011_Limpeza.pdf", "4", "Objetivo: padronizar a limpeza")}));
    Json responsavel = proposed(nullptr);
    responsavel["erros"] = Json::array({"Mais de um responsável na base; escolha um.", "Cargo ausente."});
    Json norma = proposed(nullptr);
    norma["indisponivel"] = true;
    Json materiais = proposed(Json::array({row("item", "Detergente neutro", "quantidade", "2 L"),
                                           row("item", "Pano de microfibra", "quantidade", "4")}),
                              Json::array({source("Lista_Materiais.xlsx", "1", "Detergente neutro 2 L")}));
    materiais["truncado"] = true;
    materiais["descartados"] = 1;
    Json revisor = proposed(nullptr);
    revisor["sem_base"] = true;
    pop.propostos = Json::object();
    pop.propostos["objetivo"] = objetivo;
    pop.propostos["responsavel"] = responsavel;
    pop.propostos["norma"] = norma;
    pop.propostos["materiais"] = materiais;
    pop.propostos["revisor"] = revisor;
    // /reconhecer compares these with a lower-cased message, so they must be lower case
    // themselves.
    pop.palavras = {QStringLiteral("pop"), QStringLiteral("procedimento operacional")};
    pop.arquivo = QStringLiteral("POP-017 Procedimento Operacional Padrão.docx");
    pop.listsSections = true;

    DevDocType ficha;
    ficha.id = QStringLiteral("ficha_tecnica");
    ficha.titulo = QStringLiteral("Ficha Técnica de Produto");
    ficha.codigoSgq = QStringLiteral("FT-004");
    ficha.versao = QStringLiteral("1");
    ficha.parametros = Json::array({
        textParam("produto", "Produto", true, "usuario"),
        recordsParam("composicao", "Composição", {{"componente", "Componente"}, {"teor", "Teor"}}),
        textParam("validade", "Validade", false, "base"),
    });
    ficha.unidades = {
        {QStringLiteral("descricao"), QStringLiteral("Descrição"), QStringLiteral("geravel"), 2, QStringLiteral("redigido")},
        {QStringLiteral("composicao"), QStringLiteral("Composição"), QStringLiteral("tabela"), 0, QStringLiteral("redigido")},
        {QStringLiteral("armazenagem"), QStringLiteral("Armazenagem"), QStringLiteral("geravel"), 2, QStringLiteral("redigido")},
    };
    ficha.propostos = Json::object();
    ficha.propostos["validade"] = proposed("24 meses", Json::array({source("FT-002.pdf", "2", "Validade: 24 meses")}));
    // Both spellings are listed because the match does not fold accents.
    ficha.palavras = {QStringLiteral("ficha técnica"), QStringLiteral("ficha tecnica")};
    ficha.arquivo = QStringLiteral("FT-004 Ficha Técnica.docx");

    return {pop, ficha};
}

// Gives null for an unknown id. The pointer leads into tipos, so it lasts only while that list
// stays unchanged.
const DevDocType* DevQuendraDocsSeed::findType(const QString& id) const {
    for (const DevDocType& t : tipos)
        if (t.id == id) return &t;
    return nullptr;
}

DevDocJob* DevQuendraDocsSeed::findJob(const QString& id) {
    for (DevDocJob& j : jobs)
        if (j.id == id) return &j;
    return nullptr;
}

// The handlers hold a reference to the server and fetch the seed again on each request, so the
// server must outlive them and changed seed data is seen at once. The session's e-mail is the key
// for both drafts and jobs.
void registerQuendraDocsRoutes(DevServer& server) {
    auto docs = [&server]() -> DevQuendraDocsSeed& { return server.seed().assistants.documentos; };
    auto email = [&server](const DevRequest& r) {
        return server.seed().assistants.quendra.emailForCookie(r.header("Cookie"));
    };
    const QString base = QStringLiteral("/quendra/api/documentos");

    server.route("GET", base + QStringLiteral("/tipos"), [docs, email](DevRequest& r) {
        if (email(r).isEmpty()) return sessionMissing();
        Json list = Json::array();
        for (const DevDocType& t : docs().tipos) list.push_back(t.toJson());
        Json out = Json::object();
        out["tipos"] = list;
        return DevResponse::json(out);
    });

    server.route("GET", base + QStringLiteral("/rascunho"), [docs, email](DevRequest& r) {
        const QString who = email(r);
        if (who.isEmpty()) return sessionMissing();
        const QString tipo = r.query.queryItemValue(QStringLiteral("tipo"), QUrl::FullyDecoded);
        const DevDocType* type = docs().findType(tipo);
        // value() gives an empty collection for a user without drafts and, unlike operator[], adds
        // no entry for that user.
        const auto drafts = docs().rascunhos.value(who);
        if (!type || !drafts.contains(tipo)) return DevResponse::detail(404, QStringLiteral("Nenhum rascunho."));
        return DevResponse::json(draftJson(*type, drafts.value(tipo)));
    });

    // Saves one answer under one or more sections. Nothing is stored until the type, the semente
    // and all named sections have passed, so a rejected request leaves an existing draft as it
    // was.
    server.route("PUT", base + QStringLiteral("/rascunho"), [docs, email](DevRequest& r) {
        const QString who = email(r);
        if (who.isEmpty()) return sessionMissing();
        const Json body = r.json().value_or(Json::object());
        const QString tipo = lenient::textForm(body, "tipo");
        const DevDocType* type = docs().findType(tipo);
        if (!type) return invalid({QStringLiteral("Tipo de documento desconhecido: %1.").arg(tipo)});
        const QString semente = lenient::text(body, "semente").trimmed();
        const QStringList secoes = lenient::textList(body, "secoes");
        QStringList erros;
        if (semente.isEmpty()) erros << QStringLiteral("Informe o produto.");
        if (secoes.isEmpty()) erros << QStringLiteral("Escolha ao menos uma seção.");
        if (!erros.isEmpty()) return invalid(erros);
        // One unknown or unsuitable section rejects the whole request; "fluxograma" fails here
        // because its kind is "imagem".
        for (const QString& s : secoes) {
            const auto unit = std::find_if(type->unidades.begin(), type->unidades.end(),
                                           [&](const DevDocUnit& u) { return u.id == s; });
            if (unit == type->unidades.end() || unit->tipo != QLatin1String("geravel"))
                return invalid({QStringLiteral("Seção que não se escreve a partir de resposta: %1.").arg(s)});
        }

        DevDocDraft& draft = docs().rascunhos[who][tipo];
        // A draft that has sections belongs to one semente; an empty ordem marks a new draft. A
        // change of case only, such as "creme x" for "Creme X", is accepted and replaces the
        // stored text, while another product gets 409.
        if (!draft.ordem.isEmpty() && draft.semente.compare(semente, Qt::CaseInsensitive) != 0) {
            Json detail = Json::object();
            detail["erro"] = "semente_divergente";
            detail["semente_atual"] = json::fromQString(draft.semente);
            detail["mensagem"] = "Há um rascunho de outro produto.";
            return detailObject(409, detail);
        }
        draft.semente = semente;
        // All named sections receive the same question, text and chat id. Saving a section again
        // replaces its content and marks it as edited but keeps its place in ordem. secoes and
        // ordem have to change together, since draftJson walks ordem and looks each id up in
        // secoes.
        for (const QString& s : secoes) {
            const bool had = draft.secoes.contains(s);
            draft.secoes[s] = {lenient::text(body, "pergunta"), lenient::text(body, "texto"),
                               lenient::text(body, "chat_id"), had};
            if (!had) draft.ordem << s;
        }
        Json out = Json::object();
        out["ok"] = true;
        return DevResponse::json(out);
    });

    server.route("DELETE", base + QStringLiteral("/rascunho"), [docs, email](DevRequest& r) {
        const QString who = email(r);
        if (who.isEmpty()) return sessionMissing();
        const QString tipo = r.query.queryItemValue(QStringLiteral("tipo"), QUrl::FullyDecoded);
        // Without a tipo all of the user's drafts go. The answer is the same whether or not there
        // was anything to remove.
        if (tipo.isEmpty()) docs().rascunhos.remove(who);
        else docs().rascunhos[who].remove(tipo);
        return DevResponse::empty();
    });

    server.route("DELETE", base + QStringLiteral("/rascunho/secao/{secao}"), [docs, email](DevRequest& r) {
        const QString who = email(r);
        if (who.isEmpty()) return sessionMissing();
        const QString secao = r.params.value(QStringLiteral("secao"));
        const QString tipo = r.query.queryItemValue(QStringLiteral("tipo"), QUrl::FullyDecoded);
        auto& drafts = docs().rascunhos[who];
        // An empty tipo means that the section is removed from each of the user's drafts. The loop
        // header does not advance the iterator, because erase() already returns the next one.
        for (auto it = drafts.begin(); it != drafts.end();) {
            if (!tipo.isEmpty() && it.key() != tipo) {
                ++it;
                continue;
            }
            it->secoes.remove(secao);
            it->ordem.removeAll(secao);
            // A draft that has lost its last section is erased, after which GET answers 404 and
            // another semente may be used.
            it = it->ordem.isEmpty() ? drafts.erase(it) : std::next(it);
        }
        return DevResponse::empty();
    });

    // Returns starting values for the form without storing anything. The proposals come from the
    // type and do not depend on the semente, which is only echoed under the id from sementeId().
    server.route("POST", base + QStringLiteral("/propor"), [&server, docs, email](DevRequest& r) {
        const QString who = email(r);
        if (who.isEmpty()) return sessionMissing();
        const Json body = r.json().value_or(Json::object());
        const DevDocType* type = docs().findType(lenient::textForm(body, "tipo"));
        if (!type) return invalid({QStringLiteral("Tipo de documento desconhecido.")});
        const QString semente = lenient::text(body, "semente").trimmed();
        if (semente.size() < 3) {
            Json detail = Json::object();
            detail["mensagem"] = "A semente é curta demais para buscar na base.";
            return detailObject(422, detail);
        }
        if (hasRunningJob(server, who))
            return DevResponse::detail(409, QStringLiteral("Há um documento em andamento."));
        const QString sementeId = type->sementeId();
        Json out = Json::object();
        out["semente_id"] = json::fromQString(sementeId);
        Json valores = Json::object();
        valores[json::fromQString(sementeId)] = json::fromQString(semente);
        out["valores"] = valores;
        out["propostos"] = type->propostos;
        return DevResponse::json(out);
    });

    server.route("POST", base + QStringLiteral("/reconhecer"), [docs, email](DevRequest& r) {
        if (email(r).isEmpty()) return sessionMissing();
        const QString mensagem = lenient::text(r.json().value_or(Json::object()), "mensagem");
        const QString lower = mensagem.toLower();
        Json out = Json::object();
        out["documento"] = nullptr;
        for (const DevDocType& t : docs().tipos) {
            // The code matches anywhere in the text, the keywords only as whole words: "pop" is
            // found in "gere um pop" but not in "popular". An empty codigoSgq would match every
            // message, and the first matching type in list order wins.
            const bool named = lower.contains(t.codigoSgq.toLower()) ||
                               std::any_of(t.palavras.begin(), t.palavras.end(), [&](const QString& w) {
                                   return QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(w)),
                                                             QRegularExpression::UseUnicodePropertiesOption)
                                       .match(lower)
                                       .hasMatch();
                               });
            if (!named) continue;
            Json doc = Json::object();
            doc["tipo"] = json::fromQString(t.id);
            doc["codigo_sgq"] = json::fromQString(t.codigoSgq);
            doc["titulo"] = json::fromQString(t.titulo);
            // Takes the original message, not the lower-cased one, so the product name keeps its
            // capitals.
            doc["semente"] = json::fromQString(seedOf(mensagem));
            out["documento"] = doc;
            break;
        }
        return DevResponse::json(out);
    });

    // Starts a job. Missing fields are reported before the running-job check, so a user with a
    // busy job still gets 422 for an incomplete form.
    server.route("POST", base, [&server, docs, email](DevRequest& r) {
        const QString who = email(r);
        if (who.isEmpty()) return sessionMissing();
        const Json body = r.json().value_or(Json::object());
        const QString tipo = lenient::textForm(body, "tipo");
        const DevDocType* type = docs().findType(tipo);
        if (!type) return invalid({QStringLiteral("Tipo de documento desconhecido: %1.").arg(tipo)});
        const Json& parametros = lenient::object(body, "parametros");
        QStringList erros;
        for (const Json& p : type->parametros)
            if (lenient::isTrue(p, "obrigatorio") && blank(lenient::member(parametros, lenient::text(p, "id").toStdString())))
                erros << QStringLiteral("Campo obrigatório: %1.").arg(lenient::text(p, "rotulo"));
        if (!erros.isEmpty()) return invalid(erros);
        if (hasRunningJob(server, who)) return DevResponse::empty(409);  // no detail: the client words it

        DevDocJob job;
        // issuedJobs is shared by all users, so ids differ even when two addresses have the same
        // local part: two users "ana" could get trab-ana-1 and trab-ana-2.
        job.id = QStringLiteral("trab-%1-%2").arg(localPart(who)).arg(++docs().issuedJobs);
        job.email = who;
        job.tipo = tipo;
        job.parametros = parametros;
        job.confirmados = lenient::textList(body, "confirmados");
        // The clock has to start before the job is copied into the list, since jobView measures
        // progress from it.
        job.desde.start();
        docs().jobs.append(job);
        docs().rascunhos[who].remove(tipo);  // the draft went into the document
        Json out = Json::object();
        out["trabalho_id"] = json::fromQString(job.id);
        out["situacao"] = "na_fila";
        return DevResponse::json(out, 202);
    });

    // Each poll recomputes the state. The pattern would also fit "/tipos" and "/rascunho", which
    // are registered earlier.
    server.route("GET", base + QStringLiteral("/{id}"), [&server, docs, email](DevRequest& r) {
        const QString who = email(r);
        if (who.isEmpty()) return sessionMissing();
        const DevDocJob* job = ownJob(server, r, who);
        if (!job) return DevResponse::detail(404, QStringLiteral("Trabalho não encontrado."));
        return DevResponse::json(jobView(*job, docs().findType(job->tipo), docs().jobStepTime).status);
    });

    server.route("GET", base + QStringLiteral("/{id}/arquivo"), [&server, docs, email](DevRequest& r) {
        const QString who = email(r);
        if (who.isEmpty()) return sessionMissing();
        const DevDocJob* job = ownJob(server, r, who);
        if (!job) return DevResponse::detail(404, QStringLiteral("Trabalho não encontrado."));
        const DevDocType* type = docs().findType(job->tipo);
        // A failed or cancelled job also stops here, since fileReady is set only for completed
        // ones.
        if (!jobView(*job, type, docs().jobStepTime).fileReady)
            return DevResponse::detail(409, QStringLiteral("O documento ainda não está pronto."));
        const QString name = type ? type->arquivo : QStringLiteral("documento.docx");
        QStringList paragraphs{type ? type->titulo : job->tipo};
        // Only text values are written, one "id: value" paragraph each; lists such as "materiais"
        // stay out of the sample.
        for (auto it = job->parametros.begin(); it != job->parametros.end(); ++it)
            if (it.value().is_string())
                paragraphs << QStringLiteral("%1: %2").arg(json::toQString(it.key()), lenient::textFormOf(it.value()));
        DevResponse response = DevResponse::text(
            sampleDocx(paragraphs), 200, "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
        // The plain name for old readers, the UTF-8 one for the rest.
        QByteArray ascii;
        // A quote would end the quoted name early, so it turns into "_" like each non-ASCII
        // character. "FT-004 Ficha Técnica.docx" becomes "FT-004 Ficha T_cnica.docx" here and
        // "FT-004%20Ficha%20T%C3%A9cnica.docx" in the second form.
        for (const QChar c : name) ascii += c.unicode() < 128 && c != u'"' ? char(c.unicode()) : '_';
        response.headers.append({"Content-Disposition", "attachment; filename=\"" + ascii +
                                                            "\"; filename*=UTF-8''" + QUrl::toPercentEncoding(name)});
        return response;
    });

    // Cancels a running job and returns the resulting state. One that has ended or was already
    // cancelled is left as it is, so repeating the request gives the same answer.
    server.route("DELETE", base + QStringLiteral("/{id}"), [&server, docs, email](DevRequest& r) {
        const QString who = email(r);
        if (who.isEmpty()) return sessionMissing();
        DevDocJob* job = ownJob(server, r, who);
        if (!job) return DevResponse::detail(404, QStringLiteral("Trabalho não encontrado."));
        if (!job->cancelado && jobView(*job, docs().findType(job->tipo), docs().jobStepTime).running) {
            job->cancelado = true;
            // From now on jobView reads this value instead of the running clock. Cancelling at
            // 3500 ms with 1000 ms steps leaves two units finished and the rest "pendente" for
            // good.
            job->canceladoEm = job->desde.elapsed();
        }
        return DevResponse::json(jobView(*job, docs().findType(job->tipo), docs().jobStepTime).status);
    });
}
