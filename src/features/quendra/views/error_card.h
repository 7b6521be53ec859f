#pragma once

#include "features/quendra/views/colors.h"
#include "features/quendra/state/chat_controller.h"

#include <QWidget>

#include <functional>

class QuendraCard;

// The card of a failed question: red, "FALHA NA CONSULTA", the failure's
// text, "Tentar novamente" only when a retry is given, and "Dispensar".
// One choice per failure: after either button, both ignore presses until
// another failure is shown.
class QuendraBlocoDeErro final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> aoTentarDeNovo;  // none: no retry button
        std::function<void()> aoDispensar;
    };

    QuendraBlocoDeErro(BlocoDeErro bloco, CoresDoQuendra cores, Actions acoes, QWidget* parent = nullptr);

    void present(const BlocoDeErro& bloco, const CoresDoQuendra& cores, Actions acoes);

    QuendraCard* cartao() const { return m_cartao; }

private:
    void apply();

    BlocoDeErro m_bloco;
    CoresDoQuendra m_cores;
    Actions m_acoes;
    bool m_chosen = false;
    QuendraCard* m_cartao;
};
