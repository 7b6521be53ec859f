#pragma once

#include <QColor>

struct DornellAgent;

// The colours the chat screen draws with: the theme's brightness and the
// assistant's own colours.
struct ChatColors {
    bool dark = false;
    QColor text;        // near-black or near-white
    QColor muted;       // the text colour at 65 %
    QColor page;        // the assistant's background
    QColor headerTint;
    QColor accent;
    QColor accentDeep;
    QColor assistantBubble;  // white, or translucent white in the dark theme

    static ChatColors of(const DornellAgent& agent, bool dark);
};

// Fixed colours of the screen.
namespace ChatPalette {
inline constexpr QRgb onlineDot = 0xFF3CC97A;
inline constexpr QRgb codeDark = 0xFF0B1114;
inline constexpr QRgb codeLight = 0xFFF3F5F7;
inline constexpr QRgb awaiting = 0xFFB8860B;
inline constexpr QRgb running = 0xFF0EA5C7;
inline constexpr QRgb ok = 0xFF2E9E5B;
inline constexpr QRgb denied = 0xFFC0392B;
inline constexpr QRgb cancelled = 0xFF8A8F98;
inline constexpr QRgb timeout = 0xFFB8860B;
inline constexpr QRgb error = 0xFFC0392B;
}  // namespace ChatPalette
