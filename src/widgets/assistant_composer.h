#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class ChatButton;
class ComposerField;
class ElidedText;
class PlainLabel;
class QBoxLayout;

// The bottom of an assistant's chat screen: the attached image's name with
// its remove button, the text field with attach, microphone and send, and
// the caution line. It holds no conversation state: the screen tells it what
// to show and listens to what the user asks for. Built once, so the field
// keeps its text, cursor and focus through every re-publish.
class AssistantComposer final : public QWidget {
    Q_OBJECT
public:
    // The chat's composer is one rounded bar holding the buttons and a field
    // of one line, at most 760 wide and centred, with the caution under it;
    // its send button shows by its fill whether there is something to send.
    // The document assistant's stands on the tint with a top line: a notice
    // box, the buttons beside a framed field, the send button enabled only
    // when there is something to send, and a footer of hint and caution.
    enum class Variant { Chat, Documents };

    struct Colors {
        QColor text;
        QColor muted;    // placeholder and idle icons of the chat
        QColor accent;
        QColor title;    // the document assistant's attach icon
        QColor surface;  // the document assistant's field
        QColor tint;     // the document assistant's ground
        bool dark = false;
    };

    struct Options {
        Variant variant = Variant::Chat;
        int maxLines = 1;
        Colors colors;
        QString placeholder;
        // While busy the field is disabled and shows this hint; without one
        // busy only disables the attach button.
        std::optional<QString> busyPlaceholder;
        bool attach = false;
        bool microphone = false;
        QString removeAttachmentTip;
        QString caution;
        QString hint;  // the document assistant's footer, at the left
    };

    static constexpr int kChatMaxWidth = 760;
    static constexpr int kBarHeight = 56;

    // What a screen that builds its views again hands from the old composer to the new one.
    struct Draft {
        QString text;
        bool focused = false;
    };

    explicit AssistantComposer(const Options& options, QWidget* parent = nullptr);

    // The draft of `composer`; none when there is no composer yet.
    static Draft draftOf(const AssistantComposer* composer);
    // Puts the draft's text back, and the focus when the field had it.
    void restore(const Draft& draft);

    QString text() const;
    void setText(const QString& text);
    void clear();

    void setAttachmentName(const std::optional<QString>& name);
    // A warning (amber, information icon) or a confirmation (green, check).
    void setNotice(const std::optional<QString>& text, bool warning);
    void setBusy(bool busy);
    void setCanSend(bool canSend);
    void setRecording(bool recording);
    void setDictationAvailable(bool available);

    ComposerField* field() const { return m_field; }
    ChatButton* attachButton() const { return m_attach; }
    ChatButton* micButton() const { return m_mic; }
    ChatButton* sendButton() const { return m_send; }
    ChatButton* removeAttachmentButton() const { return m_remove; }
    QWidget* attachment() const { return m_attachment; }
    ElidedText* attachmentName() const { return m_attachmentName; }
    QWidget* noticeBox() const { return m_noticeBox; }
    PlainLabel* noticeLabel() const { return m_notice; }
    bool noticeIsWarning() const { return m_warning; }
    PlainLabel* hintLabel() const { return m_hint; }
    PlainLabel* cautionLabel() const { return m_caution; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void sendRequested();
    void attachRequested();
    void removeAttachmentRequested();
    void micRequested();
    void textEdited();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildChat();
    void buildDocuments();
    void updateLooks();
    QRect chatColumn() const;

    Options m_options;
    bool m_hasAttachment = false;
    bool m_canSend = false;
    bool m_busy = false;
    bool m_recording = false;
    bool m_dictation = false;
    bool m_warning = false;
    QWidget* m_attachment = nullptr;
    ElidedText* m_attachmentName = nullptr;
    ChatButton* m_remove = nullptr;
    QWidget* m_noticeBox = nullptr;
    PlainLabel* m_notice = nullptr;
    QWidget* m_bar = nullptr;
    ChatButton* m_attach = nullptr;
    ComposerField* m_field = nullptr;
    ChatButton* m_mic = nullptr;
    ChatButton* m_send = nullptr;
    PlainLabel* m_hint = nullptr;
    PlainLabel* m_caution = nullptr;
};
