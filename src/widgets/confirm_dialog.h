#pragma once

#include "widgets/modal_overlay.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class ChatButton;
class PlainLabel;
class QPlainTextEdit;

// A yes/no question over the window: a title, a sentence, an optional
// comment field, "Cancelar" and a coloured confirm button. Escape, a press
// beside the card and "Cancelar" answer no.
class ConfirmDialog final : public ModalOverlay {
    Q_OBJECT
public:
    struct Question {
        QString title;
        QString text;
        QString confirmLabel;
        QColor confirmColor;
        // Empty: no comment field.
        QString commentHint;
    };
    // The answer: whether it was confirmed, and the comment trimmed.
    struct Answer {
        bool confirmed = false;
        QString comment;
    };

    static inline const QString kCancelar = QStringLiteral("Cancelar");
    static constexpr int kMaxWidth = 440;

    ConfirmDialog(const Question& question, QWidget* parent);
    ~ConfirmDialog() override;

    // Opens one over `parent`'s window and waits for the answer, without a
    // nested loop; no when `parent` goes first.
    static QCoro::Task<Answer> ask(QWidget* parent, Question question);

    PlainLabel* titleLabel() const { return m_title; }
    PlainLabel* textLabel() const { return m_text; }
    QPlainTextEdit* commentField() const { return m_comment; }
    ChatButton* cancelButton() const { return m_cancel; }
    ChatButton* confirmButton() const { return m_confirm; }

Q_SIGNALS:
    void answered(ConfirmDialog::Answer answer);

protected:
    void placeCard(const QRect& area) override;
    QList<QWidget*> focusStops() const override;
    void announceClosed() override;

private:
    void answer(bool confirmed);

    PlainLabel* m_title;
    PlainLabel* m_text;
    QPlainTextEdit* m_comment = nullptr;
    ChatButton* m_cancel;
    ChatButton* m_confirm;
    Answer m_answer;
};
