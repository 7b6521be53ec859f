#pragma once

#include "design_system/atoms/chat_icons.h"
#include "design_system/tokens/status_palette.h"
#include "features/agent_art/chat_colors.h"
#include "features/agent_chat/state/agent_conversation.h"

#include <QWidget>

class ChatButton;
class CodeBlock;
class PlainLabel;
class QVBoxLayout;
class Spinner;

// The chip of a tool card: its phase and, once done, how the run ended.
class StatusChip final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        ChatIcons::Glyph icon;
        QString text;
        StatusRole role;
    };
    static Look lookFor(const ToolEntry& entry);

    explicit StatusChip(QWidget* parent = nullptr);
    void setEntry(const ToolEntry& entry);
    const Look& look() const { return m_look; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look{ChatIcons::Glyph::Sync, {}, {}};
};

// One tool run of the assistant: what it is, why the assistant asks for it,
// the command whole (control and invisible characters marked), the policy's
// verdict with "Recusar" and "Executar" while it waits, "Executando…" while
// it runs, and its output once done.
//
// "Executar" is an ordinary focusable button: no default-button role and
// never the initial focus, so an Enter meant for the composer cannot approve.
class ToolCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOutputMaxHeight = 220;
    static constexpr int kIndent = 42;  // the assistant's avatar column
    static constexpr int kPadding = 14;
    static constexpr int kRadius = 14;

    ToolCard(const ToolEntry& entry, const DornellAgent& agent, const ChatColors& colors,
             QWidget* parent = nullptr);

    // Updates the card in place.
    void setEntry(const ToolEntry& entry);
    const ToolEntry& entry() const { return m_entry; }

    static QString toolLabel(const AgentAction& action);

    StatusChip* statusChip() const { return m_chip; }
    PlainLabel* titleLabel() const { return m_title; }
    PlainLabel* reasonLabel() const { return m_reason; }
    CodeBlock* commandBlock() const { return m_command; }
    PlainLabel* verdictLabel() const { return m_verdict; }
    ChatButton* refuseButton() const { return m_refuse; }
    ChatButton* runButton() const { return m_run; }
    PlainLabel* runningLabel() const { return m_runningText; }
    CodeBlock* outputBlock() const { return m_output; }
    PlainLabel* truncatedLabel() const { return m_truncated; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // "Executar" (true) or "Recusar" (false).
    void decided(bool approved);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    ToolEntry m_entry;
    ChatColors m_colors;
    QVBoxLayout* m_layout;
    StatusChip* m_chip;
    PlainLabel* m_title;
    PlainLabel* m_reason;
    CodeBlock* m_command;
    QWidget* m_approvalRow;
    PlainLabel* m_verdict;
    ChatButton* m_refuse;
    ChatButton* m_run;
    QWidget* m_runningRow;
    PlainLabel* m_runningText;
    CodeBlock* m_output;
    PlainLabel* m_truncated;
};
