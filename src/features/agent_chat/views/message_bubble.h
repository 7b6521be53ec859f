#pragma once

#include "core/models/chat_message.h"
#include "features/agent_art/chat_colors.h"

#include <QWidget>

class AgentPhotoCache;
class ChatButton;
class LazyPlainText;
class QPainterPath;
class PlainLabel;
struct DornellAgent;

// One message of the conversation: the user's on the right in the accent,
// the assistant's on the left under its small avatar. The text is plain and
// selectable. An assistant's message may carry a read-aloud button. A long
// text (kLongText characters and more) is drawn by a LazyPlainText, which
// lays out only the part on screen; a shorter one by a label.
class MessageBubble final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxWidthFraction = 0.55;
    static constexpr int kAvatarSize = 32;
    static constexpr int kAvatarGap = 10;
    static constexpr int kPadX = 14;
    static constexpr int kPadY = 10;
    static constexpr int kRadius = 18;
    static constexpr int kSharpRadius = 4;
    // From this length on the text is laid out piece by piece as it shows:
    // laid out whole, it would cost about 15 ms.
    static constexpr qsizetype kLongText = 8192;

    MessageBubble(const ChatMessage& message, const DornellAgent& agent, const ChatColors& colors,
                  bool canSpeak, QWidget* parent = nullptr, AgentPhotoCache* photos = nullptr);

    bool fromUser() const { return m_user; }
    QString text() const;
    // The text's view: a label for a short text, a LazyPlainText for a long one
    // (the other is null).
    PlainLabel* label() const { return m_label; }
    LazyPlainText* longText() const { return m_long; }
    // The read-aloud button; null when the message cannot be read aloud.
    ChatButton* speakButton() const { return m_speak; }
    bool speaking() const { return m_speaking; }
    void setSpeaking(bool speaking);
    // Where the bubble itself is drawn, in this widget's coordinates.
    QRect bubbleRect() const { return m_bubble; }

    // The text takes mouse selection (done by itself on the first hover).
    void makeSelectable();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void speakRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Geometry {
        QRect avatar, bubble, text, speak;
        int height = 0;
    };
    Geometry layoutFor(int width) const;
    void updateSpeakLook();

    bool m_user;
    ChatColors m_colors;
    QWidget* m_avatar = nullptr;
    PlainLabel* m_label = nullptr;
    LazyPlainText* m_long = nullptr;
    ChatButton* m_speak = nullptr;
    bool m_speaking = false;
    int m_naturalTextWidth = 0;
    QRect m_bubble;
};

// A bubble's outline: rounded, but for the top corner on the speaker's side
// (top-left for the assistant, top-right for the user).
QPainterPath bubbleShape(const QRectF& rect, bool user);
