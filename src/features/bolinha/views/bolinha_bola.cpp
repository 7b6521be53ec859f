/*
 * Paints the ball's face, a gradient disc with a centred icon. The widget's own paintEvent goes
 * through the same static paint that other callers can use on their painter, so the face looks
 * alike at any size.
 */
#include "features/bolinha/views/bolinha_bola.h"

#include "design_system/atoms/dornell_icons.h"

#include <QLinearGradient>
#include <QPainter>

BolinhaBola::BolinhaBola(QWidget* parent) : QWidget(parent) {
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TranslucentBackground);
}

namespace {
constexpr QRgb kTop = 0xFF3B5059;
constexpr QRgb kBottom = 0xFF2A3B43;
}  // namespace

QColor BolinhaBola::edgeColor() {
    // Averages each channel on its own, in whole numbers: red is (59 + 42) / 2 = 50.
    return QColor((qRed(kTop) + qRed(kBottom)) / 2, (qGreen(kTop) + qGreen(kBottom)) / 2,
                  (qBlue(kTop) + qBlue(kBottom)) / 2);
}

void BolinhaBola::paint(QPainter& p, const QRectF& square) {
    // The painter belongs to the caller, so its pen, brush and hints are put back by the restore
    // at the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(square.topLeft(), square.bottomRight());
    fill.setColorAt(0, QColor::fromRgba(kTop));
    fill.setColorAt(1, QColor::fromRgba(kBottom));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(square);
    // The icon takes 26 parts in 56 of the width: a square of 112 gets an icon of 52.
    const qreal icon = square.width() * 26 / kSize;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Requested at the device's pixel ratio to stay sharp on scaled displays. The whole pixmap,
    // measured in its own pixels, is then fitted into the logical icon square.
    const QPixmap face = DornellIcons::pixmap(DornellIcons::Glyph::Forum, qRound(icon), Qt::white, dpr);
    p.drawPixmap(QRectF(square.center().x() - icon / 2, square.center().y() - icon / 2, icon, icon), face,
                 QRectF(face.rect()));
    p.restore();
}

void BolinhaBola::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()));
}
