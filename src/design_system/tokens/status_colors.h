#pragma once

#include <QRgb>

// Fixed grounds of passing notices (the snack bar), the same in both themes.
namespace StatusColors {
// A failure: the toolkit's bright red accent.
inline constexpr QRgb snackError = 0xFFFF5252;
// Anything else: a near-black grey.
inline constexpr QRgb snackNeutral = 0xFF323232;
}  // namespace StatusColors
