#pragma once

#include "features/agent_art/chat_colors.h"

#include <QWidget>

class AgentPhotoCache;
class ChatButton;
class PlainLabel;
struct DornellAgent;

// The chat screen's top row on the assistant's tint: back, avatar, name with
// the "online" line, the "Agêntico" pill for agentic assistants, and at the
// right the history, voice-settings and administrator-menu buttons.
class ChatHeader final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 76;
    static constexpr int kAvatarSize = 48;

    ChatHeader(const DornellAgent& agent, const ChatColors& colors, bool showVoiceSettings, bool showAdminMenu,
               QWidget* parent = nullptr, AgentPhotoCache* photos = nullptr);

    ChatButton* backButton() const { return m_back; }
    ChatButton* historyButton() const { return m_history; }
    ChatButton* voiceSettingsButton() const { return m_voice; }
    ChatButton* adminMenuButton() const { return m_admin; }
    QWidget* agenticPill() const { return m_pill; }
    PlainLabel* nameLabel() const { return m_name; }
    PlainLabel* subtitleLabel() const { return m_subtitle; }

    QSize sizeHint() const override { return QSize(800, kHeight); }

Q_SIGNALS:
    void backRequested();
    void historyRequested();
    void voiceSettingsRequested();
    void adminMenuRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint;
    ChatButton* m_back;
    PlainLabel* m_name;
    PlainLabel* m_subtitle;
    QWidget* m_pill = nullptr;
    ChatButton* m_history;
    ChatButton* m_voice = nullptr;
    ChatButton* m_admin = nullptr;
};
