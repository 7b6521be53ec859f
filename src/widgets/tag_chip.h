#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class ChatButton;
class PlainLabel;

// A small pill holding one text (an e-mail, a department) tinted in an
// accent colour, with a close mark that Tab reaches and that emits
// `removeRequested`.
class TagChip final : public QWidget {
    Q_OBJECT
public:
    TagChip(const QString& text, const QColor& accent, const QString& removeTip, QWidget* parent = nullptr);

    QString text() const { return m_textValue; }
    ChatButton* removeButton() const { return m_remove; }

Q_SIGNALS:
    void removeRequested(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_textValue;
    QColor m_accent;
    PlainLabel* m_label;
    ChatButton* m_remove;
};

// An outlined action chip with an icon of plus ("Adicionar", "Departamento",
// an offered name) in an accent colour.
ChatButton* actionChip(const QString& text, const QColor& accent, bool withPlus, QWidget* parent);
