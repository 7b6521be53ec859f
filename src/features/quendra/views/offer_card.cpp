/*
 * Turns a document offer into a card with two answers. The constructor and present() both store
 * the offer, the colours and the actions and then call apply(), which fills the card's texts and
 * buttons again from those fields. The buttons share m_answered, so the first press settles the
 * offer for both.
 */
#include "features/quendra/views/offer_card.h"

#include "features/quendra/views/card.h"

#include <QVBoxLayout>

namespace {
const QColor kAmber(0xB6, 0x82, 0x35);
}

QuendraCartaoDeOferta::QuendraCartaoDeOferta(OfertaDeDocumento oferta, CoresDoQuendra cores, Actions acoes,
                                             QWidget* parent)
    : QWidget(parent), m_oferta(std::move(oferta)), m_cores(std::move(cores)), m_acoes(std::move(acoes)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_cartao = new QuendraCard(m_cores, {}, this);
    column->addWidget(m_cartao);
    apply();
}

void QuendraCartaoDeOferta::present(const OfertaDeDocumento& oferta, const CoresDoQuendra& cores, Actions acoes) {
    // Keyed on the id: showing the same offer again, say with new colours, keeps it answered,
    // while a different id opens the buttons again. The comparison has to come before m_oferta is
    // overwritten.
    if (oferta.id != m_oferta.id) m_answered = false;
    m_oferta = oferta;
    m_cores = cores;
    m_acoes = std::move(acoes);
    apply();
}

void QuendraCartaoDeOferta::apply() {
    const DocumentoReconhecido& doc = m_oferta.documento;
    QuendraCard::Values v;
    v.color = kAmber;
    v.rotulo = QStringLiteral("PEDIDO DE DOCUMENTO RECONHECIDO");
    v.titulo = doc.codigoSgq + QStringLiteral(" — ") + doc.titulo;
    v.linhas << QStringLiteral("Você escreveu: “") + m_oferta.texto + QStringLiteral("”");
    if (!doc.semente.isEmpty())
        v.linhas << QStringLiteral("Entendi que o projeto é “") + doc.semente +
                        QStringLiteral("”. Vou propor os campos a partir da base documental, com a fonte de cada "
                                       "um, para você conferir antes de gerar.");
    else
        v.linhas << QStringLiteral("Falta saber de qual projeto. Você informa no passo seguinte, e o resto dos "
                                   "campos vem proposto da base.");
    // Whichever is pressed first answers the offer; a second press is dropped.
    auto once = [this](std::function<void()> QuendraCartaoDeOferta::Actions::*which) -> std::function<void()> {
        // An action that is not set gives its button an empty function instead of a wrapper.
        if (!(m_acoes.*which)) return {};
        return [this, which] {
            if (m_answered) return;
            m_answered = true;
            // Read at press time and copied, since the action may lead to present(), which
            // replaces m_acoes while the function is still running.
            const std::function<void()> run = m_acoes.*which;
            run();
        };
    };
    v.acoes = {
        {QuendraCard::Action::Style::filled, QStringLiteral("Preparar documento"), once(&Actions::aoPreparar), {}},
        {QuendraCard::Action::Style::text, QStringLiteral("Não, responder como pergunta"),
         once(&Actions::aoResponderComoPergunta), {}},
    };
    m_cartao->present(m_cores, v);
}
