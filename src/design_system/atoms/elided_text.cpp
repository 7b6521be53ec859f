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

void ElidedText::setColor(const QColor& color) {
    m_color = color;
    update();
}

QSize ElidedText::sizeHint() const {
    const QFontMetricsF fm(font());
    return {int(std::ceil(fm.horizontalAdvance(m_text))) + 1, int(std::ceil(fm.height()))};
}

QSize ElidedText::minimumSizeHint() const { return {24, sizeHint().height()}; }

void ElidedText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(m_color);
    p.setFont(font());
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}
