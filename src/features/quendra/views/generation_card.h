#pragma once

#include "features/quendra/views/colors.h"
#include "features/quendra/state/docs_state.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class QuendraCard;

// The card that follows a document proposal or job in the conversation,
// "GERAÇÃO DE DOCUMENTO", in one of five cases: a proposal running, a form
// waiting, a job running (with its progress), a finished document, a job
// that did not finish. "Acompanhar" and "Conferir e gerar" follow the
// generation, "Baixar .docx" downloads; both are tasks, and a button
// ignores presses while its own task runs. The close button dismisses.
class QuendraCartaoDeRetomada final : public QWidget {
    Q_OBJECT
public:
    enum class Case { proposing, formReady, generating, ready, unfinished };

    struct Actions {
        std::function<QCoro::Task<void>()> aoAcompanhar;
        std::function<void()> aoDispensar;
        std::function<QCoro::Task<void>()> aoBaixar;
    };

    QuendraCartaoDeRetomada(const QuendraDocsState& docs, CoresDoQuendra cores, Actions acoes,
                            QWidget* parent = nullptr);

    void present(const QuendraDocsState& docs, const CoresDoQuendra& cores, Actions acoes);

    // The first case that holds for `docs`.
    static Case caseOf(const QuendraDocsState& docs);

    Case shownCase() const { return m_case; }
    QuendraCard* cartao() const { return m_cartao; }

private:
    void apply(const QuendraDocsState& docs);

    CoresDoQuendra m_cores;
    Actions m_acoes;
    Case m_case = Case::proposing;
    QuendraCard* m_cartao;
};
