/*
 * Builds the next state from a change and derives what the conversation and header show of it.
 * copyWith edits a copy, so the old value stays intact. In the chip a running job ranks above a
 * proposal, and an ended job gives way to a newer one.
 */
#include "features/quendra/state/docs_state.h"

#include <algorithm>

QString qualifiedName(PassoDoDocumento passo) {
    // Indexed by the enum's value, so a step added or moved in PassoDoDocumento needs the same
    // change here.
    static const char* const names[] = {"catalogo",  "semente", "espera",    "formulario",
                                        "checklist", "seletor", "progresso", "desfecho"};
    return QStringLiteral("PassoDoDocumento.") + QString::fromLatin1(names[int(passo)]);
}

namespace {

template <typename T>
void take(std::optional<T>& field, const std::optional<T>& value, bool clear) {
    if (clear) field.reset();
    else if (value) field = value;
}

}  // namespace

QuendraDocsState QuendraDocsState::copyWith(const QuendraDocsChange& c) const {
    QuendraDocsState s = *this;
    if (c.disponivel) s.disponivel = *c.disponivel;
    if (c.tipos) s.tipos = *c.tipos;
    take(s.tipo, c.tipo, c.limparTipo);
    if (c.passo) s.passo = *c.passo;
    take(s.trabalhoId, c.trabalhoId, c.limparTrabalho);
    take(s.trabalho, c.trabalho, c.limparTrabalho);
    take(s.proposta, c.proposta, c.limparProposta);
    take(s.propondo, c.propondo, c.limparPropondo);
    take(s.rascunho, c.rascunho, c.limparRascunho);
    if (c.digitado) s.digitado = *c.digitado;
    s.erros = c.erros.value_or(QStringList{});
    take(s.aviso, c.aviso, c.limparAviso);
    take(s.avisoDispensado, c.avisoDispensado, c.limparAvisoDispensado);
    // These three have no clearing flag: a change can replace them but not return them to nullopt.
    take(s.seletorPergunta, c.seletorPergunta, false);
    take(s.seletorTexto, c.seletorTexto, false);
    take(s.seletorChatId, c.seletorChatId, false);
    s.ocupado = c.ocupado.value_or(false);
    if (c.newerProposalDismissed) s.newerProposalDismissed = *c.newerProposalDismissed;
    // Comes after the assignment above, so clearing wins even if the same change sets the flag to
    // true.
    if (c.limparAvisoDispensado) s.newerProposalDismissed = false;
    return s;
}

bool QuendraDocsState::newerProposal() const {
    // Starting a job forgets the proposal, so one held beside a job came later.
    return (propondo || proposta) && trabalho && !emCurso(trabalho->situacao);
}

bool QuendraDocsState::showsNewerProposalCard() const {
    return newerProposal() && !newerProposalDismissed && avisoDispensado != kProposalNotice;
}

bool QuendraDocsState::temAvisoNaConversa() const {
    // The dismissal holds a job's id, so a later job with another id shows its card again.
    if (trabalho) return avisoDispensado != trabalho->trabalhoId;
    if (trabalhoId || (!propondo && !proposta)) return false;
    return avisoDispensado != kProposalNotice;
}

std::optional<QString> QuendraDocsState::rotuloDoChip() const {
    if ((!trabalho && !trabalhoId) || newerProposal()) {
        if (propondo) return QStringLiteral("CONSULTANDO A BASE");
        if (proposta) return QStringLiteral("DOCUMENTO EM CONFERÊNCIA");
        return std::nullopt;
    }
    if (trabalho) {
        // Step 3 of 8 gives "DOCUMENTO 3/8"; a job that ended without a file falls through to no
        // label.
        if (emCurso(trabalho->situacao))
            return QStringLiteral("DOCUMENTO %1/%2").arg(trabalho->passoAtual).arg(trabalho->totalPassos);
        if (trabalho->artefatoDisponivel) return QStringLiteral("DOCUMENTO PRONTO");
    }
    return std::nullopt;
}

int draftedSections(const EstadoDoTrabalho& trabalho) {
    // 10 steps with 3 gaps give 7; 4 steps with 6 gaps give 0.
    return std::max(0, int(trabalho.totalPassos) - int(trabalho.lacunas.size()));
}
