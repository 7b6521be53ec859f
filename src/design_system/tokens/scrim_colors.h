#pragma once

#include <QRgb>

// What dialogs lay over the window behind them, the same in both themes.
namespace ScrimColors {
// Today's dim of every dialog.
inline constexpr QRgb standard = 0x8A000000;
// An urgent announcement, and a picture enlarged: black at 87 %.
inline constexpr QRgb dark = 0xDD000000;
}  // namespace ScrimColors
