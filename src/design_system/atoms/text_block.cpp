#include "design_system/atoms/text_block.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextOption>
#include <QtMath>

#include <algorithm>
#include <optional>

namespace {
// Wider than any line: the text breaks only at its line breaks.
constexpr qreal unbounded = 1e6;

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

// True when a run's width on the natural layout is the width it takes on a
// line of its own: every character left to right, no tab or soft hyphen.
bool measurableInRuns(const QString& text) {
    for (const QChar c : text) {
        if (c == QLatin1Char('\t') || c == QChar::SoftHyphen) return false;
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirFSI:
            return false;
        default:
            break;
        }
    }
    return true;
}

// The widest run between two places the text may break at, without the
// spaces that end it: the widest line of a layout one word wide. Read off a
// layout of the text on its natural lines; none when a run ends inside one of
// them where no space does, since a line ending there would count its last
// glyph's overhang.
std::optional<qreal> widestRun(const QTextLayout& layout) {
    const QString& text = layout.text();
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qreal widest = 0;
    int start = 0;
    for (int next = breaks.toNextBoundary(); next > 0; next = breaks.toNextBoundary()) {
        if (next < text.size() && !text.at(next - 1).isSpace()) return std::nullopt;
        int end = next;
        while (end > start && text.at(end - 1).isSpace()) --end;
        if (end > start) {
            const QTextLine line = layout.lineForTextPosition(start);
            qreal run = line.cursorToX(end) - line.cursorToX(start);
            // The last run of a natural line ends that line too, overhang and all.
            if (next == line.textStart() + line.textLength()) run += line.naturalTextWidth() - line.horizontalAdvance();
            widest = qMax(widest, run);
        }
        start = next;
    }
    return widest;
}
}  // namespace

TextBlock::TextBlock(const QFont& font, qreal lineHeight, QWidget* parent)
    : QWidget(parent), m_font(font), m_lineHeight(lineHeight) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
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
    m_natural.reset();
    for (auto& laid : m_atWidths) laid.reset();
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

std::unique_ptr<TextBlock::Laid> TextBlock::layOut(qreal width) const {
    auto laid = std::make_unique<Laid>();
    laid->width = width;
    QTextLayout& layout = laid->layout;
    // A text layout breaks lines only at the Unicode line separator; the
    // same length keeps the spans' ranges.
    QString shown = text();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(m_font);
    QTextOption option(m_alignment);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.setFormats(formatsOf(m_spans));
    layout.setCacheEnabled(true);

    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        const qreal step = m_lineHeight > 0 ? m_lineHeight : line.height();
        // The glyphs sit in the middle of their line box, as the design's
        // line heights are meant.
        line.setPosition(QPointF(0, laid->lines * step + (step - line.ascent() - line.descent()) / 2));
        laid->widest = qMax(laid->widest, line.naturalTextWidth());
        laid->moved = laid->moved || line.cursorToX(line.textStart()) != 0;
        ++laid->lines;
    }
    layout.endLayout();
    ++m_layoutsMade;
    return laid;
}

const TextBlock::Laid& TextBlock::natural() const {
    if (!m_natural) m_natural = layOut(unbounded);
    return *m_natural;
}

const TextBlock::Laid& TextBlock::laidOutAt(qreal width) const {
    const Laid& whole = natural();
    // Wider than the text needs, it breaks only where it breaks at its
    // natural width, and lines that start at 0 stay there.
    if (width >= whole.widest && !whole.moved) return whole;
    for (std::size_t i = 0; i < m_atWidths.size(); ++i) {
        if (m_atWidths[i] && m_atWidths[i]->width == width) {
            std::rotate(m_atWidths.begin(), m_atWidths.begin() + i, m_atWidths.begin() + i + 1);
            return *m_atWidths.front();
        }
    }
    std::rotate(m_atWidths.rbegin(), m_atWidths.rbegin() + 1, m_atWidths.rend());
    m_atWidths.front() = layOut(width);
    return *m_atWidths.front();
}

int TextBlock::heightForWidth(int width) const {
    // Layouts ask with the width on offer, which can exceed the one it takes.
    const qreal w = width > 0 ? qMin(width, maximumWidth()) : naturalWidth();
    if (const std::optional<int> known = m_heights.find(w)) return *known;
    int height = 0;
    if (m_lineHeight > 0) {
        // Past the natural width the lines are the natural ones, wherever
        // they stand.
        if (!text().isEmpty()) height = qCeil((w >= naturalWidth() ? natural().lines : laidOutAt(w).lines) * m_lineHeight);
    } else if (!text().isEmpty()) {
        height = qCeil(laidOutAt(w).layout.boundingRect().height());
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
        std::optional<qreal> widest;
        if (measurableInRuns(text())) widest = widestRun(natural().layout);
        m_minimumWidth = qCeil(widest ? *widest : laidOutAt(1).widest) + 1;
    }
    // The height follows from the width given (heightForWidth); a minimum
    // taken at one word per line would make every column around it too tall.
    return QSize(m_minimumWidth, qCeil(lineHeight()));
}

void TextBlock::paintEvent(QPaintEvent*) {
    if (m_spans.isEmpty()) return;
    const Laid& laid = laidOutAt(width());
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    laid.layout.draw(&p, QPointF(0, 0));
}
