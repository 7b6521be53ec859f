#pragma once

#include <QWidget>

#include <functional>

class PlainLabel;
class RoundIconButton;

// The service-desk chat panel in its docked form: the header titled
// "Atendimento" with the detach button (when there is somewhere to detach
// to) and the close button, and the conversation below. The conversation
// itself belongs to the service desk and is not here yet: the body is empty.
class ChatAtendimentoPanel final : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Atendimento");
    static inline const QString kCloseTip = QStringLiteral("Fechar (Esc)");
    static inline const QString kDetachTip = QStringLiteral(
        "Soltar como bolinha flutuante — o chat sai desta janela e fica por cima de tudo, mesmo com o Tessuro "
        "fechado");

    // `onFechar` runs from the close button and Esc; `onSoltar`, when given,
    // adds the detach button.
    ChatAtendimentoPanel(std::function<void()> onFechar, int largura, std::function<void()> onSoltar = {},
                         QWidget* parent = nullptr);

    QString title() const;
    RoundIconButton* closeButton() const { return m_close; }
    RoundIconButton* detachButton() const { return m_detach; }  // null without onSoltar

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onFechar;
    std::function<void()> m_onSoltar;
    PlainLabel* m_title;
    RoundIconButton* m_close;
    RoundIconButton* m_detach = nullptr;
};
