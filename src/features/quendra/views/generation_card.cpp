/*
 * Fills the card that a conversation shows for a document proposal or job. The constructor and
 * present() both end in apply(), which takes the case from caseOf(), builds a fresh set of values
 * for it and hands them to the single inner card. caseOf() also guards the optionals: apply()
 * dereferences docs.trabalho and docs.propondo only in cases that caseOf() returns after finding
 * them set, so a change to one must be matched in the other.
 */
#include "features/quendra/views/generation_card.h"

#include "design_system/theme/theme.h"
#include "features/quendra/views/card.h"

#include <QVBoxLayout>

namespace {

QColor green() { return DornellDesignSystemX::of(nullptr).status().success.strong; }
QColor red() { return DornellDesignSystemX::of(nullptr).status().danger.strong; }

}  // namespace

QuendraCartaoDeRetomada::QuendraCartaoDeRetomada(const QuendraDocsState& docs, CoresDoQuendra cores, Actions acoes,
                                                 QWidget* parent)
    : QWidget(parent), m_cores(std::move(cores)), m_acoes(std::move(acoes)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_cartao = new QuendraCard(m_cores, {}, this);
    column->addWidget(m_cartao);
    apply(docs);
}

void QuendraCartaoDeRetomada::present(const QuendraDocsState& docs, const CoresDoQuendra& cores, Actions acoes) {
    // Both members must be replaced before apply(), which reads colours and callbacks from them
    // and not from arguments.
    m_cores = cores;
    m_acoes = std::move(acoes);
    apply(docs);
}

// A job outranks a proposal: propondo counts only while there is no job. A running job stays
// generating even if its artefact is already flagged, and one that has stopped is ready whenever
// it has an artefact, whatever its final state.
QuendraCartaoDeRetomada::Case QuendraCartaoDeRetomada::caseOf(const QuendraDocsState& docs) {
    if (!docs.trabalho) return docs.propondo ? Case::proposing : Case::formReady;
    if (emCurso(docs.trabalho->situacao)) return Case::generating;
    if (docs.trabalho->artefatoDisponivel) return Case::ready;
    return Case::unfinished;
}

void QuendraCartaoDeRetomada::apply(const QuendraDocsState& docs) {
    using Style = QuendraCard::Action::Style;
    m_case = caseOf(docs);
    const QuendraCard::Action follow{Style::text, QStringLiteral("Acompanhar"), {}, m_acoes.aoAcompanhar};

    QuendraCard::Values v;
    v.rotulo = QStringLiteral("GERAÇÃO DE DOCUMENTO");
    v.aoDispensar = m_acoes.aoDispensar;
    // The accent holds for the three cases that leave it alone; ready and unfinished replace it.
    v.color = m_cores.acento;
    switch (m_case) {
    case Case::proposing: {
        v.titulo = QStringLiteral("Consultando a base");
        QString linha = QStringLiteral("Procurando os dados");
        // An empty name still means that a proposal is running, so only the quoted part is left
        // out. With "Ofício" the line starts: Procurando os dados de “Ofício” para propor os
        // campos.
        if (!docs.propondo->isEmpty()) linha += QStringLiteral(" de “") + *docs.propondo + QStringLiteral("”");
        linha += QStringLiteral(" para propor os campos. Pode continuar usando o chat — o resultado aparece aqui.");
        v.linhas << linha;
        v.acoes << follow;
        break;
    }
    case Case::formReady:
        v.titulo = QStringLiteral("Formulário pronto para conferir");
        v.linhas << QStringLiteral("Os campos foram propostos a partir da base. Confira as fontes e gere o documento.");
        v.acoes << QuendraCard::Action{Style::filled, QStringLiteral("Conferir e gerar"), {}, m_acoes.aoAcompanhar};
        break;
    case Case::generating: {
        const EstadoDoTrabalho& t = *docs.trabalho;
        v.titulo = QStringLiteral("Documento em geração");
        // At step 3 of 8 this reads "3 de 8 seções".
        v.linhas << QStringLiteral("%1 de %2 seções. Pode fechar ou trocar de conversa — a geração continua no "
                                   "servidor.")
                        .arg(t.passoAtual)
                        .arg(t.totalPassos);
        v.acoes << follow;
        v.progresso = t.progresso();
        break;
    }
    case Case::ready: {
        const EstadoDoTrabalho& t = *docs.trabalho;
        v.color = green();
        v.titulo = QStringLiteral("Documento pronto");
        if (t.lacunas.isEmpty())
            v.linhas << QStringLiteral("As %1 seções foram redigidas a partir da base.").arg(t.totalPassos);
        else
            v.linhas << QStringLiteral("%1 de %2 seções redigidas; %3 sem base documental, marcadas no arquivo.")
                            .arg(draftedSections(t))
                            .arg(t.totalPassos)
                            .arg(t.lacunas.size());
        v.acoes << QuendraCard::Action{Style::filled, QStringLiteral("Baixar .docx"), {}, m_acoes.aoBaixar}
               << follow;
        break;
    }
    case Case::unfinished: {
        const EstadoDoTrabalho& t = *docs.trabalho;
        v.color = red();
        v.titulo = t.situacao == SituacaoTrabalho::cancelado ? QStringLiteral("Geração cancelada")
                                                              : QStringLiteral("A geração não foi concluída");
        // The reason may be absent or present but empty; both fall back to the generic line, so
        // the card never gets a blank one.
        const bool motivo = t.erroMotivo && !t.erroMotivo->isEmpty();
        v.linhas << (motivo ? *t.erroMotivo : QStringLiteral("Abra para ver o que aconteceu."));
        v.acoes << follow;
        break;
    }
    }
    m_cartao->present(m_cores, v);
}
