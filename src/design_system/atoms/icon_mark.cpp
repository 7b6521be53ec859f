/*
 * Draws one icon pixmap in a fixed square, resolving its colour at paint time, so a colour
 * callback is asked again on each repaint.
 */
#include "design_system/atoms/icon_mark.h"

#include "design_system/atoms/dornell_icons.h"

#include <QPainter>

IconMark::IconMark(QString svgPath, int side, QColor color, QWidget* parent)
    : QWidget(parent), m_path(std::move(svgPath)), m_side(side), m_color(color) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

IconMark::IconMark(QString svgPath, int side, std::function<QColor()> color, QWidget* parent)
    : IconMark(std::move(svgPath), side, QColor(), parent) {
    m_colorOf = std::move(color);
}

void IconMark::setLook(const QString& svgPath, const QColor& color) {
    m_path = svgPath;
    m_color = color;
    // color() prefers the callback, so one left in place would hide the fixed colour just set.
    m_colorOf = nullptr;
    update();
}

void IconMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, DornellIcons::pathPixmap(m_path, m_side, color(), devicePixelRatioF()));
}
