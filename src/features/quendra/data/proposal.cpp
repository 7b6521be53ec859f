/*
 * Reads the form proposal of a document type from JSON, or builds a hand-filled one that holds at
 * most the seed. PropostaDoc::fromJson passes each proposed entry to CampoProposto::fromJson, and
 * a shape error thrown there ends the whole reading, so no half-read proposal reaches the caller.
 */
#include "features/quendra/data/proposal.h"

#include "features/quendra/data/reading.h"

namespace qr = quendra_reading;

bool CampoProposto::temValor() const {
    // Numbers, booleans and objects count as values whatever they hold: 0, false and {} give true,
    // while [] and "  " give false.
    if (valor.is_null()) return false;
    if (valor.is_array()) return !valor.empty();
    if (valor.is_string()) return !json::toQString(valor.get_ref<const std::string&>()).trimmed().isEmpty();
    return true;
}

CampoProposto CampoProposto::fromJson(const Json& obj) {
    CampoProposto out;
    out.valor = lenient::member(obj, "valor");
    out.semBase = qr::flag(obj, "sem_base");
    out.indisponivel = qr::flag(obj, "indisponivel");
    out.truncado = qr::flag(obj, "truncado");
    out.erros = qr::textList(obj, "erros");
    out.descartados = qr::count(obj, "descartados");
    out.fontes = qr::objectList<FonteQuendra>(obj, "fontes", FonteQuendra::fromJson);
    return out;
}

PropostaDoc PropostaDoc::fromJson(const Json& obj) {
    PropostaDoc out;
    out.sementeId = qr::optionalText(obj, "semente_id");
    const Json& valores = qr::object(obj, "valores");
    for (auto it = valores.begin(); it != valores.end(); ++it)
        out.valores.insert(json::toQString(it.key()), it.value());
    const Json& propostos = qr::object(obj, "propostos");
    for (auto it = propostos.begin(); it != propostos.end(); ++it) {
        // Null entries are refused too, whereas a non-object element of "fontes" is merely
        // skipped.
        if (!it.value().is_object()) throw QuendraReplyShapeError("propostos");
        out.propostos.insert(json::toQString(it.key()), CampoProposto::fromJson(it.value()));
    }
    return out;
}

PropostaDoc PropostaDoc::embranco(const std::optional<QString>& semente, const std::optional<QString>& sementeId) {
    PropostaDoc out;
    out.sementeId = sementeId;
    // Without a parameter id there is no key to store the seed under, so valores stays empty.
    if (sementeId && semente && !semente->isEmpty()) out.valores.insert(*sementeId, json::fromQString(*semente));
    return out;
}
