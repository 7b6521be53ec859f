/*
 * Shows a Spinner in a fixed square, started at construction.
 */
#include "design_system/atoms/small_spinner.h"

#include "design_system/atoms/spinner.h"

#include <QPainter>

SmallSpinner::SmallSpinner(int side, const QColor& color, QWidget* parent)
    : QWidget(parent), m_color(color), m_spinner(new Spinner(this)) {
    setFixedSize(side, side);
    m_spinner->setRunning(true);
}

void SmallSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // For a side of 16 the inset leaves 14, so the 2-wide stroke runs on a radius of 6.
    m_spinner->paint(p, QRectF(rect()).adjusted(1, 1, -1, -1), m_color, 2);
}
