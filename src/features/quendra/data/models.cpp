/*
 * Turns JSON replies into typed values: answers with their sources, the catalogue, drafts, jobs
 * and recognised requests. Each fromJson reads members through quendra_reading, which converts
 * scalars leniently and takes a null list or object as empty, but throws QuendraReplyShapeError
 * when a list or object has another kind; that exception ends the whole parse, not just one
 * member. State codes pass through parse functions that fall back to a default on unknown text,
 * and three tables give those states their names and display texts. Two path predicates state
 * which members of an answer or a history are kept.
 */
#include "features/quendra/data/models.h"

#include "features/quendra/data/reading.h"

#include <algorithm>
#include <climits>
#include <cmath>

// The key becomes part of the sentence the user reads, so it should be the reply's own member
// name. It is decoded as Latin-1, which suits plain ASCII keys.
QuendraReplyShapeError::QuendraReplyShapeError(const char* key)
    : AppError(QStringLiteral("O Quendra devolveu uma resposta em formato inesperado (%1).")
                   .arg(QString::fromLatin1(key))) {}

namespace quendra_reading {

namespace {
const Json& present(const Json& obj, const char* key) { return lenient::member(obj, key); }
}  // namespace

// Null is not told apart here; members where absence matters go through optionalText or cleanText
// instead.
QString text(const Json& obj, const char* key) { return lenient::textFormOf(present(obj, key)); }

// Only null gives nothing. An empty string is a value and comes back as one, so a value_or
// fallback does not replace it.
std::optional<QString> optionalText(const Json& obj, const char* key) {
    const Json& v = present(obj, key);
    if (v.is_null()) return std::nullopt;
    return lenient::textFormOf(v);
}

// Stricter than optionalText: blank text and the placeholder "N/A" also count as nothing. The
// comparison runs after trimming and minds case, so " N/A " is dropped and "n/a" is kept.
std::optional<QString> cleanText(const Json& obj, const char* key) {
    const Json& v = present(obj, key);
    if (v.is_null()) return std::nullopt;
    const QString out = lenient::textFormOf(v).trimmed();
    if (out.isEmpty() || out == QLatin1String("N/A")) return std::nullopt;
    return out;
}

bool flag(const Json& obj, const char* key) { return lenient::isTrue(obj, key); }

// Reads a number of whatever JSON kind into an int, clamped to its range rather than wrapped;
// text, booleans and null give 0. Negative numbers pass through, so callers that divide or compare
// must allow for them.
int count(const Json& obj, const char* key) {
    const Json& v = present(obj, key);
    // Unsigned has to be tested first: is_number_integer also holds for unsigned values, and one
    // above the qint64 range would turn negative on that path.
    if (v.is_number_unsigned()) return int(std::min<Json::number_unsigned_t>(v.get<Json::number_unsigned_t>(), INT_MAX));
    if (v.is_number_integer()) return int(std::clamp<qint64>(v.get<qint64>(), INT_MIN, INT_MAX));
    if (v.is_number_float()) {
        // Truncation goes towards zero, so 2.9 gives 2 and -2.9 gives -2. NaN is caught before the
        // clamp, which would let it through to a cast with no defined result; infinities clamp to
        // the int limits.
        const double d = std::trunc(v.get<double>());
        if (std::isnan(d)) return 0;
        return int(std::clamp(d, double(INT_MIN), double(INT_MAX)));
    }
    return 0;
}

const Json& list(const Json& obj, const char* key) {
    // Static, because the function returns a reference that must outlive the call.
    static const Json empty = Json::array();
    const Json& v = present(obj, key);
    if (v.is_null()) return empty;
    if (!v.is_array()) throw QuendraReplyShapeError(key);
    return v;
}

// The same contract as list(), for objects: callers can read members of the result without testing
// for null first.
const Json& object(const Json& obj, const char* key) {
    static const Json empty = Json::object();
    const Json& v = present(obj, key);
    if (v.is_null()) return empty;
    if (!v.is_object()) throw QuendraReplyShapeError(key);
    return v;
}

// Elements are converted, not checked, so a number in the list becomes text; only a member that is
// neither a list nor null throws.
QStringList textList(const Json& obj, const char* key) {
    QStringList out;
    for (const Json& element : list(obj, key)) out << lenient::textFormOf(element);
    return out;
}

}  // namespace quendra_reading

namespace qr = quendra_reading;

// --- sources and answers ---------------------------------------------------

std::optional<QString> FonteQuendra::localizacao() const {
    // Page "3" and section "Intro" give "P. 3 · INTRO"; with one of them missing the separator
    // goes too.
    QStringList parts;
    if (pagina) parts << QStringLiteral("P. ") + *pagina;
    if (secao) parts << secao->toUpper();
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

namespace quendra_reading {

namespace {
bool oneOf(const std::string& key, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (key == k) return true;
    return false;
}
}  // namespace

// Decides from the keys leading to a member whether it is kept; the path must hold at least one
// key, and an empty key stands for a list element. {"sources", "", "url"} is kept and {"sources",
// "", "id"} is not. A member that RespostaQuendra or FonteQuendra starts to read has to be named
// here as well.
bool keptInAnswer(const std::vector<std::string>& path) {
    if (path.size() == 1) return oneOf(path[0], {"response", "sources", "rag_found", "exportavel", "detail"});
    // Inside a kept member other than the sources, or not a list of sources.
    if (path[0] != "sources" || path.size() == 2 || !path[1].empty()) return true;
    // A source's own members, whatever lies inside the ones read.
    return path.size() > 3 ||
           oneOf(path[2], {"filename", "url", "page", "section", "score", "preview", "snippet", "text", "modified_at"});
}

// Same path convention as keptInAnswer. {"history", "", "role"} is kept, {"history", "", "id"} is
// not, and {"history", "", "content", "usage"} is dropped while "output" in the same place stays.
bool keptInHistory(const std::vector<std::string>& path) {
    if (path.size() == 1) return oneOf(path[0], {"history", "detail"});
    if (path[0] != "history" || path.size() < 3 || !path[1].empty()) return true;
    if (path.size() == 3) return oneOf(path[2], {"role", "content"});
    // A content object gives one of these; any other content is shown whole.
    if (path.size() == 4 && path[2] == "content" && !path[3].empty())
        return oneOf(path[3], {"output", "text", "response"});
    return true;
}

}  // namespace quendra_reading

FonteQuendra FonteQuendra::fromJson(const Json& obj) {
    FonteQuendra out;
    // The name falls back from file name to address to the word "Fonte". cleanText makes blank and
    // "N/A" values count as missing, so arquivo is not left empty.
    out.arquivo = qr::cleanText(obj, "filename").value_or(qr::cleanText(obj, "url").value_or(QStringLiteral("Fonte")));
    out.pagina = qr::cleanText(obj, "page");
    out.secao = qr::cleanText(obj, "section");
    const Json& score = lenient::member(obj, "score");
    // A score of another kind, such as the text "0.8", is ignored and the field keeps its default.
    if (score.is_number()) out.score = score.get<double>();
    out.trecho = qr::cleanText(obj, "preview");
    // The first usable excerpt wins, in the order preview, snippet, text; a blank preview does not
    // hide a filled snippet.
    if (!out.trecho) out.trecho = qr::cleanText(obj, "snippet");
    if (!out.trecho) out.trecho = qr::cleanText(obj, "text");
    out.modificadoEm = qr::cleanText(obj, "modified_at");
    return out;
}

RespostaQuendra RespostaQuendra::fromJson(const Json& body) {
    RespostaQuendra out;
    // A bare JSON string is taken as the whole answer, and the other fields keep their defaults.
    if (body.is_string()) {
        out.texto = json::toQString(body.get_ref<const std::string&>());
        return out;
    }
    if (!body.is_object()) throw QuendraReplyShapeError("response");
    const Json& response = lenient::member(body, "response");
    out.texto = response.is_null() ? QStringLiteral("Sem resposta.") : lenient::textFormOf(response);
    out.fontes = qr::objectList<FonteQuendra>(body, "sources", FonteQuendra::fromJson);
    out.ragEncontrado = qr::flag(body, "rag_found");
    const Json& exportavel = lenient::member(body, "exportavel");
    // Only a JSON false turns this off. Null, or the text "false", leaves the answer exportable.
    out.exportavel = !(exportavel.is_boolean() && !exportavel.get<bool>());
    return out;
}

// --- catalogue ------------------------------------------------------------

ParametroDoc ParametroDoc::fromJson(const Json& obj) {
    ParametroDoc out;
    out.id = qr::text(obj, "id");
    // The id must be read before this line, since it serves as the label when none is given.
    out.rotulo = qr::optionalText(obj, "rotulo").value_or(out.id);
    out.tipo = qr::optionalText(obj, "tipo").value_or(QStringLiteral("texto"));
    out.obrigatorio = qr::flag(obj, "obrigatorio");
    out.campos = qr::textList(obj, "campos");
    const Json& rotulos = qr::object(obj, "rotulos");
    for (auto it = rotulos.begin(); it != rotulos.end(); ++it)
        out.rotulos.insert(json::toQString(it.key()), lenient::textFormOf(it.value()));
    const Json& exemplo = lenient::member(obj, "exemplo");
    if (exemplo.is_string()) out.exemplo = json::toQString(exemplo.get_ref<const std::string&>());
    // A null "proposta" reads as an empty object, which leaves origem unset instead of failing the
    // parameter.
    const Json& proposta = qr::object(obj, "proposta");
    out.origem = qr::optionalText(proposta, "origem");
    out.confirmacaoObrigatoria = qr::flag(proposta, "confirmacao_obrigatoria");
    return out;
}

// The first parameter whose origin is "usuario" wins; if none has it, the first in the list stands
// in, and an empty list gives nothing. The result is a copy, so changing it leaves parametros as
// it was.
std::optional<ParametroDoc> TipoDocumento::semente() const {
    for (const ParametroDoc& p : parametros)
        if (p.origem == QLatin1String("usuario")) return p;
    if (parametros.isEmpty()) return std::nullopt;
    return parametros.first();
}

// Builds a comparable text from ids, types and fields in their order. A "nome" of type "texto"
// without fields, then an "itens" of type "lista" with fields a and b, give
// "nome:texto:,itens:lista:a|b". Labels and examples are left out, so changing them does not
// change it.
QString TipoDocumento::formaDosParametros() const {
    QStringList pieces;
    for (const ParametroDoc& p : parametros)
        pieces << p.id + u':' + p.tipo + u':' + p.campos.join(u'|');
    return pieces.join(u',');
}

TipoDocumento TipoDocumento::fromJson(const Json& obj) {
    TipoDocumento out;
    out.id = qr::text(obj, "id");
    out.titulo = qr::text(obj, "titulo");
    out.codigoSgq = qr::text(obj, "codigo_sgq");
    out.versao = qr::text(obj, "versao");
    out.parametros = qr::objectList<ParametroDoc>(obj, "parametros", ParametroDoc::fromJson);
    const Json& coverage = qr::object(obj, "cobertura");
    out.geravelTexto = qr::count(coverage, "geravel_texto");
    out.manual = qr::count(coverage, "manual");
    out.checklist = qr::objectList<UnidadeDoChecklist>(obj, "checklist", UnidadeDoChecklist::fromJson);
    // Units of the catalogue start out empty whatever "estado" the reply carried; real states come
    // from a draft, whose checklist is read without this reset.
    for (UnidadeDoChecklist& u : out.checklist) u.estado = EstadoDaUnidade::vazia;
    return out;
}

// --- drafts ---------------------------------------------------------------

SecaoFornecida SecaoFornecida::fromJson(const Json& obj) {
    return SecaoFornecida{qr::text(obj, "pergunta"), qr::flag(obj, "editado")};
}

UnidadeDoChecklist UnidadeDoChecklist::fromJson(const Json& obj) {
    UnidadeDoChecklist out;
    out.id = qr::text(obj, "id");
    out.rotulo = qr::text(obj, "rotulo");
    out.tipo = qr::text(obj, "tipo");
    out.chamadas = qr::count(obj, "chamadas");
    const Json& estado = lenient::member(obj, "estado");
    // A state that is not a string and a string that is not known both end as vazia, so neither
    // fails the checklist.
    out.estado = estado.is_string() ? parseEstadoDaUnidade(json::toQString(estado.get_ref<const std::string&>()))
                                    : EstadoDaUnidade::vazia;
    return out;
}

RascunhoDoc RascunhoDoc::fromJson(const Json& obj) {
    RascunhoDoc out;
    out.semente = qr::text(obj, "semente");
    const Json& secoes = qr::object(obj, "secoes");
    for (auto it = secoes.begin(); it != secoes.end(); ++it) {
        // One section of the wrong kind rejects the whole draft. The error names "secoes", not the
        // key of that section.
        if (!it.value().is_object()) throw QuendraReplyShapeError("secoes");
        out.secoes.insert(json::toQString(it.key()), SecaoFornecida::fromJson(it.value()));
    }
    out.checklist = qr::objectList<UnidadeDoChecklist>(obj, "checklist", UnidadeDoChecklist::fromJson);
    out.custoRestante = qr::count(obj, "custo_restante");
    return out;
}

// --- enumerations ---------------------------------------------------------

namespace {

// One row per state: name is the C++ enumerator, valor the server's code, rotulo the label shown,
// and emCurso whether the job is still under way.
struct JobStateInfo {
    SituacaoTrabalho value;
    const char* name;
    const char* valor;
    const char* rotulo;
    bool emCurso;
};

// info() uses the enumerator's integer value as the row index, so the rows must stand in the order
// of the enum. A new state needs its row at the matching position, or later states get each
// other's texts.
constexpr JobStateInfo kJobStates[] = {
    {SituacaoTrabalho::naFila, "naFila", "na_fila", "Na fila", true},
    {SituacaoTrabalho::executando, "executando", "executando", "Gerando", true},
    {SituacaoTrabalho::concluido, "concluido", "concluido", "Concluído", false},
    {SituacaoTrabalho::concluidoComLacunas, "concluidoComLacunas", "concluido_com_lacunas", "Concluído com lacunas",
     false},
    {SituacaoTrabalho::falhou, "falhou", "falhou", "Falhou", false},
    {SituacaoTrabalho::cancelado, "cancelado", "cancelado", "Cancelado", false},
    {SituacaoTrabalho::interrompido, "interrompido", "interrompido", "Interrompido", false},
    {SituacaoTrabalho::desconhecida, "desconhecida", "", "—", false},
};

struct OutcomeInfo {
    DesfechoDoPasso value;
    const char* name;
    const char* valor;
    const char* glifo;
    const char* detalhe;
};

// Bound to the order of DesfechoDoPasso in the same way, since info() indexes it too.
constexpr OutcomeInfo kOutcomes[] = {
    {DesfechoDoPasso::pendente, "pendente", "pendente", "·", ""},
    {DesfechoDoPasso::redigido, "redigido", "redigido", "✓", ""},
    {DesfechoDoPasso::semConteudo, "semConteudo", "sem_conteudo", "–", "não aplicável"},
    {DesfechoDoPasso::lacuna, "lacuna", "lacuna", "!", "sem base documental"},
    {DesfechoDoPasso::indisponivel, "indisponivel", "indisponivel", "×", "base indisponível"},
};

// Holds no server code, unlike the other two tables: parseEstadoDaUnidade compares with the codes
// directly, so a new state has to be added there as well.
struct UnitStateInfo {
    EstadoDaUnidade value;
    const char* name;
    const char* glifo;
};

constexpr UnitStateInfo kUnitStates[] = {
    {EstadoDaUnidade::fornecida, "fornecida", "✓"},
    {EstadoDaUnidade::vazia, "vazia", "·"},
    {EstadoDaUnidade::manual, "manual", "✎"},
    {EstadoDaUnidade::tabela, "tabela", "▦"},
};

// The overloads pick the table by enum type. The index is not checked, so the value must be an
// enumerator that has a row.
const JobStateInfo& info(SituacaoTrabalho s) { return kJobStates[int(s)]; }
const OutcomeInfo& info(DesfechoDoPasso d) { return kOutcomes[int(d)]; }
const UnitStateInfo& info(EstadoDaUnidade e) { return kUnitStates[int(e)]; }

// The tables hold accented letters and glyphs as UTF-8 bytes; read as Latin-1, "✓" would become
// three characters.
QString utf8(const char* s) { return QString::fromUtf8(s); }

}  // namespace

QString valorOf(SituacaoTrabalho s) { return utf8(info(s).valor); }
QString rotuloOf(SituacaoTrabalho s) { return utf8(info(s).rotulo); }
bool emCurso(SituacaoTrabalho s) { return info(s).emCurso; }

// The match is exact and minds case. An unknown code gives desconhecida, whose emCurso is false,
// so such a job does not count as running.
SituacaoTrabalho parseSituacaoTrabalho(const QString& texto) {
    for (const JobStateInfo& s : kJobStates)
        if (texto == utf8(s.valor)) return s.value;
    return SituacaoTrabalho::desconhecida;
}

QString valorOf(DesfechoDoPasso d) { return utf8(info(d).valor); }
QString glifoOf(DesfechoDoPasso d) { return utf8(info(d).glifo); }
QString detalheOf(DesfechoDoPasso d) { return utf8(info(d).detalhe); }

// An unknown outcome reads as pendente, so the step shows as not yet done instead of failing the
// status.
DesfechoDoPasso parseDesfechoDoPasso(const QString& texto) {
    for (const OutcomeInfo& d : kOutcomes)
        if (texto == utf8(d.valor)) return d.value;
    return DesfechoDoPasso::pendente;
}

QString glifoOf(EstadoDaUnidade e) { return utf8(info(e).glifo); }

// "vazia" needs no test of its own, as it shares its result with unknown text.
EstadoDaUnidade parseEstadoDaUnidade(const QString& texto) {
    if (texto == QLatin1String("fornecida")) return EstadoDaUnidade::fornecida;
    if (texto == QLatin1String("manual")) return EstadoDaUnidade::manual;
    if (texto == QLatin1String("tabela")) return EstadoDaUnidade::tabela;
    return EstadoDaUnidade::vazia;
}

// Uses the enumerator's name, not the server's code: naFila gives "SituacaoTrabalho.naFila" where
// valorOf gives "na_fila".
QString qualifiedName(SituacaoTrabalho s) { return QStringLiteral("SituacaoTrabalho.") + utf8(info(s).name); }
QString qualifiedName(DesfechoDoPasso d) { return QStringLiteral("DesfechoDoPasso.") + utf8(info(d).name); }
QString qualifiedName(EstadoDaUnidade e) { return QStringLiteral("EstadoDaUnidade.") + utf8(info(e).name); }

QString qualifiedName(EstadoDaEtapa e) {
    switch (e) {
    case EstadoDaEtapa::esperando: return QStringLiteral("EstadoDaEtapa.esperando");
    case EstadoDaEtapa::rodando: return QStringLiteral("EstadoDaEtapa.rodando");
    case EstadoDaEtapa::concluida: return QStringLiteral("EstadoDaEtapa.concluida");
    }
    // Reached only by a value outside the enumerators. Having no default case lets compilers warn
    // when a new one is not handled.
    return {};
}

// --- jobs -----------------------------------------------------------------

PassoDoTrabalho PassoDoTrabalho::fromJson(const Json& obj) {
    PassoDoTrabalho out;
    out.id = qr::text(obj, "id");
    out.titulo = qr::text(obj, "titulo");
    out.situacao = parseDesfechoDoPasso(qr::text(obj, "situacao"));
    out.fontes = qr::count(obj, "fontes");
    return out;
}

double EstadoDoTrabalho::progresso() const {
    // Guards the division, as a missing or negative total gives no usable ratio. Otherwise 3 of 4
    // gives 0.75, 5 of 4 is held at 1.0 and a negative step at 0.0.
    if (totalPassos < 1) return 0.0;
    return std::clamp(double(passoAtual) / double(totalPassos), 0.0, 1.0);
}

EstadoDoTrabalho EstadoDoTrabalho::fromJson(const Json& obj) {
    EstadoDoTrabalho out;
    out.trabalhoId = qr::text(obj, "trabalho_id");
    out.situacao = parseSituacaoTrabalho(qr::text(obj, "situacao"));
    out.passoAtual = qr::count(obj, "passo_atual");
    out.totalPassos = qr::count(obj, "total_passos");
    out.passos = qr::objectList<PassoDoTrabalho>(obj, "passos", PassoDoTrabalho::fromJson);
    out.lacunas = qr::textList(obj, "lacunas");
    out.artefatoDisponivel = qr::flag(obj, "artefato_disponivel");
    // A null "erro" reads as an empty object and leaves both fields unset; an "erro" that is plain
    // text throws.
    const Json& erro = qr::object(obj, "erro");
    out.erroMotivo = qr::optionalText(erro, "motivo");
    out.erroPasso = qr::optionalText(erro, "passo");
    return out;
}

// --- recognition ----------------------------------------------------------

std::optional<DocumentoReconhecido> DocumentoReconhecido::fromJson(const Json& value) {
    // Here an unexpected kind means that no document was recognised, so it gives nothing where the
    // other readers would throw.
    if (!value.is_object()) return std::nullopt;
    DocumentoReconhecido out;
    out.tipo = qr::text(value, "tipo");
    // Without a type there is nothing to open, so an empty one counts as not recognised and the
    // remaining members are not read.
    if (out.tipo.isEmpty()) return std::nullopt;
    out.codigoSgq = qr::text(value, "codigo_sgq");
    out.titulo = qr::text(value, "titulo");
    out.semente = qr::text(value, "semente");
    return out;
}
