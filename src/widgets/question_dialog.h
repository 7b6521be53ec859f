#pragma once

#include "design_system/tokens/action_colors.h"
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

// A yes-or-no question over the window: an optional sign and a title, a
// sentence, what the caller adds under it, an optional comment field, the
// button that answers no ("Cancelar" unless told otherwise) and the filled
// one that answers yes, in the tone its caller gives. The focus never starts
// on a harmful yes: it starts on the first thing to fill in, else on the no,
// so an Enter at once answers no. Escape, a press beside the card, the no
// button and the window going all answer no. Its colours are the theme's in
// force: it follows a switch while open.
class QuestionDialog final : public ModalOverlay {
    Q_OBJECT
public:
    enum class Yes { Plain, Harmful };
    // Before the title: a warning triangle in the danger colour, or an
    // information sign in the info colour.
    enum class Sign { None, Warning, Information };
    struct Question {
        QString title;
        // Empty: no sentence under the title.
        QString text;
        QString yesLabel;
        Yes yes = Yes::Plain;
        // The yes's fill (approving in green, refusing in the caller's red),
        // with an ink that reads on it. None: the primary for a plain yes,
        // the theme's error colour for a harmful one.
        std::optional<ActionTone> tone;
        // A fixed fill that comes with the caller's data (an action's own
        // colour), over any tone.
        std::optional<QColor> yesColor;
        Sign sign = Sign::None;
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

    // Null without a sign.
    QWidget* signMark() const { return m_sign; }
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
    // Takes the colours of the theme in force.
    void restyle();

    int m_width;
    Yes m_yesKind;
    std::optional<ActionTone> m_tone;
    std::optional<QColor> m_yesColor;
    QWidget* m_panel;
    QWidget* m_sign = nullptr;
    PlainLabel* m_title;
    PlainLabel* m_text = nullptr;
    QVBoxLayout* m_content;
    QPlainTextEdit* m_comment = nullptr;
    ChatButton* m_no;
    ChatButton* m_yes;
    QList<QWidget*> m_stops;
    Answer m_answer;
};
