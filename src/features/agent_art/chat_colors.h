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
inline constexpr QRgb codeDark = 0xFF0B1114;
inline constexpr QRgb codeLight = 0xFFF3F5F7;
}  // namespace ChatPalette
