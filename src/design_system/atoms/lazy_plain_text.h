#pragma once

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
// so a text of megabytes opens as fast as the part on screen. Selectable by
// mouse (drag, a double click takes a word) with Ctrl+C and Ctrl+A; read-only,
// so no caret. Never read as rich text.
class LazyPlainText final : public QWidget {
    Q_OBJECT
public:
    // The longest piece; a paragraph longer than this is cut at a blank near it.
    static constexpr int kPieceChars = 2048;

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
    struct Piece {
        qsizetype start = 0;
        qsizetype length = 0;
        std::unique_ptr<QTextLayout> layout;
        int laidWidth = -1;
        int height = 0;
    };

    void cut();
    void forgetLayouts();
    void measureFont();
    int estimate(const Piece& piece, int width) const;
    int heightAt(const Piece& piece, int width) const;
    // Lays `piece` out at `width` unless it is already; true when its height changed.
    bool layOut(Piece& piece, int width);
    // The text position under `point` (laying out the piece it falls in).
    qsizetype positionAt(const QPoint& point);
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
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    bool m_selecting = false;
};
