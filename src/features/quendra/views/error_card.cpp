/*
 * Fills a QuendraCard with a failure's text and its buttons, and lets one press through per
 * failure. The constructor and present() both end in apply(), which builds the card's values
 * afresh from the stored block and actions; m_chosen is shared by both buttons.
 */
#include "features/quendra/views/error_card.h"

#include "design_system/theme/theme.h"
#include "features/quendra/views/card.h"

#include <QVBoxLayout>

namespace {
QColor red() { return DornellDesignSystemX::of(nullptr).status().danger.strong; }
}

QuendraBlocoDeErro::QuendraBlocoDeErro(BlocoDeErro bloco, CoresDoQuendra cores, Actions acoes, QWidget* parent)
    : QWidget(parent), m_bloco(std::move(bloco)), m_cores(std::move(cores)), m_acoes(std::move(acoes)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_cartao = new QuendraCard(m_cores, {}, this);
    column->addWidget(m_cartao);
    apply();
}

void QuendraBlocoDeErro::present(const BlocoDeErro& bloco, const CoresDoQuendra& cores, Actions acoes) {
    // Compared before m_bloco is overwritten. The same failure published again keeps its buttons
    // spent.
    if (bloco.id != m_bloco.id) m_chosen = false;
    m_bloco = bloco;
    m_cores = cores;
    m_acoes = std::move(acoes);
    apply();
}

void QuendraBlocoDeErro::apply() {
    QuendraCard::Values v;
    v.color = red();
    v.rotulo = QStringLiteral("FALHA NA CONSULTA");
    v.linhas << m_bloco.mensagem;
    // One choice per failure: a retry must not send the question twice.
    auto once = [this](std::function<void()> Actions::*which) -> std::function<void()> {
        // A missing action gives an empty function, which the card shows as a disabled button.
        if (!(m_acoes.*which)) return {};
        return [this, which] {
            if (m_chosen) return;
            m_chosen = true;
            // Copied first, because the action may lead to present(), which replaces m_acoes
            // during the call.
            const std::function<void()> run = m_acoes.*which;
            run();
        };
    };
    if (m_acoes.aoTentarDeNovo)
        v.acoes << QuendraCard::Action{QuendraCard::Action::Style::filled, QStringLiteral("Tentar novamente"),
                                       once(&Actions::aoTentarDeNovo), {}};
    v.acoes << QuendraCard::Action{QuendraCard::Action::Style::text, QStringLiteral("Dispensar"),
                                   once(&Actions::aoDispensar), {}};
    m_cartao->present(m_cores, v);
}
