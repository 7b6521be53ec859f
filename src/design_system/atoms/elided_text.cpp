/*
 * Draws one line of text shortened to the widget's width. The cut is worked out afresh from the
 * present width at each paint, so no stored result has to be renewed when the widget is resized.
 */
#include "design_system/atoms/elided_text.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

ElidedText::ElidedText(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }

void ElidedText::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    updateGeometry();
    update();
}

void ElidedText::setTail(const QString& tail) {
    if (tail == m_tail) return;
    m_tail = tail;
    updateGeometry();
    update();
}

QString elideBeforeTail(const QFontMetrics& fm, const QString& text, const QString& tail, int width) {
    if (fm.horizontalAdvance(text + tail) <= width) return text + tail;
    // A width of 100 with a tail of 30 leaves 70 for the text. A tail wider than the line leaves
    // 0, and the result then runs past the width.
    const int room = std::max(0, width - fm.horizontalAdvance(tail));
    QString head = fm.elidedText(text, Qt::ElideRight, room);
    // Never cut to nothing without saying so.
    if (head.isEmpty() && !text.isEmpty()) head = QStringLiteral("…");
    return head + tail;
}

QString ElidedText::shownText() const { return elideBeforeTail(fontMetrics(), m_text, m_tail, width()); }

void ElidedText::setColor(const QColor& color) {
    m_color = color;
    update();
}

QSize ElidedText::sizeHint() const {
    const QFontMetricsF fm(font());
    // The spare pixel allows for rounding between this fractional measure and the whole-pixel one
    // in elideBeforeTail(), which could otherwise cut a line at its own hint.
    return {int(std::ceil(fm.horizontalAdvance(m_text + m_tail))) + 1, int(std::ceil(fm.height()))};
}

QSize ElidedText::minimumSizeHint() const {
    // Room for the ellipsis and the whole tail; the text is not counted, as it may shrink away.
    const int tail = m_tail.isEmpty() ? 0 : int(std::ceil(QFontMetricsF(font()).horizontalAdvance(u'…' + m_tail)));
    return {std::max(24, tail), sizeHint().height()};
}

void ElidedText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(m_color.isValid() ? m_color : palette().color(foregroundRole()));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}
