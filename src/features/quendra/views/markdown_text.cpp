#include "features/quendra/views/markdown_text.h"

#include "design_system/atoms/focus_ring.h"
#include "design_system/tokens/typography.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace {

using QuendraMarkdown::BlockKind;
using QuendraMarkdown::SpanKind;

// Marks the characters of a link, so the pointer can tell them.
constexpr int kLinkProperty = QTextFormat::UserProperty + 1;

constexpr double kLineHeight = 1.55;
constexpr double kGap = 8;

QFont fontOf(const QString& family, double size, int weight, bool italic = false) {
    QFont f = Fonts::font(family, qRound(size), weight);
    f.setItalic(italic);
    return f;
}

QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// The characters that would split a block of the document are shown as the
// line breaks they are.
QString forDocument(const QString& text) {
    QString out = text;
    out.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
    return out;
}

}  // namespace

TextoDoQuendra::TextoDoQuendra(QString texto, QColor color, double tamanho, QColor corDoLink,
                               QWidget* parent)
    : QTextEdit(parent), m_texto(std::move(texto)), m_color(color), m_tamanho(tamanho),
      m_corDoLink(corDoLink) {
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Read-only: the selection shows, a caret would only blink.
    setCursorWidth(0);
    setFocusPolicy(Qt::StrongFocus);
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Transparent through the palette: a style sheet of its own would make
    // every answer's polish parse and match rules.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette transparent = palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    setPalette(transparent);
    viewport()->setMouseTracking(true);
    document()->setDocumentMargin(0);
    document()->setUndoRedoEnabled(false);
    rebuild();
}

void TextoDoQuendra::setSourceText(const QString& texto) {
    if (texto == m_texto) return;
    m_texto = texto;
    rebuild();
}

void TextoDoQuendra::setCores(const QColor& color, const QColor& corDoLink) {
    if (color == m_color && corDoLink == m_corDoLink) return;
    m_color = color;
    m_corDoLink = corDoLink;
    // Same text, same positions: the selection is put back where it was.
    const QTextCursor before = textCursor();
    const int anchor = before.anchor();
    const int position = before.position();
    rebuild();
    QTextCursor after(document());
    after.setPosition(anchor);
    after.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(after);
}

void TextoDoQuendra::rebuild() {
    ++m_rebuilds;
    m_blocks = QuendraMarkdown::parseBlocks(m_texto);
    m_markers.clear();
    m_naturalWidth = -1;
    m_heights.clear();

    QTextDocument* doc = document();
    // No layout while the blocks go in, one at the end: a document with a
    // width lays itself out again on every insertion.
    doc->setPageSize(QSizeF(0, 0));
    doc->clear();
    QTextCursor cursor(doc);

    const double size = m_tamanho;
    const double lineHeight = size * kLineHeight;
    const QFont bodyFont = fontOf({}, size, 400);

    QTextCharFormat plain;
    plain.setFont(bodyFont);
    plain.setForeground(m_color);

    auto insertSpans = [&](const QList<QuendraMarkdown::Span>& spans, const QTextCharFormat& base) {
        for (const QuendraMarkdown::Span& span : spans) {
            QTextCharFormat f = base;
            switch (span.kind) {
            case SpanKind::plain: break;
            case SpanKind::bold: f.setFontWeight(700); break;
            case SpanKind::italic: f.setFontItalic(true); break;
            case SpanKind::code:
                f.setFont(fontOf(Fonts::jetBrainsMono, size * 0.92, base.fontWeight()));
                f.setForeground(m_corDoLink);
                f.setBackground(withAlpha(m_corDoLink, 20));
                break;
            case SpanKind::link:
                f.setForeground(m_corDoLink);
                f.setFontUnderline(true);
                f.setUnderlineColor(m_corDoLink);
                f.setProperty(kLinkProperty, true);
                break;
            }
            cursor.insertText(forDocument(span.text), f);
        }
    };

    double pendingGap = 0;
    bool first = true;
    for (const QuendraMarkdown::Block& block : std::as_const(m_blocks)) {
        if (block.kind == BlockKind::gap) {
            pendingGap += kGap;
            continue;
        }
        QTextBlockFormat bf;
        QTextCharFormat base = plain;
        double above = 0;
        double below = 0;
        double blockLineHeight = lineHeight;
        switch (block.kind) {
        case BlockKind::heading: {
            const double headingSize = size * (block.headingLevel <= 2 ? 1.12 : 1.04);
            base.setFont(fontOf({}, headingSize, 600));
            blockLineHeight = headingSize * kLineHeight;
            above = first ? 0 : 10;
            below = 4;
            break;
        }
        case BlockKind::listItem: {
            const int indent = 4 + 6 * block.leadingWhitespace;
            const double markerWidth = QFontMetricsF(bodyFont).horizontalAdvance(block.marker);
            bf.setLeftMargin(indent + markerWidth + 8);
            above = 1;
            below = 3;
            m_markers.append({0, block.marker, indent});
            break;
        }
        default: below = 2; break;
        }
        bf.setTopMargin(above + pendingGap);
        bf.setBottomMargin(below);
        bf.setLineHeight(blockLineHeight, QTextBlockFormat::FixedHeight);
        pendingGap = 0;

        if (first) {
            cursor.setBlockFormat(bf);
            cursor.setBlockCharFormat(base);
        } else {
            cursor.insertBlock(bf, base);
        }
        if (block.kind == BlockKind::listItem) m_markers.last().blockNumber = cursor.blockNumber();
        insertSpans(block.spans, base);
        first = false;
    }
    if (pendingGap > 0 && !first) {
        QTextBlockFormat last = cursor.blockFormat();
        last.setBottomMargin(last.bottomMargin() + pendingGap);
        cursor.setBlockFormat(last);
    }
    // A block's layout drops its shaped glyphs once laid out, and the first
    // paint would shape the text again; kept, measuring the text readies it.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) block.layout()->setCacheEnabled(true);
    if (m_shownWidth >= 0) layOutAt(m_shownWidth);
    updateGeometry();
    viewport()->update();
}

int TextoDoQuendra::naturalWidth() const {
    if (m_naturalWidth < 0) {
        layOutAt(-1);
        m_naturalWidth = int(std::ceil(document()->idealWidth()));
        if (m_shownWidth >= 0) layOutAt(m_shownWidth);
    }
    return m_naturalWidth;
}

void TextoDoQuendra::layOutAt(int width) const {
    QTextDocument* doc = document();
    // The text edit lays the document out at its viewport's width whenever
    // that changes, here too (the document's size changes the scroll bars),
    // so the document's own width is what tells.
    for (int tries = 0; tries < 3 && doc->textWidth() != width; ++tries) doc->setTextWidth(width);
}

int TextoDoQuendra::heightForWidth(int width) const {
    if (const std::optional<int> known = m_heights.find(width)) return *known;
    // Until the text is shown at a width it stays laid out at the last one
    // asked for, the width a list measures it at and then shows it at.
    layOutAt(width);
    const int height = int(std::ceil(document()->size().height()));
    if (m_shownWidth >= 0) layOutAt(m_shownWidth);
    m_heights.remember(width, height);
    return height;
}

QSize TextoDoQuendra::sizeHint() const {
    const int width = naturalWidth();
    return {width, heightForWidth(width)};
}

QSize TextoDoQuendra::minimumSizeHint() const { return {0, 0}; }

void TextoDoQuendra::resizeEvent(QResizeEvent* event) {
    // Already laid out at this width (measured for it): laying it out again
    // would only repeat the work.
    m_shownWidth = event->size().width();
    if (document()->textWidth() == m_shownWidth) {
        // What the skipped layout would have set: the text is as wide and as
        // tall as the box, so nothing scrolls (a range left from a narrower
        // box would shift the text).
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    QTextEdit::resizeEvent(event);
    updateGeometry();
}

void TextoDoQuendra::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_markers.isEmpty()) {
        const QFont markerFont = fontOf({}, m_tamanho, 400);
        p.setFont(markerFont);
        p.setPen(withAlpha(m_color, 140));
        const int scroll = verticalScrollBar()->value();
        for (const Marker& marker : std::as_const(m_markers)) {
            const QTextBlock block = document()->findBlockByNumber(marker.blockNumber);
            if (!block.isValid() || !block.layout() || block.layout()->lineCount() == 0) continue;
            // On the baseline of the content's first line.
            const QTextLine first = block.layout()->lineAt(0);
            const double baseline = block.layout()->position().y() + first.y() + first.ascent();
            p.drawText(QPointF(marker.left, baseline - scroll), marker.text);
        }
    }
    if (FocusRing::shows(this))
        FocusRing::paintWithin(p, QRectF(viewport()->rect()), 4, FocusRing::color(this));
}

void TextoDoQuendra::mouseMoveEvent(QMouseEvent* event) {
    QTextEdit::mouseMoveEvent(event);
    // A cursor's format is the one of the character before it: step over the
    // character the pointer stands at.
    QTextCursor probe = cursorForPosition(event->position().toPoint());
    probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    const bool overLink = probe.charFormat().property(kLinkProperty).toBool();
    viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void TextoDoQuendra::wheelEvent(QWheelEvent* event) { event->ignore(); }

void TextoDoQuendra::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    viewport()->update();
}

void TextoDoQuendra::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    viewport()->update();
}
