#pragma once

#include "features/quendra/cores_do_quendra.h"
#include "features/quendra/quendra_chat_controller.h"

#include <QWidget>

#include <functional>

class QuendraCartao;

// The card of a failed question: red, "FALHA NA CONSULTA", the failure's
// text, "Tentar novamente" only when a retry is given, and "Dispensar".
// One choice per failure: after either button, both ignore presses until
// another failure is shown.
class QuendraBlocoDeErro final : public QWidget {
    Q_OBJECT
public:
    struct Acoes {
        std::function<void()> aoTentarDeNovo;  // none: no retry button
        std::function<void()> aoDispensar;
    };

    QuendraBlocoDeErro(BlocoDeErro bloco, CoresDoQuendra cores, Acoes acoes, QWidget* parent = nullptr);

    void mostrar(const BlocoDeErro& bloco, const CoresDoQuendra& cores, Acoes acoes);

    QuendraCartao* cartao() const { return m_cartao; }

private:
    void apply();

    BlocoDeErro m_bloco;
    CoresDoQuendra m_cores;
    Acoes m_acoes;
    bool m_escolhido = false;
    QuendraCartao* m_cartao;
};
