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
    static constexpr int kWidth = 380;
    static inline const QStringList kExamples{
        QStringLiteral("quem está com a fila mais velha?"), QStringLiteral("resuma o chamado 227161"),
        QStringLiteral("o que foi apontado no 211276?"), QStringLiteral("quantos chamados o Ubaldo tem acima de 90 dias?")};

    // Takes `chat` over.
    EquipeChatPanel(EquipeChatNotifier* chat, std::function<void()> onFechar, QWidget* parent = nullptr);

    // Sends the input's text trimmed; nothing when it is blank or a question is pending.
    void enviar();

    const QList<FalaDaEquipe>& falas() const { return m_chat->state().falas; }
    bool enviando() const { return m_chat->state().enviando; }
    ComposerField* input() const { return m_input; }
    RoundIconButton* sendButton() const { return m_sendButton; }
    RoundIconButton* closeButton() const { return m_closeButton; }
    QList<QWidget*> examples() const { return m_examples; }
    QList<PlainLabel*> bubbles() const { return m_bubbles; }
    QWidget* asking() const { return m_asking; }
    QScrollArea* conversation() const { return m_conversation; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildConversation();
    void refresh();
    // After the next frame: the end of the conversation in view, without animation.
    void aoFim();

    void render();

    EquipeChatNotifier* m_chat;
    std::function<void()> m_onFechar;

    RoundIconButton* m_closeButton = nullptr;
    QScrollArea* m_conversation = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_items = nullptr;
    QList<QWidget*> m_examples;
    QList<PlainLabel*> m_bubbles;
    QWidget* m_asking = nullptr;
    SmallSpinner* m_spinner = nullptr;
    ComposerField* m_input = nullptr;
    RoundIconButton* m_sendButton = nullptr;
};
