#include "features/quendra/views/markdown_text.h"

#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/lazy_plain_text.h"
#include "design_system/tokens/typography.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

#include <array>
#include <optional>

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

QTextCharFormat spanFormat(SpanKind kind, const QTextCharFormat& base, double size, const QColor& linkColor) {
    QTextCharFormat f = base;
    switch (kind) {
    case SpanKind::plain: break;
    case SpanKind::bold: f.setFontWeight(700); break;
    case SpanKind::italic: f.setFontItalic(true); break;
    case SpanKind::code:
        f.setFont(fontOf(Fonts::jetBrainsMono, size * 0.92, base.fontWeight()));
        f.setForeground(linkColor);
        f.setBackground(withAlpha(linkColor, 20));
        break;
    case SpanKind::link:
        f.setForeground(linkColor);
        f.setFontUnderline(true);
        f.setUnderlineColor(linkColor);
        f.setProperty(kLinkProperty, true);
        break;
    }
    return f;
}

// One block's span formats, each made once: a text of many spans would
// otherwise build a format, font included, for every span, and compare it.
class SpanFormats {
public:
    SpanFormats(const QTextCharFormat& base, double size, const QColor& linkColor, const QTextCharFormat& plain)
        : m_base(base), m_plain(plain), m_size(size), m_link(linkColor) {}

    struct Made {
        QTextCharFormat format;
        bool styled = false;  // differs from the text's plain format
    };
    const Made& of(SpanKind kind) {
        std::optional<Made>& slot = m_made[std::size_t(kind)];
        if (!slot) {
            QTextCharFormat format = spanFormat(kind, m_base, m_size, m_link);
            const bool styled = format != m_plain;
            slot = Made{std::move(format), styled};
        }
        return *slot;
    }

private:
    QTextCharFormat m_base;
    QTextCharFormat m_plain;
    double m_size;
    QColor m_link;
    std::array<std::optional<Made>, std::size_t(SpanKind::link) + 1> m_made;
};

double headingSize(int level, double size) { return size * (level <= 2 ? 1.12 : 1.04); }

// A block's text as a line of the document. The line feed that ended it is
// gone; a carriage return before it (or at the very end) goes too, and every
// other line terminator is shown as the line break it is, never as a new block.
QString forDocument(QString text, bool endsBlock, QChar lineBreak = QChar::LineSeparator) {
    if (endsBlock && text.endsWith(u'\r')) text.chop(1);
    for (QChar& c : text)
        if (QuendraMarkdown::isLineTerminator(c)) c = lineBreak;
    return text;
}

// The part of `text` that is drawn: all of it up to `limit` characters, else
// the beginning, never ending between the halves of a pair.
QStringView shownPart(const QString& text, qsizetype limit) {
    if (text.size() <= limit) return text;
    qsizetype end = limit;
    if (text.at(end).isLowSurrogate()) --end;
    return QStringView(text).first(end);
}

// Too long to lay out whole: a line of `longLine` characters, or `longText` in all.
bool tooLongForWhole(QStringView text, qsizetype longLine, qsizetype longText) {
    if (text.size() >= longText) return true;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) end = text.size();
        if (end - start >= longLine) return true;
        start = end + 1;
    }
    return false;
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
    viewport()->installEventFilter(this);
    // Places the viewport now: the first layout would, and lay the text out
    // again at the width it found.
    setViewportMargins(0, 0, 0, 0);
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
    if (m_lazy) return;
    QTextCursor after(document());
    after.setPosition(anchor);
    after.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(after);
}

void TextoDoQuendra::rebuild() {
    ++m_rebuilds;
    const QStringView shown = shownPart(m_texto, kShownChars);
    m_blocks = QuendraMarkdown::parseBlocks(shown.size() == m_texto.size() ? m_texto : shown.toString());
    m_markers.clear();
    m_naturalWidth = -1;
    m_naturalHeight = -1;
    m_heights.clear();
    if (tooLongForWhole(shown, kWholeLine, kWholeText)) {
        buildLazy();
    } else {
        if (m_lazy) {
            setFocusProxy(nullptr);
            delete m_lazy;
            m_lazy = nullptr;
        }
        buildDocument();
    }
    updateGeometry();
    viewport()->update();
}

void TextoDoQuendra::buildLazy() {
    document()->clear();
    const double size = m_tamanho;
    QTextCharFormat plain;
    plain.setFont(fontOf({}, size, 400));
    plain.setForeground(m_color);
    QString shown;
    QList<QTextLayout::FormatRange> formats;
    qsizetype longest = 0;
    qsizetype lineStart = 0;
    auto add = [&](const QString& text, const QTextCharFormat& format, bool styled = true) {
        if (text.isEmpty()) return;
        if (styled) formats.append({int(shown.size()), int(text.size()), format});
        shown += text;
    };
    auto newLine = [&] {
        longest = qMax(longest, shown.size() - lineStart);
        shown += u'\n';
        lineStart = shown.size();
    };
    bool first = true;
    for (const QuendraMarkdown::Block& block : std::as_const(m_blocks)) {
        if (!first) newLine();
        first = false;
        if (block.kind == BlockKind::gap) continue;
        QTextCharFormat base = plain;
        if (block.kind == BlockKind::heading) base.setFont(fontOf({}, headingSize(block.headingLevel, size), 600));
        if (block.kind == BlockKind::listItem) {
            QTextCharFormat marker = plain;
            marker.setForeground(withAlpha(m_color, 140));
            add(block.marker + u' ', marker);
        }
        SpanFormats spanFormats(base, size, m_corDoLink, plain);
        for (const QuendraMarkdown::Span& span : block.spans) {
            const SpanFormats::Made& made = spanFormats.of(span.kind);
            add(forDocument(span.text, &span == &block.spans.last(), u'\n'), made.format, made.styled);
        }
    }
    if (m_texto.size() > kShownChars) {
        newLine();
        newLine();
        QTextCharFormat note = plain;
        note.setFontItalic(true);
        const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
        add(QStringLiteral("Esta resposta é longa demais para ser exibida inteira: aqui aparecem só os primeiros "
                           "%1 de %2 caracteres.")
                .arg(locale.toString(kShownChars), locale.toString(m_texto.size())),
            note);
    }
    longest = qMax(longest, shown.size() - lineStart);

    if (!m_lazy) {
        m_lazy = new LazyPlainText(QString(), viewport());
        m_lazy->setFocusPolicy(Qt::StrongFocus);
        m_lazy->installEventFilter(this);
        m_lazy->setGeometry(viewport()->rect());
        m_lazy->show();
        setFocusProxy(m_lazy);
    }
    m_lazy->setFont(plain.font());
    m_lazy->setLineHeight(size * kLineHeight);
    m_lazy->setTextColor(m_color);
    m_lazy->setText(shown);
    m_lazy->setFormats(std::move(formats));
    // Long lines fill any width; short ones are measured by their length.
    m_naturalWidth = longest >= kWholeLine ? 100000
                                           : qCeil(longest * QFontMetricsF(plain.font()).averageCharWidth() * 1.15);
}

void TextoDoQuendra::buildDocument() {
    QTextDocument* doc = document();
    // No layout while the blocks go in, one at the end: a document with a
    // width lays itself out again on every insertion.
    doc->setPageSize(QSizeF(0, 0));
    doc->clear();
    QTextCursor cursor(doc);
    // One edit for the whole text: each insertion on its own is a change the
    // document and the text edit go over again, so many spans cost their
    // square.
    cursor.beginEditBlock();

    const double size = m_tamanho;
    const double lineHeight = size * kLineHeight;
    const QFont bodyFont = fontOf({}, size, 400);

    QTextCharFormat plain;
    plain.setFont(bodyFont);
    plain.setForeground(m_color);

    auto insertSpans = [&](const QList<QuendraMarkdown::Span>& spans, const QTextCharFormat& base) {
        SpanFormats formats(base, size, m_corDoLink, plain);
        for (const QuendraMarkdown::Span& span : spans) {
            const bool last = &span == &spans.last();
            cursor.insertText(forDocument(span.text, last), formats.of(span.kind).format);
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
            const double heading = headingSize(block.headingLevel, size);
            base.setFont(fontOf({}, heading, 600));
            blockLineHeight = heading * kLineHeight;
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
    cursor.endEditBlock();
    // A block's layout drops its shaped glyphs once laid out, and the first
    // paint would shape the text again; kept, measuring the text readies it.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) block.layout()->setCacheEnabled(true);
    if (m_shownWidth >= 0) layOutAt(m_shownWidth);
}

int TextoDoQuendra::naturalWidth() const {
    if (m_naturalWidth < 0 && !m_lazy) {
        // One layout tells both the widest line and the height at every width
        // it fits in, the width a bubble is usually shown at.
        layOutAt(-1);
        m_naturalWidth = int(std::ceil(document()->idealWidth()));
        m_naturalHeight = int(std::ceil(document()->size().height()));
        if (m_shownWidth >= 0) layOutAt(layoutWidthFor(m_shownWidth));
    }
    return m_naturalWidth;
}

int TextoDoQuendra::layoutWidthFor(int width) const {
    return m_naturalWidth >= 0 && width >= m_naturalWidth ? -1 : width;
}

void TextoDoQuendra::layOutAt(int width) const {
    QTextDocument* doc = document();
    // The text edit lays the document out at its viewport's width whenever
    // that changes, here too (the document's size changes the scroll bars),
    // so the document's own width is what tells.
    for (int tries = 0; tries < 3 && doc->textWidth() != width; ++tries) {
        doc->setTextWidth(width);
        ++m_layouts;
    }
}

int TextoDoQuendra::heightForWidth(int width) const {
    if (m_lazy) return m_lazy->heightForWidth(width);
    if (layoutWidthFor(width) < 0) return m_naturalHeight;
    if (const std::optional<int> known = m_heights.find(width)) return *known;
    // Until the text is shown at a width it stays laid out at the last one
    // asked for, the width a list measures it at and then shows it at.
    layOutAt(width);
    const int height = int(std::ceil(document()->size().height()));
    if (m_shownWidth >= 0) layOutAt(layoutWidthFor(m_shownWidth));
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
    if (m_lazy) {
        QTextEdit::resizeEvent(event);
        m_lazy->setGeometry(viewport()->rect());
        return;
    }
    const int layoutWidth = layoutWidthFor(m_shownWidth);
    if (layoutWidth < 0 || document()->textWidth() == layoutWidth) {
        // Measured for this width already, or fitting in it unwrapped, where
        // its lines are the ones laid out without a width.
        layOutAt(layoutWidth);
        // What the skipped layout would have set: the text is as wide and as
        // tall as the box, so nothing scrolls (a range left from a narrower
        // box would shift the text).
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    const qreal before = document()->textWidth();
    QTextEdit::resizeEvent(event);
    if (document()->textWidth() != before) ++m_layouts;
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

bool TextoDoQuendra::eventFilter(QObject* watched, QEvent* event) {
    if (m_lazy && watched == viewport() && event->type() == QEvent::LayoutRequest) {
        // The long text's height changed as parts of it were laid out.
        updateGeometry();
    } else if (m_lazy && watched == m_lazy && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        viewport()->update();
    }
    return QTextEdit::eventFilter(watched, event);
}

void TextoDoQuendra::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    viewport()->update();
}
