#pragma once

#include "design_system/atoms/recent_heights.h"
#include "features/quendra/data/markdown.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QTextEdit>

class LazyPlainText;

// The text of one message of the document assistant: its small Markdown
// (quendra_markdown.h) drawn with character formats only, so no tag in it is
// ever read. Read-only and selectable by mouse and keyboard (list markers are
// painted beside the text and take no part in a selection). As tall as its
// content for the width it is given; wheel events go to the list around it.
// Links are underlined and show the pointing hand, and do nothing.
//
// A text too long to lay out whole at once (a line of kWholeLine characters or
// more, or kWholeText in all) is drawn by a LazyPlainText instead, which lays
// out only what shows: the same spans in the same styles, one line per block
// with its marker in front. Past kShownChars only the beginning is drawn,
// followed by a note saying so.
class TextoDoQuendra final : public QTextEdit {
    Q_OBJECT
public:
    static constexpr qsizetype kWholeLine = 2048;
    static constexpr qsizetype kWholeText = 32 * 1024;
    static constexpr qsizetype kShownChars = 4 * 1024 * 1024;

    TextoDoQuendra(QString texto, QColor color, double tamanho, QColor corDoLink,
                   QWidget* parent = nullptr);

    // Each setter rebuilds only on a change, keeping the selection, the
    // cursor and the focus; a re-publish of the same values does nothing.
    void setSourceText(const QString& texto);
    void setCores(const QColor& color, const QColor& corDoLink);

    const QString& texto() const { return m_texto; }
    const QList<QuendraMarkdown::Block>& blocks() const { return m_blocks; }
    // How many times the document was laid out again; tests read it.
    int rebuilds() const { return m_rebuilds; }
    // How many times its lines were broken at a width (or at none); tests read it.
    int layouts() const { return m_layouts; }
    // The widest line when nothing wraps.
    int naturalWidth() const;
    // The text drawn piece by piece for a long text, else null.
    LazyPlainText* lazyText() const { return m_lazy; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Marker {
        int blockNumber;
        QString text;
        int left;
    };

    void rebuild();
    void buildDocument();
    void buildLazy();
    // Lays the document out at `width` unless it is already.
    void layOutAt(int width) const;
    // What the document is laid out at to be shown `width` wide: no width
    // when its natural width fits (the lines are the same), else `width`.
    int layoutWidthFor(int width) const;

    QString m_texto;
    QColor m_color;
    double m_tamanho;
    QColor m_corDoLink;
    QList<QuendraMarkdown::Block> m_blocks;
    QList<Marker> m_markers;
    mutable int m_naturalWidth = -1;
    // The height laid out without a width, known with the natural width: at
    // any width from that one up nothing wraps, and the height is this.
    mutable int m_naturalHeight = -1;
    // The height at the widths asked for since the last rebuild; a list asks
    // again on every layout, and each new width is a full layout of the text.
    mutable RecentHeights<int, 4> m_heights;
    // The width of the last resize, what the text is painted at; -1 before.
    int m_shownWidth = -1;
    int m_rebuilds = 0;
    mutable int m_layouts = 0;
    LazyPlainText* m_lazy = nullptr;
};
