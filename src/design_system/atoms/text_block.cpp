#include "design_system/atoms/text_block.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>
#include <QtMath>

namespace {
QList<QTextLayout::FormatRange> formatsOf(const QList<TextBlock::Span>& spans) {
    QList<QTextLayout::FormatRange> formats;
    int at = 0;
    for (const TextBlock::Span& span : spans) {
        QTextLayout::FormatRange range;
        range.start = at;
        range.length = int(span.text.size());
        range.format.setForeground(span.color);
        if (span.font) range.format.setFont(*span.font);
        formats << range;
        at += range.length;
    }
    return formats;
}

// Lays `layout` out at `width`; returns the widest line.
qreal lay(QTextLayout& layout, qreal width, qreal lineHeight, int* lines) {
    layout.beginLayout();
    int n = 0;
    qreal widest = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        const qreal step = lineHeight > 0 ? lineHeight : line.height();
        // The glyphs sit in the middle of their line box, as the design's
        // line heights are meant.
        line.setPosition(QPointF(0, n * step + (step - line.ascent() - line.descent()) / 2));
        widest = qMax(widest, line.naturalTextWidth());
        ++n;
    }
    layout.endLayout();
    if (lines) *lines = n;
    return widest;
}
}  // namespace

TextBlock::TextBlock(const QFont& font, qreal lineHeight, QWidget* parent)
    : QWidget(parent), m_font(font), m_lineHeight(lineHeight) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_layout.setCacheEnabled(true);
}

void TextBlock::setText(const QString& text, const QColor& color) { setSpans({Span{text, color, {}}}); }

void TextBlock::setSpans(const QList<Span>& spans) {
    m_spans = spans;
    textChanged();
    setAccessibleName(text());
    updateGeometry();
    update();
}

void TextBlock::textChanged() {
    m_layoutStale = true;
    m_laidOutWidth = -1;
    m_naturalWidth = -1;
    m_minimumWidth = -1;
    m_heights.clear();
}

QString TextBlock::text() const {
    QString all;
    for (const Span& span : m_spans) all += span.text;
    return all;
}

void TextBlock::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    textChanged();
    update();
}

qreal TextBlock::lineHeight() const {
    return m_lineHeight > 0 ? m_lineHeight : QFontMetricsF(m_font).height();
}

void TextBlock::prepareLayout() const {
    if (!m_layoutStale) return;
    m_layoutStale = false;
    // A text layout breaks lines only at the Unicode line separator; the
    // same length keeps the spans' ranges.
    QString shown = text();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_layout.setText(shown);
    m_layout.setFont(m_font);
    QTextOption option(m_alignment);
    option.setWrapMode(QTextOption::WordWrap);
    m_layout.setTextOption(option);
    m_layout.setFormats(formatsOf(m_spans));
}

int TextBlock::layoutFor(qreal width) const {
    prepareLayout();
    if (width == m_laidOutWidth) return m_lines;
    m_widestLine = lay(m_layout, width, m_lineHeight, &m_lines);
    m_laidOutWidth = width;
    return m_lines;
}

qreal TextBlock::naturalWidth() const {
    if (m_naturalWidth < 0) {
        m_naturalLines = layoutFor(1e6);
        m_naturalWidth = m_widestLine;
    }
    return m_naturalWidth;
}

int TextBlock::heightForWidth(int width) const {
    // Layouts ask with the width on offer, which can exceed the one it takes.
    const qreal w = width > 0 ? qMin(width, maximumWidth()) : naturalWidth();
    if (const std::optional<int> known = m_heights.find(w)) return *known;
    int height = 0;
    if (m_lineHeight > 0) {
        // Wider than the text needs, it breaks only where it breaks at its
        // natural width: no new layout (each one shapes the text again).
        if (!text().isEmpty()) height = qCeil((w > naturalWidth() ? m_naturalLines : layoutFor(w)) * m_lineHeight);
    } else if (!text().isEmpty()) {
        layoutFor(w);
        height = qCeil(m_layout.boundingRect().height());
    }
    m_heights.remember(w, height);
    return height;
}

QSize TextBlock::sizeHint() const {
    const int w = qCeil(naturalWidth()) + 1;
    return QSize(w, heightForWidth(w));
}

QSize TextBlock::minimumSizeHint() const {
    // Narrow enough for one word per line.
    if (m_minimumWidth < 0) {
        layoutFor(1);
        m_minimumWidth = qCeil(m_widestLine) + 1;
    }
    // The height follows from the width given (heightForWidth); a minimum
    // taken at one word per line would make every column around it too tall.
    return QSize(m_minimumWidth, qCeil(lineHeight()));
}

void TextBlock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_laidOutWidth = -1;
}

void TextBlock::paintEvent(QPaintEvent*) {
    if (m_spans.isEmpty()) return;
    layoutFor(width());
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    m_layout.draw(&p, QPointF(0, 0));
}
