#pragma once

#include <QPlainTextEdit>

#include <functional>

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
    // What is pasted (the keys, the context menu) or dropped goes to
    // `handler` first; what it takes (true) goes no further, anything else
    // goes in as plain text. With a handler the field takes images too.
    void setMimeHandler(std::function<bool(const QMimeData*)> handler) { m_mimeHandler = std::move(handler); }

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
    int hintLines() const;
    void fitHeight();

    int m_maxLines;
    std::function<bool(const QMimeData*)> m_mimeHandler;
};
