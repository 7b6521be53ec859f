#pragma once

#include "widgets/modal_overlay.h"

#include <QList>
#include <QString>
#include <QStringList>

class ChatButton;
class QLineEdit;

// Asks for one text over the window: a title, an optional note, a focused
// field, optional ready answers as chips, "Cancelar" and a confirming
// button. The answer is the field's text trimmed (confirm or Enter), a
// chip's text as it is, or "" (cancelled or closed). Await `answered`.
class TextEntryDialog final : public ModalOverlay {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString note;        // above the field; none when empty
        QString hint;        // the field's placeholder
        QString chipsLabel;  // above the chips; none when empty
        QStringList chips;
        int chipsMaxHeight = 0;  // 0: as high as they need; else they scroll
        QString confirmLabel = QStringLiteral("Adicionar");
        bool emailField = false;
    };

    TextEntryDialog(const Options& options, QWidget* parent);
    ~TextEntryDialog() override;

    QLineEdit* field() const { return m_field; }
    QList<ChatButton*> chips() const { return m_chips; }
    ChatButton* confirmButton() const { return m_confirm; }
    ChatButton* cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void answered(const QString& text);

protected:
    void placeCard(const QRect& area) override;
    QList<QWidget*> focusStops() const override;
    void announceClosed() override;
    void paintEvent(QPaintEvent* event) override;
    void opened() override;

private:
    void answer(const QString& text);

    QWidget* m_panel;
    QLineEdit* m_field;
    QList<ChatButton*> m_chips;
    ChatButton* m_cancel;
    ChatButton* m_confirm;
    bool m_answered = false;
};
