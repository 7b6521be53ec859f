#pragma once

#include <QEasingCurve>

#include <chrono>

// The named animation curves. Each is a cubic Bézier from (0, 0) to (1, 1)
// given by its two control points; an animation that names no curve runs
// linearly (QEasingCurve::Linear).
namespace Motion {
QEasingCurve standard();      // (0.2, 0) (0, 1)
QEasingCurve easeOut();       // (0, 0) (0.58, 1)
QEasingCurve easeInOut();     // (0.42, 0) (0.58, 1)
QEasingCurve easeOutCubic();  // (0.215, 0.61) (0.355, 1)
QEasingCurve easeOutBack();   // (0.175, 0.885) (0.32, 1.275), overshoots past 1
QEasingCurve easeInCubic();   // (0.55, 0.055) (0.675, 0.19)
// Two segments joined at (0.166666, 0.4): (0.05, 0) (0.133333, 0.06), then
// (0.208333, 0.82) (0.25, 1).
QEasingCurve emphasized();

// The factor every finite animation's duration is multiplied by: 1, unless
// TESSURO_ANIMATION_SCALE holds a number from 0 to 10 (tests set 0, which ends
// animations at once so that they check the final state). Read once.
double animationScale();
// `ms` times animationScale(), rounded; never negative.
int scaled(int ms);
// Replaces the factor for the rest of the run (clamped to 0..10), for a test
// that looks at an animation part-way while the others end theirs at once.
void setAnimationScaleForTests(double scale);
inline int scaled(std::chrono::milliseconds ms) { return scaled(int(ms.count())); }

// A change between the light and the dark theme.
inline constexpr std::chrono::milliseconds themeChange{200};
}  // namespace Motion
