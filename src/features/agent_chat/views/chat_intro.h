#pragma once

#include "features/agent_art/chat_colors.h"

#include <QStringList>
#include <QWidget>

class ChatButton;
class PlainLabel;

// Fades `widget` in while it rises `rise` pixels into place, after `delayMs`.
void riseIn(QWidget* widget, int rise, int delayMs = 0, int durationMs = 420);

// The first lines of a fresh conversation: "Olá, " and the user's first
// name, and below it the assistant's greeting line in italics.
class ChatIntro final : public QWidget {
    Q_OBJECT
public:
    ChatIntro(const QString& firstName, const QString& greeting, const ChatColors& colors,
              QWidget* parent = nullptr);

    PlainLabel* helloLabel() const { return m_hello; }
    PlainLabel* greetingLabel() const { return m_greeting; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    PlainLabel* m_hello;
    PlainLabel* m_greeting;
};

// The assistant's suggestions: outlined, fully rounded chips in a wrapping row.
class SuggestionChips final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;

    SuggestionChips(const QStringList& suggestions, const ChatColors& colors, QWidget* parent = nullptr);

    const QList<ChatButton*>& chips() const { return m_chips; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void chipClicked(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lays the chips out for `width`; returns the height used.
    int flow(int width, bool place) const;

    QList<ChatButton*> m_chips;
};
