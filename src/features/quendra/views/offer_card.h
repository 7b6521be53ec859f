#pragma once

#include "features/quendra/views/colors.h"
#include "features/quendra/state/chat_controller.h"

#include <QWidget>

#include <functional>

class QuendraCard;

// The card that offers to prepare a recognised document: amber, "PEDIDO DE
// DOCUMENTO RECONHECIDO", the document's code and title, what the user wrote
// and what the seed means, "Preparar documento" and "Não, responder como
// pergunta". The offer is answered once: after either button, both ignore
// presses until another offer is shown.
class QuendraCartaoDeOferta final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> aoPreparar;
        std::function<void()> aoResponderComoPergunta;
    };

    QuendraCartaoDeOferta(OfertaDeDocumento oferta, CoresDoQuendra cores, Actions acoes, QWidget* parent = nullptr);

    void present(const OfertaDeDocumento& oferta, const CoresDoQuendra& cores, Actions acoes);

    QuendraCard* cartao() const { return m_cartao; }

private:
    void apply();

    OfertaDeDocumento m_oferta;
    CoresDoQuendra m_cores;
    Actions m_acoes;
    bool m_answered = false;
    QuendraCard* m_cartao;
};
