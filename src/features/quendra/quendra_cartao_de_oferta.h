#pragma once

#include "features/quendra/cores_do_quendra.h"
#include "features/quendra/quendra_chat_controller.h"

#include <QWidget>

#include <functional>

class QuendraCartao;

// The card that offers to prepare a recognised document: amber, "PEDIDO DE
// DOCUMENTO RECONHECIDO", the document's code and title, what the user wrote
// and what the seed means, "Preparar documento" and "Não, responder como
// pergunta". The offer is answered once: after either button, both ignore
// presses until another offer is shown.
class QuendraCartaoDeOferta final : public QWidget {
    Q_OBJECT
public:
    struct Acoes {
        std::function<void()> aoPreparar;
        std::function<void()> aoResponderComoPergunta;
    };

    QuendraCartaoDeOferta(OfertaDeDocumento oferta, CoresDoQuendra cores, Acoes acoes, QWidget* parent = nullptr);

    void mostrar(const OfertaDeDocumento& oferta, const CoresDoQuendra& cores, Acoes acoes);

    QuendraCartao* cartao() const { return m_cartao; }

private:
    void apply();

    OfertaDeDocumento m_oferta;
    CoresDoQuendra m_cores;
    Acoes m_acoes;
    bool m_respondida = false;
    QuendraCartao* m_cartao;
};
