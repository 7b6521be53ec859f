#pragma once

#include "features/equipe/state/equipe_chat_notifier.h"

#include <QList>
#include <QWidget>

#include <functional>

class ComposerField;
class PlainLabel;
class QScrollArea;
class QVBoxLayout;
class RoundIconButton;
class SmallSpinner;

// "Perguntar sobre a equipe": questions to the team assistant, one at a time,
// and its answers. The conversation is its holder's, which lives as long as
// the panel: an answer that arrives after the panel is gone lands nowhere.
class EquipeChatPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLargura = 380;
    static inline const QStringList kExemplos{
        QStringLiteral("quem está com a fila mais velha?"), QStringLiteral("resuma o chamado 227161"),
        QStringLiteral("o que foi apontado no 211276?"), QStringLiteral("quantos chamados o Ubaldo tem acima de 90 dias?")};

    // Takes `chat` over.
    EquipeChatPanel(EquipeChatNotifier* chat, std::function<void()> onFechar, QWidget* parent = nullptr);

    // Sends the input's text trimmed; nothing when it is blank or a question is pending.
    void enviar();

    const QList<FalaDaEquipe>& falas() const { return m_chat->state().falas; }
    bool enviando() const { return m_chat->state().enviando; }
    ComposerField* campo() const { return m_campo; }
    RoundIconButton* botaoEnviar() const { return m_enviar; }
    RoundIconButton* botaoFechar() const { return m_fechar; }
    QList<QWidget*> exemplos() const { return m_exemplos; }
    QList<PlainLabel*> bolhas() const { return m_bolhas; }
    QWidget* consultando() const { return m_consultando; }
    QScrollArea* conversa() const { return m_conversa; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void montarConversa();
    void atualizar();
    // After the next frame: the end of the conversation in view, without animation.
    void aoFim();

    void render();

    EquipeChatNotifier* m_chat;
    std::function<void()> m_onFechar;

    RoundIconButton* m_fechar = nullptr;
    QScrollArea* m_conversa = nullptr;
    QWidget* m_lista = nullptr;
    QVBoxLayout* m_itens = nullptr;
    QList<QWidget*> m_exemplos;
    QList<PlainLabel*> m_bolhas;
    QWidget* m_consultando = nullptr;
    SmallSpinner* m_spinner = nullptr;
    ComposerField* m_campo = nullptr;
    RoundIconButton* m_enviar = nullptr;
};
