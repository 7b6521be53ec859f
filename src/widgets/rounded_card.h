#pragma once

#include "design_system/theme/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

// A dialog's card: its rectangle rounded by `radius`, filled with one colour
// of the current theme.
class RoundedCard final : public QWidget {
public:
    RoundedCard(qreal radius, QColor ColorScheme::*fill, QWidget* parent = nullptr)
        : QWidget(parent), m_radius(radius), m_fill(fill) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        p.fillPath(shape, DornellDesignSystemX::of(this).colors().*m_fill);
    }

private:
    qreal m_radius;
    QColor ColorScheme::*m_fill;
};
