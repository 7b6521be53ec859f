/*
 * Lays out and paints one line of text whose digits all take the same width. edges() does the
 * measuring; width() takes its last value and draw() places glyphs at its offsets, so the size
 * TabularLabel asks for matches what it paints. The label measures and paints with its style's
 * font, not with the widget's own.
 */
#include "design_system/tokens/tabular_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {
// ASCII digits only, the same ten that digitCell() measures; digits of other scripts stay in the
// ordinary runs.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
}  // namespace

namespace TabularText {

qreal digitCell(const QFontMetricsF& metrics) {
    qreal widest = 0;
    for (char d = '0'; d <= '9'; ++d)
        widest = qMax(widest, metrics.horizontalAdvance(QChar(QLatin1Char(d))));
    return widest;
}

// With a cell of 8 and an "a" 7 wide, "1a2" gives 0, 8, 15, 23: three left edges, then the end.
QList<qreal> edges(const QFontMetricsF& metrics, const QString& text) {
    const qreal cell = digitCell(metrics);
    QList<qreal> out;
    out.reserve(text.size() + 1);
    qreal x = 0;
    int i = 0;
    while (i < text.size()) {
        if (isDigit(text[i])) {
            out << x;
            x += cell;
            ++i;
            continue;
        }
        // A run of other characters keeps its kerning: measure the run as a whole
        // and place each character at its prefix width.
        int j = i;
        while (j < text.size() && !isDigit(text[j])) ++j;
        const QString run = text.mid(i, j - i);
        for (int k = 0; k < run.size(); ++k) out << x + metrics.horizontalAdvance(run.left(k));
        x += metrics.horizontalAdvance(run);
        i = j;
    }
    out << x;
    return out;
}

qreal width(const QFontMetricsF& metrics, const QString& text) {
    // edges() appends the end even for empty text, so constLast() has an entry to read and the
    // width is then 0.
    return edges(metrics, text).constLast();
}

void draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text,
          qreal lineHeight) {
    const QFontMetricsF metrics(painter.font());
    const QList<qreal> slotEdges = edges(metrics, text);
    const qreal total = slotEdges.constLast();
    const qreal line = lineHeight > 0 ? lineHeight : metrics.height();

    qreal x = rect.left();
    // Text wider than the rectangle overhangs both sides when centred: 120 in a width of 100
    // starts 10 left of the edge.
    if (alignment & Qt::AlignHCenter) x = rect.left() + (rect.width() - total) / 2;
    else if (alignment & Qt::AlignRight) x = rect.right() - total;
    qreal top = rect.top();
    if (alignment & Qt::AlignVCenter) top = rect.top() + (rect.height() - line) / 2;
    else if (alignment & Qt::AlignBottom) top = rect.bottom() - line;
    // The glyphs sit in the middle of the line box, as the text layout does it.
    const qreal baseline = top + (line - metrics.height()) / 2 + metrics.ascent();

    const qreal cell = digitCell(metrics);
    int i = 0;
    while (i < text.size()) {
        if (isDigit(text[i])) {
            const qreal advance = metrics.horizontalAdvance(text[i]);
            // A digit 6 wide in a cell of 8 moves right by 1, leaving equal space on both sides.
            painter.drawText(QPointF(x + slotEdges[i] + (cell - advance) / 2, baseline),
                             QString(text[i]));
            ++i;
            continue;
        }
        // Runs must split here exactly as in edges(), since only the run's first edge is used and
        // drawText() spaces the rest.
        int j = i;
        while (j < text.size() && !isDigit(text[j])) ++j;
        painter.drawText(QPointF(x + slotEdges[i], baseline), text.mid(i, j - i));
        i = j;
    }
}

}  // namespace TabularText

TabularLabel::TabularLabel(QWidget* parent) : TabularLabel(QString(), parent) {}

TabularLabel::TabularLabel(const QString& text, QWidget* parent)
    : QWidget(parent), m_style(AppTypography::standard().tabular) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(text);
}

void TabularLabel::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void TabularLabel::setTextStyle(const TextStyle& style) {
    m_style = style;
    setFont(style.font());
    updateGeometry();
    update();
}

void TabularLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

QSize TabularLabel::sizeHint() const {
    const QFontMetricsF metrics(m_style.font());
    // Rounded up so that a fractional width such as 41.2 gets 42 pixels and the last glyph is not
    // cut.
    return QSize(qCeil(TabularText::width(metrics, m_text)), qCeil(m_style.lineHeight()));
}

void TabularLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_style.font());
    painter.setPen(m_style.color.value_or(palette().color(QPalette::WindowText)));
    TabularText::draw(painter, rect(), m_alignment, m_text, m_style.lineHeight());
}

