#pragma once

#include "features/agent_art/chat_colors.h"

#include <QWidget>

#include <optional>

class ChatButton;
class PlainLabel;
class QLineEdit;
struct DornellAgent;

// The bottom of the chat screen, at most 760 pixels wide and centred: the
// attached image's chip, the rounded input bar (attach for the IT assistant,
// the text field, the microphone, send) and the notice under it.
//
// It holds no conversation state: the screen tells it what to show and
// listens to what the user asks for. Enter in the text field asks to send.
class ChatComposer final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 760;
    static constexpr int kBarHeight = 56;

    ChatComposer(const DornellAgent& agent, const ChatColors& colors, bool canAttach, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void clear();

    void setAttachmentName(const std::optional<QString>& name);
    void setBusy(bool busy);
    void setCanSend(bool canSend);
    void setRecording(bool recording);
    void setDictationAvailable(bool available);

    QLineEdit* field() const { return m_field; }
    ChatButton* attachButton() const { return m_attach; }
    ChatButton* micButton() const { return m_mic; }
    ChatButton* sendButton() const { return m_send; }
    ChatButton* clearAttachmentButton() const { return m_clearAttachment; }
    QWidget* attachmentChip() const { return m_chip; }
    PlainLabel* attachmentLabel() const { return m_chipName; }
    PlainLabel* notice() const { return m_notice; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void sendRequested();
    void attachRequested();
    void clearAttachmentRequested();
    void micRequested();
    void textEdited(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateLooks();
    QRect column() const;

    ChatColors m_colors;
    bool m_hasAttachment = false;
    bool m_canSend = false;
    bool m_recording = false;
    bool m_dictation = false;
    QWidget* m_chip;
    PlainLabel* m_chipName;
    ChatButton* m_clearAttachment;
    QWidget* m_bar;
    ChatButton* m_attach = nullptr;
    QLineEdit* m_field;
    ChatButton* m_mic;
    ChatButton* m_send;
    PlainLabel* m_notice;
};
