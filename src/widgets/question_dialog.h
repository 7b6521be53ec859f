#pragma once

#include "widgets/modal_overlay.h"

#include <QString>

class ChatButton;
class PlainLabel;

// A yes-or-no question over the window: a title, a sentence, "Cancelar" and
// the button that answers yes (filled, on the error colour for a harmful
// change). Any other way of closing it answers no. Await `answered`.
class QuestionDialog final : public ModalOverlay {
    Q_OBJECT
public:
    enum class Yes { Plain, Harmful };
    QuestionDialog(const QString& title, const QString& text, const QString& yesLabel, Yes yes, QWidget* parent);
    ~QuestionDialog() override;

    static inline const QString kCancelar = QStringLiteral("Cancelar");

    PlainLabel* textLabel() const { return m_text; }
    ChatButton* yesButton() const { return m_yes; }
    ChatButton* noButton() const { return m_no; }

Q_SIGNALS:
    void answered(bool yes);

protected:
    void placeCard(const QRect& area) override;
    QList<QWidget*> focusStops() const override;
    void announceClosed() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void answer(bool yes);

    QWidget* m_panel;
    PlainLabel* m_text;
    ChatButton* m_no;
    ChatButton* m_yes;
    bool m_answered = false;
};
