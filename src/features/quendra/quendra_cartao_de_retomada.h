#pragma once

#include "features/quendra/cores_do_quendra.h"
#include "features/quendra/quendra_docs_state.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class QuendraCartao;

// The card that follows a document proposal or job in the conversation,
// "GERAÇÃO DE DOCUMENTO", in one of five cases: a proposal running, a form
// waiting, a job running (with its progress), a finished document, a job
// that did not finish. "Acompanhar" and "Conferir e gerar" follow the
// generation, "Baixar .docx" downloads; both are tasks, and a button
// ignores presses while its own task runs. The close button dismisses.
class QuendraCartaoDeRetomada final : public QWidget {
    Q_OBJECT
public:
    enum class Caso { consultando, formularioPronto, emGeracao, pronto, naoConcluido };

    struct Acoes {
        std::function<QCoro::Task<void>()> aoAcompanhar;
        std::function<void()> aoDispensar;
        std::function<QCoro::Task<void>()> aoBaixar;
    };

    QuendraCartaoDeRetomada(const QuendraDocsState& docs, CoresDoQuendra cores, Acoes acoes,
                            QWidget* parent = nullptr);

    void mostrar(const QuendraDocsState& docs, const CoresDoQuendra& cores, Acoes acoes);

    // The first case that holds for `docs`.
    static Caso casoDe(const QuendraDocsState& docs);

    Caso caso() const { return m_caso; }
    QuendraCartao* cartao() const { return m_cartao; }

private:
    void apply(const QuendraDocsState& docs);

    CoresDoQuendra m_cores;
    Acoes m_acoes;
    Caso m_caso = Caso::consultando;
    QuendraCartao* m_cartao;
};
