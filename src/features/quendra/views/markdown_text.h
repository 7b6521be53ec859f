#pragma once

#include "design_system/atoms/recent_heights.h"
#include "features/quendra/data/markdown.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QTextEdit>

// The text of one message of the document assistant: its small Markdown
// (quendra_markdown.h) drawn with character formats only, so no tag in it is
// ever read. Read-only and selectable by mouse and keyboard (list markers are
// painted beside the text and take no part in a selection). As tall as its
// content for the width it is given; wheel events go to the list around it.
// Links are underlined and show the pointing hand, and do nothing.
class TextoDoQuendra final : public QTextEdit {
    Q_OBJECT
public:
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
    // The widest line when nothing wraps.
    int naturalWidth() const;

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

private:
    struct Marker {
        int blockNumber;
        QString text;
        int left;
    };

    void rebuild();
    // Lays the document out at `width` unless it is already.
    void layOutAt(int width) const;

    QString m_texto;
    QColor m_color;
    double m_tamanho;
    QColor m_corDoLink;
    QList<QuendraMarkdown::Block> m_blocks;
    QList<Marker> m_markers;
    mutable int m_naturalWidth = -1;
    // The height at the widths asked for since the last rebuild; a list asks
    // again on every layout, and each new width is a full layout of the text.
    mutable RecentHeights<int, 4> m_heights;
    // The width of the last resize, what the text is painted at; -1 before.
    int m_shownWidth = -1;
    int m_rebuilds = 0;
};
