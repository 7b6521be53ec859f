#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// One line of outside text, cut with an ellipsis when it does not fit. It is
// drawn, never read as rich text.
class ElidedText final : public QWidget {
public:
    explicit ElidedText(QWidget* parent = nullptr);
    const QString& text() const { return m_text; }
    void setText(const QString& text);
    void setColor(const QColor& color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
};
