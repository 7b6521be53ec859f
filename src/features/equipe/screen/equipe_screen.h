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
    std::function<void()> goBack;
    // Opens a ticket's detail; the default opens the dialog over the screen.
    std::function<void(qint64)> openTicket;
};

// "Visão da equipe": the manager's area as the back end measured it, a
// summary and one block per team, and the team assistant beside it. The view
// is the container's; the screen keeps the scroll, the open chat and each
// block's unfolded agent while it stays open.
class EquipeScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 860;

    explicit EquipeScreen(EquipeScreenDeps deps, QWidget* parent = nullptr);
    ~EquipeScreen() override;

    enum class Shown { nothing, loading, failure, notice, view };
    Shown shown() const { return m_shown; }

    bool chatAberto() const { return m_chat != nullptr; }
    void toggleChat();
    void refresh();

    RoundIconButton* backButton() const { return m_backButton; }
    RoundIconButton* refreshButton() const { return m_refreshButton; }
    RoundIconButton* chatButton() const { return m_chatButton; }
    PlainLabel* areaNameLabel() const { return m_area; }
    QScrollArea* fila() const { return m_fila; }
    QWidget* conteudo() const { return m_conteudo; }
    EquipeChatPanel* chat() const { return m_chat; }
    QList<equipe_parts::Cartao*> cards() const { return m_cards; }
    QList<equipe_parts::BlocoTime*> teamBlocks() const { return m_teamBlocks; }
    PlainLabel* measuredAtLabel() const { return m_measuredAtLabel; }

private:
    void render();
    void replaceContent(QWidget* conteudo, Shown shown);
    void showView(const VisaoDaEquipe& visao);
    void openTicket(qint64 codigo);
    void closeChat();
    void paintChatButton();

    EquipeScreenDeps m_deps;
    Shown m_shown = Shown::nothing;
    QHBoxLayout* m_window = nullptr;
    RoundIconButton* m_backButton = nullptr;
    RoundIconButton* m_refreshButton = nullptr;
    RoundIconButton* m_chatButton = nullptr;
    PlainLabel* m_area = nullptr;
    QScrollArea* m_fila = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_conteudo = nullptr;
    QVBoxLayout* m_blocksLayout = nullptr;
    QList<equipe_parts::Cartao*> m_cards;
    QList<equipe_parts::BlocoTime*> m_teamBlocks;
    PlainLabel* m_measuredAtLabel = nullptr;
    QPointer<EquipeChatPanel> m_chat;
};
