#pragma once

#include "design_system/tokens/lerp.h"

#include <QColor>
#include <QString>

// The colour arithmetic every painter shares. Include it from .cpp files only:
// tests keep helpers of their own under the same names.

// `color` at `opacity` of its own alpha (an opaque colour gets exactly `opacity`).
inline QColor withAlpha(QColor color, double opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// `over` laid on `base` at `opacity`, flattened to one colour with `base`'s alpha
// (a state layer on a surface).
inline QColor blend(const QColor& over, const QColor& base, double opacity) {
    QColor mixed = lerpColor(base, over, opacity);
    mixed.setAlpha(base.alpha());
    return mixed;
}

// A step `t` of a fade from `from` to `to`. A transparent end takes the other
// end's hue, so a fade in or out never passes through transparent black.
inline QColor fadeColor(QColor from, QColor to, double t) {
    if (from.alpha() == 0) from = withAlpha(to, 0);
    if (to.alpha() == 0) to = withAlpha(from, 0);
    return lerpColor(from, to, t);
}

// `color` as a style sheet writes it: #rrggbb when opaque, else rgba() with
// the alpha as 0-255 (what Qt's parser reads exactly).
inline QString css(const QColor& color) {
    if (color.alpha() == 255) return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}
