#pragma once

#include "design_system/tokens/lerp.h"

#include <QColor>
#include <QString>

#include <algorithm>
#include <cmath>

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

// The contrast ratio of two opaque colours, 1 to 21: text reads from 4.5, a
// ring or an icon stands out from 3.
inline double contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
