/*
 * Builds the status tones of both themes from one shared set of strong colours, and picks a tone
 * by role. Since tone() derives the ground from the strong colour, light and dark differ only in
 * their inks.
 */
#include "design_system/tokens/status_palette.h"

namespace {

// The ground is the strong colour at 14 %: the tint the badges and chips of
// every screen used.
constexpr int groundAlpha = 0x24;

StatusTone tone(QRgb strong, QRgb ink) {
    // fromRgb gives an opaque colour, so the alpha is set afterwards: 0x24 is 36 of 255.
    QColor ground = QColor::fromRgb(strong);
    ground.setAlpha(groundAlpha);
    return {.ground = ground, .ink = QColor::fromRgb(ink), .strong = QColor::fromRgb(strong)};
}

constexpr QRgb green = 0xFF2E7D32;
constexpr QRgb amber = 0xFFF59E0B;
constexpr QRgb red = 0xFFC62828;
constexpr QRgb cyan = 0xFF0EA5C7;
constexpr QRgb grey = 0xFF6B7280;

}  // namespace

StatusPalette StatusPalette::light() {
    return {
        .success = tone(green, 0xFF256A29),
        .warning = tone(amber, 0xFF7A5500),
        .danger = tone(red, 0xFFA32020),
        .info = tone(cyan, 0xFF0A6189),
        .neutral = tone(grey, 0xFF4B5563),
    };
}

StatusPalette StatusPalette::dark() {
    return {
        .success = tone(green, 0xFF7FD98A),
        .warning = tone(amber, 0xFFF5C46B),
        .danger = tone(red, 0xFFF28B82),
        .info = tone(cyan, 0xFF7FD1E8),
        .neutral = tone(grey, 0xFFB0B6BF),
    };
}

// The result refers into `palette`, so it must not outlive it.
const StatusTone& toneOf(const StatusPalette& palette, StatusRole role) {
    switch (role) {
    case StatusRole::success: return palette.success;
    case StatusRole::warning: return palette.warning;
    case StatusRole::danger: return palette.danger;
    case StatusRole::info: return palette.info;
    case StatusRole::neutral: return palette.neutral;
    }
    // Reached only by a value outside the enumerators.
    return palette.neutral;
}
