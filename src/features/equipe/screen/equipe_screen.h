#pragma once

#include "features/equipe/screen/equipe_chat_panel.h"
#include "features/equipe/screen/equipe_parts.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class Clock;
class EquipeRepository;
class PlainLabel;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class RoundIconButton;
class SignedInPerson;
class VisaoDaEquipeProvider;

struct EquipeScreenDeps {
    VisaoDaEquipeProvider* visao = nullptr;
    // For the assistant's questions and the tickets' detail.
    EquipeRepository* repository = nullptr;
    SignedInPerson* person = nullptr;
    const Clock* clock = nullptr;
    std::function<void()> voltar;
    // Opens a ticket's detail; the default opens the dialog over the screen.
    std::function<void(qint64)> abrirChamado;
};

// "Visão da equipe": the manager's area as the back end measured it, a
// summary and one block per team, and the team assistant beside it. The view
// is the container's; the screen keeps the scroll, the open chat and each
// block's unfolded agent while it stays open.
class EquipeScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLarguraMaxima = 860;

    explicit EquipeScreen(EquipeScreenDeps deps, QWidget* parent = nullptr);
    ~EquipeScreen() override;

    enum class Mostra { nada, carregando, falha, aviso, visao };
    Mostra mostra() const { return m_mostra; }

    bool chatAberto() const { return m_chat != nullptr; }
    void alternarChat();
    void atualizar();

    RoundIconButton* botaoVoltar() const { return m_voltar; }
    RoundIconButton* botaoAtualizar() const { return m_atualizar; }
    RoundIconButton* botaoChat() const { return m_botaoChat; }
    PlainLabel* nomeDaArea() const { return m_area; }
    QScrollArea* fila() const { return m_fila; }
    QWidget* conteudo() const { return m_conteudo; }
    EquipeChatPanel* chat() const { return m_chat; }
    QList<equipe_parts::Cartao*> cartoes() const { return m_cartoes; }
    QList<equipe_parts::BlocoTime*> blocos() const { return m_blocos; }
    PlainLabel* medicao() const { return m_medicao; }

private:
    void render();
    void trocarConteudo(QWidget* conteudo, Mostra mostra);
    void mostrarVisao(const VisaoDaEquipe& visao);
    void abrirChamado(qint64 codigo);
    void fecharChat();
    void pintarBotaoChat();

    EquipeScreenDeps m_deps;
    Mostra m_mostra = Mostra::nada;
    QHBoxLayout* m_janela = nullptr;
    RoundIconButton* m_voltar = nullptr;
    RoundIconButton* m_atualizar = nullptr;
    RoundIconButton* m_botaoChat = nullptr;
    PlainLabel* m_area = nullptr;
    QScrollArea* m_fila = nullptr;
    QVBoxLayout* m_coluna = nullptr;
    QWidget* m_conteudo = nullptr;
    QVBoxLayout* m_blocosLayout = nullptr;
    QList<equipe_parts::Cartao*> m_cartoes;
    QList<equipe_parts::BlocoTime*> m_blocos;
    PlainLabel* m_medicao = nullptr;
    QPointer<EquipeChatPanel> m_chat;
};
