#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QFontMetrics;

// `text` cut with an ellipsis so that it and `tail` fit `width`; the tail is
// kept whole. For widgets that draw such a line themselves.
QString elideBeforeTail(const QFontMetrics& metrics, const QString& text, const QString& tail, int width);

// One line of outside text, cut with an ellipsis when it does not fit. It is
// drawn, never read as rich text. A tail (a date after a name) is kept whole
// after the text, which alone is cut to make room for it.
class ElidedText final : public QWidget {
public:
    explicit ElidedText(QWidget* parent = nullptr);
    const QString& text() const { return m_text; }
    void setText(const QString& text);
    const QString& tail() const { return m_tail; }
    void setTail(const QString& tail);
    // The line as drawn at the present width.
    QString shownText() const;
    // Without a colour of its own it draws in its palette's foreground.
    void setColor(const QColor& color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QString m_tail;
    QColor m_color;
};
