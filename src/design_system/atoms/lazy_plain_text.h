#pragma once

#include "design_system/atoms/recent_heights.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <memory>
#include <vector>

// Plain text of any length, wrapped at the widget's width and laid out only
// where it is painted. The text is cut into pieces (its paragraphs, a long one
// cut again near a blank); a piece not laid out at the current width counts
// with a height estimated from its length, corrected when it comes into view,
// so a text of megabytes opens as fast as the part on screen; a text of at
// most kExactChars is short enough to be measured exactly at every width it is
// asked about. Selectable by mouse (drag, a double click takes a word) with
// Ctrl+C and Ctrl+A, and by keys after setKeyboardSelectable(); read-only, so
// no caret is drawn. Its contents margins pad the text. Never read as rich text.
class LazyPlainText final : public QWidget {
    Q_OBJECT
public:
    // The longest piece; a paragraph longer than this is cut at a blank near it.
    static constexpr int kPieceChars = 2048;
    // Texts up to this long report their exact height for any width, so a
    // layout never sees them jump when they first paint.
    static constexpr qsizetype kExactChars = 2 * kPieceChars;

    explicit LazyPlainText(const QString& text = QString(), QWidget* parent = nullptr);
    ~LazyPlainText() override;

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    void setTextColor(const QColor& color);
    QColor textColor() const { return m_color; }
    // Character formats over ranges of the whole text, sorted by their start
    // and not overlapping; each piece takes the part that falls in it.
    void setFormats(QList<QTextLayout::FormatRange> formats);
    // Every line this tall (in pixels) instead of the font's spacing; 0 for the font's.
    void setLineHeight(double height);
    // Tab reaches the text; the arrows, Home and End move an unseen caret (by
    // word with Ctrl, to either end with Ctrl+Home and Ctrl+End) and Shift
    // stretches the selection with it. The keyboard's focus ring goes round
    // the widget with corners of `ringRadius`.
    void setKeyboardSelectable(qreal ringRadius);
    qsizetype cursorPosition() const { return m_cursor; }

    QString selectedText() const;
    void selectAll();
    void clearSelection();

    int pieceCount() const { return int(m_pieces.size()); }
    // Pieces and characters laid out at the current width; tests read them.
    int laidOutPieces() const;
    qsizetype laidOutCharacters() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A piece's layout is a cache: measuring a short text lays it out.
    struct Piece {
        qsizetype start = 0;
        qsizetype length = 0;
        mutable std::unique_ptr<QTextLayout> layout;
        mutable int laidWidth = -1;
        mutable int height = 0;
    };

    void cut();
    void forgetLayouts();
    void measureFont();
    int estimate(const Piece& piece, int width) const;
    int heightAt(const Piece& piece, int width) const;
    // Lays `piece` out at `width` unless it is already; true when its height
    // differs from the one counted for it.
    bool layOut(const Piece& piece, int width) const;
    bool exact() const { return m_text.size() <= kExactChars; }
    // The width the text wraps at, inside the contents margins.
    int textWidth() const;
    // The text position under `point` (laying out the piece it falls in).
    qsizetype positionAt(const QPoint& point);
    // The piece holding text position `at`.
    const Piece& pieceAt(qsizetype at) const;
    // Where the caret stands: its line's middle, in widget coordinates.
    QPointF caretPoint();
    // Moves the caret for a navigation key; false for any other key.
    bool moveCaret(const QKeyEvent* event);
    void heightsChanged();

    QString m_text;
    QColor m_color;
    QList<QTextLayout::FormatRange> m_formats;
    double m_lineHeight = 0;
    std::vector<Piece> m_pieces;
    // The font's average character width and line spacing, for the estimates.
    double m_charWidth = 1;
    double m_lineSpacing = 1;
    mutable int m_totalWidth = -1;
    mutable int m_totalHeight = 0;
    // Exact heights by the width they were measured at.
    mutable RecentHeights<int, 4> m_exactHeights;
    mutable int m_naturalWidth = -1;
    bool m_keyboard = false;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    bool m_selecting = false;
};
