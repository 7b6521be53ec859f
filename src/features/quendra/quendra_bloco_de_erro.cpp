/*
 * Shows a failed question as a QuendraCartao and lets the user answer it once. The constructor and
 * mostrar() both store their values and end in apply(), which builds the card's content again and
 * wraps the callbacks in a guard that shares m_escolhido.
 */
#include "features/quendra/quendra_bloco_de_erro.h"

#include "features/quendra/quendra_cartao.h"

#include <QVBoxLayout>

namespace {
const QColor kVermelho(0xB0, 0x4A, 0x3F);
}

QuendraBlocoDeErro::QuendraBlocoDeErro(BlocoDeErro bloco, CoresDoQuendra cores, Acoes acoes, QWidget* parent)
    : QWidget(parent), m_bloco(std::move(bloco)), m_cores(std::move(cores)), m_acoes(std::move(acoes)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_cartao = new QuendraCartao(m_cores, {}, this);
    column->addWidget(m_cartao);
    apply();
}

void QuendraBlocoDeErro::mostrar(const BlocoDeErro& bloco, const CoresDoQuendra& cores, Acoes acoes) {
    // Showing the same failure again keeps the choice already made; only another id arms the
    // buttons again.
    if (bloco.id != m_bloco.id) m_escolhido = false;
    m_bloco = bloco;
    m_cores = cores;
    m_acoes = std::move(acoes);
    apply();
}

void QuendraBlocoDeErro::apply() {
    QuendraCartao::Valores v;
    v.cor = kVermelho;
    v.rotulo = QStringLiteral("FALHA NA CONSULTA");
    v.linhas << m_bloco.mensagem;
    // One choice per failure: a retry must not send the question twice.
    auto once = [this](std::function<void()> Acoes::*which) -> std::function<void()> {
        // An empty function makes the card show the button disabled.
        if (!(m_acoes.*which)) return {};
        return [this, which] {
            if (m_escolhido) return;
            m_escolhido = true;
            // Runs a copy, because the callback may lead to mostrar(), which replaces m_acoes
            // during the call.
            const std::function<void()> run = m_acoes.*which;
            run();
        };
    };
    if (m_acoes.aoTentarDeNovo)
        v.acoes << QuendraCartao::Acao{QuendraCartao::Acao::Tipo::cheia, QStringLiteral("Tentar novamente"),
                                       once(&Acoes::aoTentarDeNovo), {}};
    v.acoes << QuendraCartao::Acao{QuendraCartao::Acao::Tipo::texto, QStringLiteral("Dispensar"),
                                   once(&Acoes::aoDispensar), {}};
    m_cartao->mostrar(m_cores, v);
}
