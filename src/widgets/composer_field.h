#pragma once

#include <QPlainTextEdit>

// A composer's text field, one to `maxLines` lines tall; past that it
// scrolls. A one-line field never grows and scrolls sideways, and every
// Enter asks to send. A taller field breaks the line on Shift+Enter and asks
// to send on Enter without Shift, Control, Alt or Meta. Only plain text goes
// in, whatever is pasted.
class ComposerField final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ComposerField(int maxLines, QWidget* parent = nullptr);

    int maxLines() const { return m_maxLines; }
    // The lines the field is showing now, between 1 and maxLines().
    int visibleLines() const;
    // The room around the text, on every side.
    void setTextMargin(int margin);

    QString text() const { return toPlainText(); }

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

    int m_maxLines;
};
