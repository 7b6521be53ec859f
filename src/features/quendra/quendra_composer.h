#pragma once

#include "features/quendra/views/colors.h"

#include <QPlainTextEdit>
#include <QWidget>

#include <optional>

class ChatButton;
class PlainLabel;
class QuendraElidedText;

// The composer's text field: 1 to 5 lines tall, then it scrolls. Enter
// without Shift, Control, Alt or Meta asks to send; Shift+Enter breaks the
// line. Only plain text goes in, whatever is pasted.
class QuendraCampoDeTexto final : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 5;

    explicit QuendraCampoDeTexto(QWidget* parent = nullptr);

    // The lines the field is showing now, between 1 and kMaxLines.
    int visibleLines() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int contentLines() const;
    void fitHeight();
};

// The bottom of the document assistant's screen on the assistant's tint:
// the attached image's row, the notice box, the input row (attach, the
// field, send) and the footer line. It holds no conversation state; the
// screen tells it what to show. Built once: the field keeps its text, cursor
// and focus through every re-publish.
class QuendraComposer final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 860;

    QuendraComposer(const CoresDoQuendra& cores, const QColor& tint, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void clear();

    void setAttachmentName(const std::optional<QString>& name);
    // A warning (amber, information icon) or a confirmation (green, check).
    void setNotice(const std::optional<QString>& text, bool warning);
    void setBusy(bool busy);
    void setCanSend(bool canSend);

    QuendraCampoDeTexto* field() const { return m_field; }
    ChatButton* attachButton() const { return m_attach; }
    ChatButton* sendButton() const { return m_send; }
    ChatButton* removeAttachmentButton() const { return m_remove; }
    QWidget* attachmentRow() const { return m_attachmentRow; }
    QuendraElidedText* attachmentName() const { return m_attachmentName; }
    QWidget* noticeBox() const { return m_noticeBox; }
    PlainLabel* noticeLabel() const { return m_notice; }
    bool noticeIsWarning() const { return m_warning; }
    PlainLabel* footerHint() const { return m_footerLeft; }
    PlainLabel* footerCaution() const { return m_footerRight; }

Q_SIGNALS:
    void sendRequested();
    void attachRequested();
    void removeAttachmentRequested();
    void textEdited();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CoresDoQuendra m_cores;
    QColor m_tint;
    bool m_warning = false;
    bool m_busy = false;
    QWidget* m_attachmentRow;
    QuendraElidedText* m_attachmentName;
    ChatButton* m_remove;
    QWidget* m_noticeBox;
    PlainLabel* m_notice;
    ChatButton* m_attach;
    QuendraCampoDeTexto* m_field;
    ChatButton* m_send;
    PlainLabel* m_footerLeft;
    PlainLabel* m_footerRight;
};
