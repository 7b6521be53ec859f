#pragma once

#include <QColor>
#include <QtGlobal>

// Blends used while the theme moves from one brightness to the other.
inline double lerpDouble(double a, double b, double t) { return a + (b - a) * t; }

// Channel by channel on 8-bit ARGB, rounded to the nearest step.
inline QColor lerpColor(const QColor& a, const QColor& b, double t) {
    const QRgb x = a.rgba();
    const QRgb y = b.rgba();
    auto ch = [t](int p, int q) { return qBound(0, qRound(lerpDouble(p, q, t)), 255); };
    return QColor(ch(qRed(x), qRed(y)), ch(qGreen(x), qGreen(y)), ch(qBlue(x), qBlue(y)),
                  ch(qAlpha(x), qAlpha(y)));
}
