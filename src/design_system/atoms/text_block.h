#pragma once

#include "design_system/atoms/recent_heights.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QTextLayout>
#include <QWidget>

#include <array>
#include <memory>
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

    // Times the text has been laid out (shaped and broken into lines) since
    // the block was made. Each layout is kept for its width until the text,
    // a colour, a face or the alignment changes.
    int layoutsMade() const { return m_layoutsMade; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The text laid out at one width.
    struct Laid {
        qreal width = 0;
        int lines = 0;
        qreal widest = 0;
        // Some line does not start at 0 (centred, or right to left): drawn at
        // another width it would move.
        bool moved = false;
        QTextLayout layout;
    };
    // At a width no line reaches: the natural width and line count.
    const Laid& natural() const;
    // At `width`: the natural layout where it breaks and draws the same,
    // else one of the last few widths asked, else a new layout.
    const Laid& laidOutAt(qreal width) const;
    std::unique_ptr<Laid> layOut(qreal width) const;
    qreal naturalWidth() const { return natural().widest; }
    void textChanged();

    QFont m_font;
    qreal m_lineHeight;
    QList<Span> m_spans;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    // Every layout shapes the text anew, and box layouts ask the same widths
    // over and over: each one made is kept.
    mutable std::unique_ptr<Laid> m_natural;
    mutable std::array<std::unique_ptr<Laid>, 2> m_atWidths;  // the latest first
    mutable int m_layoutsMade = 0;
    mutable int m_minimumWidth = -1;
    mutable RecentHeights<qreal, 8> m_heights;  // by the width asked
};
