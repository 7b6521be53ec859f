#pragma once

#include "core/async/late_answer_guard.h"
#include "core/models/chat_message.h"
#include "design_system/atoms/pressable_widget.h"
#include "features/agents/dornell_agent.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class AllAgentsProvider;
class ChatListProvider;
class ChatRepository;
class LocalChatStore;
class QLabel;
class QVBoxLayout;
class SelkaRepository;

// What the recent conversations read and change.
struct RecentChatsSources {
    ChatListProvider& list;
    AllAgentsProvider& agents;
    ChatRepository& chats;
    SelkaRepository& selka;
    LocalChatStore& local;
};

// One conversation: its assistant's dot, the title over the assistant's name,
// and a delete button.
class RecentChatRow final : public PressableWidget {
    Q_OBJECT
public:
    RecentChatRow(ChatSummary summary, const QList<DornellAgent>& agents, QWidget* parent = nullptr);

    const ChatSummary& summary() const { return m_summary; }
    // Takes the name and colour of the summary's assistant from `agents`.
    void setAgents(const QList<DornellAgent>& agents);
    QString agentLabel() const { return m_label; }
    QColor accent() const;
    QAbstractButton* deleteButton() const { return m_delete; }

    QSize sizeHint() const override;
    QColor targetBackground() const override;

Q_SIGNALS:
    // The row's box in window coordinates.
    void openRequested(const QRect& rowInWindow);
    void deleteRequested();

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    void resizeEvent(QResizeEvent* event) override;
    void interactionChanged() override { update(); }

private:
    ChatSummary m_summary;
    QString m_label;
    std::optional<QColor> m_accent;  // none: the theme's primary
    QAbstractButton* m_delete;
};

// The user's latest conversations with any assistant, under "Conversas
// recentes" in the home sidebar. Watches the list while it exists.
class RecentChatsPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 8;
    static inline const QString kFailed = QStringLiteral("Não foi possível carregar conversas");
    static inline const QString kEmpty = QStringLiteral("Nenhuma conversa ainda");

    RecentChatsPanel(QString userEmail, RecentChatsSources sources, QWidget* parent = nullptr);
    ~RecentChatsPanel() override;

    QList<RecentChatRow*> rows() const;
    // The text shown instead of rows, empty while rows or the spinner show.
    QString message() const;
    bool isLoading() const;

    // Removes the conversation after the user confirmed it: remotely where
    // its back end keeps it (failures ignored), then locally, then reloads.
    QCoro::Task<void> remove(ChatSummary summary);

Q_SIGNALS:
    // Where to go to reopen a conversation, and the row it grows out of.
    void openRequested(const QString& location, const QRect& rowInWindow);

private:
    void rebuild();
    QCoro::Task<void> confirmAndRemove(ChatSummary summary);

    QString m_email;
    RecentChatsSources m_sources;
    QVBoxLayout* m_column;
    QWidget* m_spinner = nullptr;
    QLabel* m_message = nullptr;
    // A removal asked after the panel went is dropped.
    LateAnswerGuard m_alive;
};
