/*
 * Serves the team view and a scripted assistant, and builds the sample data for the view. Both
 * routes pass withRight, which checks the session and then the right. The view depends on the
 * seed's cenario, read on each request, so changing it alters the next reply; the assistant
 * ignores the seed and picks its answer from words in the question. DevEquipeSeed::standard
 * creates the view, and addTickets puts one of its tickets into the separate atendimento data.
 */
#include "dev_server.h"
#include "routes.h"

// The team view (manager's area queues) and its assistant, for users with
// the "equipe" right. The assistant's answer takes the shape its question
// names, so every reading of the client can be walked through.

namespace {

DevResponse notSignedIn() { return DevResponse::detail(401, QStringLiteral("Sessão inválida ou expirada.")); }
DevResponse noRight() {
    return DevResponse::detail(403, QStringLiteral("Acesso restrito a quem tem a Visão da equipe."));
}

// Only the permission on the user record counts; an address without a record is refused.
bool hasRight(const DevSeed& seed, const QString& email) {
    const DevUser* user = seed.findUser(email);
    return user && user->permissions.contains(QStringLiteral("equipe"));
}

// The order matters: a missing session must end as 401 before the right is looked up, which
// otherwise would answer 403. The lambda keeps a reference to the server, so the server must
// outlive it.
DevServer::Handler withRight(DevServer& server, std::function<DevResponse(DevRequest&)> handler) {
    return [&server, handler = std::move(handler)](DevRequest& r) {
        const QString email = server.seed().sessionEmail(r);
        if (email.isEmpty()) return notSignedIn();
        if (!hasRight(server.seed(), email)) return noRight();
        return handler(r);
    };
}

Json chamado(qint64 codigo, const char* titulo, const char* cliente, const char* servico, qint64 dias) {
    Json c = Json::object();
    c["codigo"] = codigo;
    c["titulo"] = titulo;
    c["cliente"] = cliente;
    c["servico"] = servico;
    c["dias"] = dias;
    return c;
}

// The counts and ages are taken as given, not computed from chamados. The first person below has 9
// open tickets but only five listed, so a reader can't derive one from the other.
Json pessoa(const char* nome, qint64 abertos, qint64 mediana, qint64 maisVelho, qint64 acima30, qint64 acima90,
            Json chamados) {
    Json p = Json::object();
    p["nome"] = nome;
    p["abertos"] = abertos;
    p["mediana_dias"] = mediana;
    p["mais_velho_dias"] = maisVelho;
    p["acima_30"] = acima30;
    p["acima_90"] = acima90;
    p["chamados"] = std::move(chamados);
    return p;
}

DevResponse visao(const DevEquipeSeed& seed) {
    using C = DevEquipeSeed::Cenario;
    Json body = Json::object();
    switch (seed.cenario) {
    // The stored view goes out unchanged; the other cases build a fresh body that carries only the
    // keys they set.
    case C::normal: return DevResponse::json(seed.visao);
    case C::semRota: return DevResponse::detail(404, QStringLiteral("Not Found"));
    case C::vazio:
        // The area and measuring time are kept from the stored view, so only the teams disappear;
        // the defaults cover a view without those keys.
        body["area"] = seed.visao.value("area", Json(""));
        body["times"] = Json::array();
        body["medido_em"] = seed.visao.value("medido_em", Json());
        break;
    case C::indisponivel: body["indisponivel"] = true; break;
    case C::semPermissao: body["sem_permissao"] = true; break;
    case C::semArea: body["sem_area"] = true; break;
    }
    // The three flag cases set no teams, so an empty list is added here and a reader can go
    // through "times" without testing for it.
    if (!body.contains("times")) body["times"] = Json::array();
    return DevResponse::json(body);
}

// The words are UTF-8 literals, some with accents such as "número", so they are decoded before the
// comparison.
bool has(const QString& text, const char* word) { return text.contains(QString::fromUtf8(word), Qt::CaseInsensitive); }

DevResponse chat(DevRequest& r) {
    const std::optional<Json> body = r.json();
    if (!body || !body->is_object() || !(*body)["text"].is_string())
        return DevResponse::detail(422, QStringLiteral("Campo text obrigatório."));
    const QString pergunta = json::toQString((*body)["text"].get<std::string>());
    Json out = Json::object();
    // The first matching phrase wins, so the order of these tests is part of the behaviour: a
    // question with both "fora do ar" and "90 dias" gets the 502.
    if (has(pergunta, "fora do ar"))
        return DevResponse::detail(502, QStringLiteral("O agente da equipe está fora do ar agora."));
    if (has(pergunta, "sem detalhe")) return DevResponse::detail(500, QString());
    // Valid JSON sent with status 200, but an array at the top level where the other successful
    // answers are objects.
    if (has(pergunta, "formato estranho")) return DevResponse::text("[\"resposta\"]", 200, "application/json");
    if (has(pergunta, "em lista")) {
        Json item = Json::object();
        item["output"] = "A fila mais velha é a do Ubaldo Ferraz: mediana de 65 dias.";
        out["resposta"] = Json::array({item});
    } else if (has(pergunta, "aninhada")) {
        // The usable text lies at resposta.output.text, because the "texto" beside it holds only
        // spaces.
        Json inner = Json::object();
        inner["text"] = "O chamado 227161 pede a troca do switch do 2º andar.";
        Json resposta = Json::object();
        resposta["texto"] = "   ";
        resposta["output"] = std::move(inner);
        out["resposta"] = std::move(resposta);
    } else if (has(pergunta, "número")) {
        Json resposta = Json::object();
        // A number where text is usual, next to a string in "output" whose own words say that it
        // does not appear.
        resposta["texto"] = 42;
        resposta["output"] = "Isto não aparece.";
        out["resposta"] = std::move(resposta);
    } else if (has(pergunta, "sem resposta")) {
        // A successful reply without the "resposta" key.
        out["ok"] = true;
    } else if (has(pergunta, "90 dias")) {
        out["resposta"] = "  O Ubaldo Ferraz tem 2 chamados acima de 90 dias.  ";
    } else {
        // The answer for questions that match no phrase; the spaces around it are sent as they
        // are, so trimming is left to the client.
        out["resposta"] = "  A fila mais velha é a do Ubaldo Ferraz: mediana de 65 dias e 9 chamados abertos.  ";
    }
    return DevResponse::json(out);
}

}  // namespace

DevEquipeSeed DevEquipeSeed::standard() {
    DevEquipeSeed seed;
    Json suporte = Json::object();
    suporte["nome"] = "Suporte N1";
    // People are ordered by falling median: 65, 60, 59, 30, 29, 0. These values and the ticket
    // ages 90, 89, 30 and 29 lie on both sides of 30, 60 and 90, so a comparison that is off by
    // one shows. Empty titles, clients, services and a blank name are included too.
    suporte["pessoas"] = Json::array({
        pessoa("Ubaldo Ferraz|0042", 9, 65, 131, 6, 2,
               Json::array({chamado(212145, "Impressora do 3º andar sem rede", "Dornell Alimentos",
                                    "123 - Suporte a estações", 131),
                            chamado(212147, "Acesso à pasta do Financeiro", "Dornell Alimentos", "Rede", 90),
                            chamado(212500, "Cadeira quebrada na recepção", "", "", 89),
                            chamado(212149, "VPN cai a cada 10 minutos", "Quellon", "12 - Rede", 30),
                            chamado(212146, "", "Servitra", "", 29)})),
        pessoa("Marta Quintela|0051", 5, 60, 88, 4, 0,
               Json::array({chamado(212150, "Monitor piscando", "Cendral", "Hardware", 60)})),
        pessoa("   ", 4, 59, 75, 3, 0,
               Json::array({chamado(212400, "Cadastro de novo colaborador", "Recursos Humanos", "Acessos", 59)})),
        pessoa("Sílvio Prates|0063", 1, 30, 30, 0, 0, Json::array({chamado(212151, "Instalar o leitor de PDF",
                                                                             "Servitra", "Software", 30)})),
        pessoa("Noemi Arruda|0070", 3, 29, 29, 0, 0, Json::array()),
        pessoa("Otávio Lins|0071", 0, 0, 0, 0, 0, Json::array()),
    });
    Json infra = Json::object();
    infra["nome"] = "Infraestrutura";
    infra["pessoas"] = Json::array({
        pessoa("Thiago Albuquerque|0007", 2, 12, 20, 0, 0,
               Json::array({chamado(212300, "Servidor de arquivos lento", "Diretoria", "7 - Servidores", 20),
                            chamado(212148, "Troca de teclado", "Dornell Alimentos", "Hardware", 4)})),
    });
    seed.visao = Json::object();
    seed.visao["area"] = "Tecnologia da Informação";
    seed.visao["times"] = Json::array({std::move(suporte), std::move(infra)});
    // The flags are present and false here, while visao() sends one as true in the matching case
    // and leaves the others out.
    seed.visao["indisponivel"] = false;
    seed.visao["sem_permissao"] = false;
    seed.visao["sem_area"] = false;
    seed.visao["medido_em"] = "2026-12-16T14:05:00Z";
    return seed;
}

// Gives ticket 212500 from the view a counterpart with the same code and title. Its opening on 18
// September is 89 days before medido_em, which agrees with the age in the queue, so these values
// must change together. Each call appends another copy.
void DevEquipeSeed::addTickets(DevAtendimentoSeed& atendimento) {
    Json c = Json::object();
    c["codigo"] = 212500;
    c["titulo"] = "Cadeira quebrada na recepção";
    c["status_descricao"] = "Novo";
    c["abertura"] = "2026-09-18T10:12:00-03:00";
    c["em_aberto"] = true;
    c["atendente_nome"] = "Ubaldo Ferraz";
    atendimento.chamados.append(c);
}

void registerEquipeRoutes(DevServer& server) {
    server.route("GET", QStringLiteral("/api/equipe/visao"),
                 withRight(server, [&server](DevRequest&) { return visao(server.seed().equipe); }));
    server.route("POST", QStringLiteral("/api/equipe/chat"), withRight(server, chat));
}
