#pragma once

#include "widgets/modal_overlay.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class ChatButton;
class PlainLabel;
class QPlainTextEdit;
class QVBoxLayout;

// A yes-or-no question over the window: a title, a sentence, what the caller
// adds under it, an optional comment field, the button that answers no
// ("Cancelar" unless told otherwise) and the filled one that answers yes.
// A harmful yes is filled on the danger colour and the focus never starts
// on it: it starts on the first thing to fill in, else on the no, so an
// Enter at once answers no. Escape, a press beside the card, the no button
// and the window going all answer no.
class QuestionDialog final : public ModalOverlay {
    Q_OBJECT
public:
    enum class Yes { Plain, Harmful };
    struct Question {
        QString title;
        // Empty: no sentence under the title.
        QString text;
        QString yesLabel;
        Yes yes = Yes::Plain;
        // A plain yes in a colour of the caller's (approving in green); the
        // primary colour without. A harmful yes ignores it.
        std::optional<QColor> yesColor;
        QString noLabel = kCancelar;
        // Empty: no comment field.
        QString commentHint;
        int width = kWidth;
    };
    // Whether it was answered yes, and the comment trimmed.
    struct Answer {
        bool yes = false;
        QString comment;
    };

    static inline const QString kCancelar = QStringLiteral("Cancelar");
    static constexpr int kWidth = 420;

    QuestionDialog(const Question& question, QWidget* parent);
    ~QuestionDialog() override;

    // Opens one over `parent`'s window and waits for the answer, without a
    // nested loop; no when `parent` goes first.
    static QCoro::Task<Answer> ask(QWidget* parent, Question question);
    // The same for one the caller filled further: opens it and waits; no when
    // `context` goes first.
    QCoro::Task<Answer> askFrom(QWidget* context);

    // Where the caller adds lines and fields, under the sentence.
    QVBoxLayout* content() const { return m_content; }
    // Focus stops of the caller's, before the comment and the buttons.
    void addStop(QWidget* stop) { m_stops << stop; }
    // A disabled yes answers nothing (a word still to be typed).
    void setYesEnabled(bool enabled);

    PlainLabel* titleLabel() const { return m_title; }
    PlainLabel* textLabel() const { return m_text; }
    QPlainTextEdit* commentField() const { return m_comment; }
    ChatButton* noButton() const { return m_no; }
    ChatButton* yesButton() const { return m_yes; }

Q_SIGNALS:
    void answered(QuestionDialog::Answer answer);

protected:
    void placeCard(const QRect& area) override;
    QList<QWidget*> focusStops() const override;
    void announceClosed() override { Q_EMIT answered(m_answer); }
    void paintEvent(QPaintEvent* event) override;

private:
    void answer(bool yes);

    int m_width;
    QWidget* m_panel;
    PlainLabel* m_title;
    PlainLabel* m_text = nullptr;
    QVBoxLayout* m_content;
    QPlainTextEdit* m_comment = nullptr;
    ChatButton* m_no;
    ChatButton* m_yes;
    QList<QWidget*> m_stops;
    Answer m_answer;
};
