#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

// The floating ball's face: a 56 by 56 disc in a slate gradient with two
// white speech bubbles. The floating ball's window shows it, and the home
// screen's chat button wears it. No behaviour of its own.
class BolinhaBola final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 56;
    explicit BolinhaBola(QWidget* parent = nullptr);

    // The face drawn into `square` (any size; the icon keeps its share).
    static void paint(QPainter& painter, const QRectF& square);
    // The colour of its rim, between the gradient's two ends.
    static QColor edgeColor();

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
