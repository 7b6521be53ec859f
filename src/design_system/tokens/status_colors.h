#pragma once

#include <QRgb>

// Fixed grounds of passing notices (the snack bar), the same in both themes.
namespace StatusColors {
// Anything else: a near-black grey.
inline constexpr QRgb snackNeutral = 0xFF323232;
// Something done: a deep green.
inline constexpr QRgb snackSuccess = 0xFF2E7D32;
// A failure, on the screens that report them in a deep red.
inline constexpr QRgb snackError = 0xFFC62828;
// A failure: the toolkit's bright red accent.
inline constexpr QRgb snackErrorAccent = 0xFFFF5252;
}  // namespace StatusColors
