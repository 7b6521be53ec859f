#pragma once

#include "design_system/tokens/typography.h"

#include <QWidget>

class QFontMetricsF;
class QPainter;

// Tabular figures without OpenType: Qt 6.4 has no way to switch on "tnum", so
// every digit 0-9 is set in a cell as wide as the widest digit of the font and
// centred in it; every other character keeps its own advance (runs of them are
// drawn as ordinary text, with kerning). A count going from 1 to 8 then keeps its
// width, which is all the feature is used for.
namespace TabularText {
// Width of one digit cell (the widest digit, letter spacing included).
qreal digitCell(const QFontMetricsF& metrics);
// Width of the whole text laid out as above.
qreal width(const QFontMetricsF& metrics, const QString& text);
// Left edge of each character's place, plus the end, relative to the start of the
// text: size() == text.size() + 1.
QList<qreal> edges(const QFontMetricsF& metrics, const QString& text);
// Draws `text` with the painter's font and pen inside `rect`. `lineHeight` 0
// means the font's own line height.
void draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text,
          qreal lineHeight = 0);
}  // namespace TabularText

// A one-line label that draws its text with tabular figures.
class TabularLabel : public QWidget {
    Q_OBJECT
public:
    explicit TabularLabel(QWidget* parent = nullptr);
    explicit TabularLabel(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // Font, size and line height come from the style; its colour, when set,
    // overrides the palette's text colour.
    void setTextStyle(const TextStyle& style);
    TextStyle textStyle() const { return m_style; }
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    TextStyle m_style;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
