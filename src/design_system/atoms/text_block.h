#pragma once

#include "design_system/atoms/recent_heights.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QTextLayout>
#include <QWidget>

#include <optional>

// Text laid out the way a design gives it: a fixed line height (glyphs
// centred in it, never clipped by it), spans of their own colour and face,
// wrapped at word boundaries to the width it is given, and broken at
// every line break of the text. Its colours are its
// own, not the palette's. Lets the mouse through.
class TextBlock : public QWidget {
    Q_OBJECT
public:
    struct Span {
        QString text;
        QColor color;
        std::optional<QFont> font;  // none: the block's font
    };

    // `lineHeight` in logical pixels; 0 uses the font's own.
    TextBlock(const QFont& font, qreal lineHeight, QWidget* parent = nullptr);

    void setText(const QString& text, const QColor& color);
    void setSpans(const QList<Span>& spans);
    const QList<Span>& spans() const { return m_spans; }
    // The spans' texts joined.
    QString text() const;

    void setAlignment(Qt::Alignment alignment);
    qreal lineHeight() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lines laid out for `width`; their number.
    int layoutFor(qreal width) const;
    qreal naturalWidth() const;
    // Hands the text to the layout when it changed.
    void prepareLayout() const;
    void textChanged();

    QFont m_font;
    qreal m_lineHeight;
    QList<Span> m_spans;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    mutable QTextLayout m_layout;
    mutable bool m_layoutStale = true;
    mutable qreal m_laidOutWidth = -1;
    mutable int m_lines = 0;
    mutable qreal m_widestLine = 0;
    // Measured once per text; -1 until then. Every layout shapes the text
    // anew, and box layouts ask the same widths over and over.
    mutable qreal m_naturalWidth = -1;
    mutable int m_naturalLines = 0;  // the lines at any width past the natural one
    mutable int m_minimumWidth = -1;
    mutable RecentHeights<qreal, 8> m_heights;  // by the width laid out at
};
