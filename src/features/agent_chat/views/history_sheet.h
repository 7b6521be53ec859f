#pragma once

#include "core/models/chat_message.h"
#include "features/agent_art/chat_colors.h"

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
// bottom of the screen it covers: a child widget over the whole screen that
// dims it, takes every click, keeps the focus inside and gives it back when
// it closes. Esc or a click on the dimmed part closes it.
class HistorySheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 480;
    static constexpr int kMaxWidth = 640;

    HistorySheet(const QString& agentName, const ChatColors& colors, QWidget* host);

    void showLoading();
    void showChats(const QList<ChatSummary>& chats, const QString& openChatId);
    // Closes and deletes the sheet (later); emits closed() once.
    void dismiss();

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
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void clearList();
    void place();
    QList<QWidget*> focusables() const;

    ChatColors m_colors;
    QPointer<QWidget> m_previousFocus;
    QWidget* m_panel;
    PlainLabel* m_title;
    ChatButton* m_newChat;
    QWidget* m_listHost;
    QVBoxLayout* m_list;
    QWidget* m_spinner;
    PlainLabel* m_empty;
    bool m_dismissed = false;
};
