#pragma once

#include "widgets/hex_geometry.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QRegion>
#include <QWidget>

#include <chrono>

class QVariantAnimation;

// A background of hexagon outlines drifting on small ellipses, looping every
// 30 s. It fills the space it is given and lets the mouse through.
//
// Each frame repaints only the places the hexagons leave and enter, so what
// lies under the field (a gradient, say) is redrawn in those patches only.
// Something that shows the field blurred (a frosted card) paints its own copy
// through paintField() and repaints on valueChanged().
class HexField : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds loop{30000};

    HexField(int count, const QColor& color, QWidget* parent = nullptr);

    const QList<HexGeometry::Hex>& hexes() const { return m_hexes; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    // The animation value t in [0, 1).
    double value() const { return m_t; }
    // Moves the field to t; a running animation carries on from there.
    void setValue(double t);
    bool isRunning() const;

    // The hexagons at the current value that touch `area` (field coordinates),
    // drawn onto `painter` whose coordinates are the field's.
    void paintField(QPainter& painter, const QRegion& area) const;
    // What changes on screen when the field moves from t0 to t1.
    QRegion changedRegion(double t0, double t1) const;

    QSize sizeHint() const override { return QSize(); }

Q_SIGNALS:
    void valueChanged(double t);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyValue(double t);
    void rebuildPens();

    QList<HexGeometry::Hex> m_hexes;
    QList<QPainterPath> m_shapes;  // each outline around (0, 0)
    QList<QPen> m_pens;
    QColor m_color;
    double m_t = 0;
    QVariantAnimation* m_animation;
};
