/*
 * Talks to the document endpoints of the server: types, drafts, proposals, jobs and the finished
 * file. Each call builds a JSON body or query, sends it through QuendraRepository and turns the
 * status and body into a value or an error. Two kinds of contract live side by side: convenience
 * reads and deletions swallow their failures, while calls the user is waiting on throw a
 * FalhaQuendra with a code and a message to show. In the usual path a proposal leads to a request
 * that returns a job id, and that id is then used to read the state, download or cancel. The
 * object must outlive its pending calls, since they use its members after resuming.
 */
#include "features/quendra/data/docs_repository.h"

#include "core/http/path.h"
#include "features/quendra/data/repository.h"
#include "features/quendra/data/saved_files.h"

#include <QSet>

namespace {

const QString kBase = QStringLiteral("/api/documentos");

// The code is read as Latin-1, so keep it to plain ASCII identifiers; accented text belongs in the
// message.
FalhaQuendra falha(const char* erro, QString mensagem, int status) {
    return FalhaQuendra(QString::fromLatin1(erro), std::move(mensagem), status);
}

// A malformed answer of a call whose contract is "nothing on any failure".
bool isObject(const ApiResponse& r) { return r.data.is_object(); }

}  // namespace

QuendraDocsRepository::QuendraDocsRepository(QuendraRepository& quendra, DownloadsTarget downloads)
    : m_quendra(quendra), m_downloads(downloads) {}

// Gives an object in every case, an empty one when "detail" is absent or of another type, so
// callers can look up keys without checking first.
Json QuendraDocsRepository::detalheMap(const ApiResponse& response) {
    const Json& detail = lenient::member(response.data, "detail");
    return detail.is_object() ? detail : Json::object();
}

// Accepts both shapes of "detail": the string "Ocupado" gives "Ocupado", and {"mensagem":
// "Ocupado"} gives the same. Any other shape gives nullopt, which leaves the wording to the
// caller.
std::optional<QString> QuendraDocsRepository::detalheTexto(const ApiResponse& response) {
    const Json& detail = lenient::member(response.data, "detail");
    if (detail.is_string()) return lenient::textFormOf(detail);
    const Json map = detalheMap(response);
    if (lenient::has(map, "mensagem")) return lenient::textForm(map, "mensagem");
    return std::nullopt;
}

// The result is never empty, so joining it always yields a message: first the "erros" list, then
// the single detail text, then a fixed sentence. The map is kept in a local because `list` may
// refer into it.
QStringList QuendraDocsRepository::erros(const ApiResponse& response) {
    const Json detail = detalheMap(response);
    const Json& list = lenient::member(detail, "erros");
    if (list.is_array() && !list.empty()) {
        QStringList out;
        for (const Json& item : list) out << lenient::textFormOf(item);
        return out;
    }
    return {detalheTexto(response).value_or(QStringLiteral("Parâmetros inválidos."))};
}

// Entries must be lower case, since the words of a message are lowered before the lookup. "faca"
// stands beside "faça" for those who type without the cedilla.
const QStringList& QuendraDocsRepository::documentVerbs() {
    static const QStringList verbs = {
        QStringLiteral("gera"),     QStringLiteral("gerar"),     QStringLiteral("gere"),
        QStringLiteral("cria"),     QStringLiteral("criar"),     QStringLiteral("crie"),
        QStringLiteral("elabora"),  QStringLiteral("elaborar"),  QStringLiteral("elabore"),
        QStringLiteral("emite"),    QStringLiteral("emitir"),    QStringLiteral("emita"),
        QStringLiteral("preenche"), QStringLiteral("preencher"), QStringLiteral("preencha"),
        QStringLiteral("monta"),    QStringLiteral("montar"),    QStringLiteral("monte"),
        QStringLiteral("faz"),      QStringLiteral("fazer"),     QStringLiteral("faça"),
        QStringLiteral("faca"),     QStringLiteral("redige"),    QStringLiteral("redigir"),
        QStringLiteral("redija"),   QStringLiteral("escreve"),   QStringLiteral("escrever"),
        QStringLiteral("escreva"),  QStringLiteral("abre"),      QStringLiteral("abrir"),
        QStringLiteral("abra"),     QStringLiteral("inicia"),    QStringLiteral("iniciar"),
        QStringLiteral("inicie"),
    };
    return verbs;
}

// Compares whole words, not substrings: "Pode gerar a ata?" tests "pode", then "gerar", and
// returns true there, while "geração" does not match "gera".
bool QuendraDocsRepository::asksForDocument(const QString& mensagem) {
    static const QSet<QString> verbs(documentVerbs().begin(), documentVerbs().end());
    // Words are runs of letters, accented ones included; the combining marks
    // of a decomposed "ç" stay inside the word.
    QString word;
    // Tests the finished word and clears it, hit or miss, so the next one starts empty.
    auto ends = [&] {
        const bool hit = verbs.contains(word.toLower());
        word.clear();
        return hit;
    };
    // Composing first matters for the lookup: "c" followed by a combining cedilla becomes the
    // single "ç" that the verb list uses.
    for (const QChar c : mensagem.normalized(QString::NormalizationForm_C)) {
        if (c.isLetter() || (!word.isEmpty() && c.isMark())) {
            word += c;
        } else if (!word.isEmpty() && ends()) {
            return true;
        }
    }
    // A message such as "Pode criar" ends without a separator, so its last word is still untested
    // when the loop is over.
    return !word.isEmpty() && ends();
}

// An absent and an empty server name are treated alike: the name is then made from the job id. The
// suffix is added, not swapped: "ata.pdf" becomes "ata.pdf.docx", while "ATA.DOCX" stays as it is.
QString QuendraDocsRepository::documentFileName(const QString& trabalhoId, const std::optional<QString>& serverName) {
    QString nome = serverName.value_or(QString());
    if (nome.isEmpty()) nome = quendra_files::nomeSeguro(trabalhoId + QStringLiteral(".docx"));
    // Whatever the server calls it, what is saved opens as a Word document.
    if (!nome.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive)) nome += QStringLiteral(".docx");
    return nome;
}

// An empty list means either no types or a failed call; the caller can't tell which.
QCoro::Task<QList<TipoDocumento>> QuendraDocsRepository::tipos() {
    QList<TipoDocumento> out;
    try {
        const QuendraRepository::Response r = co_await m_quendra.enviar("GET", kBase + QStringLiteral("/tipos"));
        if (r.status == 200 && isObject(r)) {
            const Json& list = lenient::member(r.data, "tipos");
            // A null "tipos" passes and yields no items. Any other non-list throws, and the catch
            // below turns that into the empty result.
            if (!list.is_null() && !list.is_array()) throw AppError(QStringLiteral("tipos is not a list"));
            for (const Json& item : list)
                if (item.is_object()) out.append(TipoDocumento::fromJson(item));
        }
    } catch (...) {
        // Items parsed before the failure are dropped too, so a partial list is never returned.
        out.clear();
    }
    co_return out;
}

// Nullopt covers a failed request, a status other than 200 and a body that can't be parsed. The
// type id is taken by value, because a coroutine may outlive the caller's arguments.
QCoro::Task<std::optional<RascunhoDoc>> QuendraDocsRepository::rascunho(QString tipoId) {
    std::optional<RascunhoDoc> out;
    try {
        ApiRequestOptions options;
        options.query = {{QStringLiteral("tipo"), tipoId}};
        const QuendraRepository::Response r =
            co_await m_quendra.enviar("GET", kBase + QStringLiteral("/rascunho"), {}, std::move(options));
        if (r.status == 200 && isObject(r)) out = RascunhoDoc::fromJson(r.data);
    } catch (...) {
        out.reset();
    }
    co_return out;
}

// Nullopt has one meaning here, that the server answers 404 for this job. Other failures throw, so
// a caller that polls can tell a missing job from a state it could not read.
QCoro::Task<std::optional<EstadoDoTrabalho>> QuendraDocsRepository::estado(QString trabalhoId) {
    const QuendraRepository::Response r =
        co_await m_quendra.enviar("GET", kBase + QLatin1Char('/') + pathSegment(trabalhoId));
    if (r.status == 404) co_return std::nullopt;
    if (co_await m_quendra.tratou401(r)) throw falha("sessao_expirada", kSessionExpired, r.status);
    // Built once because two places throw it: a bad status or body, and a body that does not
    // parse.
    const FalhaQuendra indisponivel = falha("indisponivel", QStringLiteral("Estado do trabalho indisponível."), r.status);
    if (r.status != 200 || !isObject(r)) throw indisponivel;
    Json merged = Json::object();
    merged["trabalho_id"] = json::fromQString(trabalhoId);
    // The server's fields are copied over the requested id, so its own "trabalho_id" wins when
    // present and the requested one remains otherwise.
    for (auto it = r.data.begin(); it != r.data.end(); ++it) merged[it.key()] = it.value();
    std::optional<EstadoDoTrabalho> out;
    try {
        out = EstadoDoTrabalho::fromJson(merged);
    } catch (...) {
        // A body of the wrong shape is as good as no answer.
    }
    if (!out) throw indisponivel;
    co_return out;
}

// The stop handle travels with the request options, which lets the caller break off a proposal
// under way. Statuses are told apart in order, and the last throw takes whatever is left, for
// example a 500.
QCoro::Task<PropostaDoc> QuendraDocsRepository::propor(RequestStop stop, QString semente, QString tipoId) {
    Json body = Json::object();
    body["tipo"] = json::fromQString(tipoId);
    body["semente"] = json::fromQString(semente);
    ApiRequestOptions options;
    options.stop = std::move(stop);
    const QuendraRepository::Response r =
        co_await m_quendra.enviar("POST", kBase + QStringLiteral("/propor"), std::move(body), std::move(options));
    if (r.status == 200) {
        // A success without an object is reported as an AppError with its own text, not with one
        // of the codes used below.
        if (!isObject(r)) throw AppError(QStringLiteral("A proposta não veio como objeto."), r.status);
        co_return PropostaDoc::fromJson(r.data);
    }
    if (co_await m_quendra.tratou401(r)) throw falha("sessao_expirada", kSessionExpired, r.status);
    if (r.status == 409)
        throw falha("trabalho_em_curso",
                    QStringLiteral("Já existe um documento em andamento. Aguarde a conclusão ou cancele o atual."),
                    r.status);
    if (r.status == 422) throw falha("parametros_invalidos", erros(r).join(QLatin1Char(' ')), r.status);
    throw falha("propor_falhou", QStringLiteral("A proposta automática falhou."), r.status);
}

QCoro::Task<std::optional<DocumentoReconhecido>> QuendraDocsRepository::reconhecer(QString mensagem) {
    std::optional<DocumentoReconhecido> out;
    // The local word test comes first, so a message without a document verb costs no request.
    if (!asksForDocument(mensagem)) co_return out;
    Json body = Json::object();
    body["mensagem"] = json::fromQString(mensagem);
    try {
        const QuendraRepository::Response r =
            co_await m_quendra.enviar("POST", kBase + QStringLiteral("/reconhecer"), std::move(body));
        if (r.status == 200 && isObject(r)) out = DocumentoReconhecido::fromJson(lenient::member(r.data, "documento"));
    } catch (...) {
        out.reset();
    }
    co_return out;
}

// Returns the id of the started job. Both 200 and 202 count as accepted, but an answer without an
// id is a failure, since the job could not be followed afterwards.
QCoro::Task<QString> QuendraDocsRepository::solicitar(QString tipoId, Json parametros, QStringList confirmados) {
    Json body = Json::object();
    body["tipo"] = json::fromQString(tipoId);
    // Anything but an object is replaced by an empty one, so the server always gets a map of
    // parameters.
    body["parametros"] = parametros.is_object() ? std::move(parametros) : Json::object();
    Json ids = Json::array();
    for (const QString& id : confirmados) ids.push_back(json::fromQString(id));
    body["confirmados"] = std::move(ids);
    const QuendraRepository::Response r = co_await m_quendra.enviar("POST", kBase, std::move(body));
    if (r.status == 200 || r.status == 202) {
        const QString id = isObject(r) ? lenient::textForm(r.data, "trabalho_id") : QString();
        if (id.isEmpty()) throw falha("falhou", QStringLiteral("O servidor não devolveu o trabalho."), r.status);
        co_return id;
    }
    if (co_await m_quendra.tratou401(r)) throw falha("sessao_expirada", kSessionExpired, r.status);
    if (r.status == 409)
        throw falha("trabalho_em_curso",
                    detalheTexto(r).value_or(QStringLiteral("Já existe um documento em andamento para este usuário.")),
                    r.status);
    // One error per line here, whereas `propor` joins the same list with spaces.
    if (r.status == 422) throw falha("parametros_invalidos", erros(r).join(QLatin1Char('\n')), r.status);
    throw falha("falhou", detalheTexto(r).value_or(QStringLiteral("Não foi possível iniciar.")), r.status);
}

// Puts an answer into the draft of the given type. Only the seed is trimmed; the text and the
// question are sent just as they came.
QCoro::Task<void> QuendraDocsRepository::usarNoDocumento(QString tipoId, QString semente, QStringList secoes,
                                                         QString texto, QString pergunta, QString chatId) {
    Json body = Json::object();
    body["tipo"] = json::fromQString(tipoId);
    body["semente"] = json::fromQString(semente.trimmed());
    Json ids = Json::array();
    for (const QString& id : secoes) ids.push_back(json::fromQString(id));
    body["secoes"] = std::move(ids);
    body["texto"] = json::fromQString(texto);
    body["pergunta"] = json::fromQString(pergunta);
    body["chat_id"] = json::fromQString(chatId);
    const QuendraRepository::Response r =
        co_await m_quendra.enviar("PUT", kBase + QStringLiteral("/rascunho"), std::move(body));
    if (r.status == 200 || r.status == 201) co_return;
    if (co_await m_quendra.tratou401(r)) throw falha("sessao_expirada", kSessionExpired, r.status);
    const Json detail = detalheMap(r);
    const QString erro = lenient::textForm(detail, "erro");
    // This code gets its own sentence, naming the seed of the draft already there: with
    // "semente_atual" equal to "123" the user reads “123” and learns which draft to drop.
    if (erro == QLatin1String("semente_divergente"))
        throw FalhaQuendra(erro,
                           QStringLiteral("Há um rascunho em andamento de “") + lenient::textForm(detail, "semente_atual") +
                               QStringLiteral("”. Descarte-o no checklist antes de começar outro."),
                           r.status);
    // The server's code and message are passed on when present; each has its own fallback, so a
    // known code can go with the general sentence.
    throw FalhaQuendra(erro.isEmpty() ? QStringLiteral("falhou") : erro,
                       lenient::has(detail, "mensagem") ? lenient::textForm(detail, "mensagem")
                                                        : QStringLiteral("Não foi possível usar esta resposta."),
                       r.status);
}

// Checks run from the status to the content, and the file is written only after all have passed.
// An empty body with status 200 counts as a failure.
QCoro::Task<QString> QuendraDocsRepository::baixar(QString trabalhoId) {
    ApiRequestOptions options;
    // Asks for the raw body, as the answer is a file and not JSON.
    options.asBytes = true;
    const QuendraRepository::Response r = co_await m_quendra.enviar(
        "GET", kBase + QLatin1Char('/') + pathSegment(trabalhoId) + QStringLiteral("/arquivo"), {}, std::move(options));
    if (r.status == 409) throw falha("nao_pronto", QStringLiteral("O documento ainda não está disponível."), r.status);
    if (r.status != 200 || r.body.isEmpty())
        throw falha("falhou", QStringLiteral("Não foi possível baixar o documento."), r.status);
    // A 200 can still carry something else, such as an error page; testing the bytes keeps that
    // from being saved under a .docx name.
    if (!quendra_files::isDocx(r.body)) throw falha("nao_docx", quendra_files::kNotADocument, r.status);
    const QByteArray disposition = r.header("content-disposition");
    const std::optional<QString> serverName = quendra_files::nomeDoAnexo(QString::fromUtf8(disposition));
    co_return quendra_files::salvarEmDownloads(m_downloads, documentFileName(trabalhoId, serverName), r.body);
}

// The response is ignored as well, so a refusal by status and a lost connection look the same to
// the caller: the task simply ends.
QCoro::Task<void> QuendraDocsRepository::cancelar(QString trabalhoId) {
    try {
        co_await m_quendra.enviar("DELETE", kBase + QLatin1Char('/') + pathSegment(trabalhoId));
    } catch (...) {
        // The status read that follows shows what the server made of it.
    }
}

// With an empty type the request carries no "tipo" at all, rather than an empty one.
QCoro::Task<void> QuendraDocsRepository::descartarRascunho(QString tipoId) {
    ApiRequestOptions options;
    // The draft is kept per type: name the one being dropped.
    if (!tipoId.isEmpty()) options.query = {{QStringLiteral("tipo"), tipoId}};
    try {
        co_await m_quendra.enviar("DELETE", kBase + QStringLiteral("/rascunho"), {}, std::move(options));
    } catch (...) {
        // The draft read that follows shows what is left.
    }
}

// Removes one section and leaves the choice of draft to the same optional type parameter.
// Completion says nothing about success, so read the draft again before showing it.
QCoro::Task<void> QuendraDocsRepository::removerSecao(QString sectionId, QString tipoId) {
    ApiRequestOptions options;
    if (!tipoId.isEmpty()) options.query = {{QStringLiteral("tipo"), tipoId}};
    try {
        co_await m_quendra.enviar("DELETE", kBase + QStringLiteral("/rascunho/secao/") + pathSegment(sectionId), {},
                                  std::move(options));
    } catch (...) {
        // As above.
    }
}
