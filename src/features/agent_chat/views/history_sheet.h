#pragma once

#include "core/models/chat_message.h"
#include "features/agent_art/chat_colors.h"
#include "widgets/modal_overlay.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class ChatButton;
class PlainLabel;
class QVBoxLayout;

// One conversation of the history sheet: a chat icon (in the accent for the
// open conversation), its title on one line, and its delete button. The row
// itself opens the conversation.
class HistoryRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    HistoryRow(const ChatSummary& chat, bool selected, const ChatColors& colors, QWidget* parent = nullptr);

    const ChatSummary& chat() const { return m_chat; }
    bool isSelected() const { return m_selected; }
    ChatButton* openButton() const { return m_open; }
    ChatButton* deleteButton() const { return m_delete; }

Q_SIGNALS:
    void chosen(const QString& id);
    void deleteRequested(const QString& id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ChatSummary m_chat;
    bool m_selected;
    ChatButton* m_open;
    ChatButton* m_delete;
};

// The list of the assistant's conversations, as a modal sheet rising from the
// bottom of the screen it covers, which it dims. Esc or a click on the dimmed
// part closes it at once, and it deletes itself after.
class HistorySheet final : public ModalOverlay {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 480;
    static constexpr int kMaxWidth = 640;

    HistorySheet(const QString& agentName, const ChatColors& colors, QWidget* host);

    void showLoading();
    void showChats(const QList<ChatSummary>& chats, const QString& openChatId);

    QWidget* panel() const { return m_panel; }
    ChatButton* newChatButton() const { return m_newChat; }
    PlainLabel* titleLabel() const { return m_title; }
    PlainLabel* emptyLabel() const { return m_empty; }
    QWidget* spinner() const { return m_spinner; }
    QList<HistoryRow*> rows() const;

Q_SIGNALS:
    void newChatRequested();
    void chatChosen(const QString& id);
    void deleteRequested(const QString& id);
    void closed();

protected:
    void placeCard(const QRect& area) override;
    QList<QWidget*> focusStops() const override;
    void announceClosed() override { Q_EMIT closed(); }
    void paintEvent(QPaintEvent* event) override;

private:
    void clearList();
    void place();

    ChatColors m_colors;
    QWidget* m_panel;
    PlainLabel* m_title;
    ChatButton* m_newChat;
    QWidget* m_listHost;
    QVBoxLayout* m_list;
    QWidget* m_spinner;
    PlainLabel* m_empty;
};
