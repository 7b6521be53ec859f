#pragma once

#include "features/agents/dornell_agent.h"
#include "features/quendra/views/colors.h"

#include <QWidget>

#include <optional>

class AgentPhotoCache;
class ChatButton;
class PlainLabel;
class QuendraSubtleButton;
class QuendraElidedText;
class QHBoxLayout;

// The document assistant's top row on the assistant's tint: back, the
// animated avatar, the name with the "online" line, the processing seal and
// the document chip while they apply, then "Nova conversa", "Histórico de
// conversas", "Gerar documento" and the administrators' menu. Built once;
// mostrar() only shows, hides and relabels, so a focused button keeps the
// focus through the chat controller's every-second re-publish.
class QuendraHeader final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 76;
    static constexpr int kAvatarSize = 48;

    struct Valores {
        std::optional<QString> selo;  // the running question's "mm:ss"
        std::optional<QString> chip;  // the document chip's label
        bool gerarDocumento = false;
        bool menuDoAdministrador = false;
        bool operator==(const Valores&) const = default;
    };

    QuendraHeader(const DornellAgent& agente, const CoresDoQuendra& cores, const QColor& tint,
                  AgentPhotoCache* photos = nullptr, QWidget* parent = nullptr);

    void mostrar(const Valores& valores);
    const Valores& valores() const { return m_valores; }

    ChatButton* backButton() const { return m_back; }
    ChatButton* newChatButton() const { return m_newChat; }
    ChatButton* historyButton() const { return m_history; }
    ChatButton* generateButton() const { return m_generate; }
    ChatButton* menuButton() const { return m_menu; }
    QWidget* seal() const { return m_seal; }
    QString sealText() const;
    QuendraSubtleButton* documentChip() const { return m_chip; }
    PlainLabel* nameLabel() const { return m_name; }
    PlainLabel* areaLabel() const { return m_area; }

    QSize sizeHint() const override { return QSize(900, kHeight); }

Q_SIGNALS:
    void backRequested();
    void newChatRequested();
    void historyRequested();
    void generateRequested();
    void chipPressed();
    void menuRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint;
    QColor m_accent;
    Valores m_valores;
    ChatButton* m_back;
    PlainLabel* m_name;
    PlainLabel* m_area;
    QWidget* m_seal;
    QuendraElidedText* m_sealText;
    QuendraSubtleButton* m_chip;
    ChatButton* m_newChat;
    ChatButton* m_history;
    ChatButton* m_generate;
    ChatButton* m_menu;
};
