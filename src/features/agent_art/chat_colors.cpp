/*
 * Chooses each theme-dependent colour by `dark` and copies the accents unchanged.
 */
#include "features/agent_art/chat_colors.h"

#include "features/agents/dornell_agent.h"

ChatColors ChatColors::of(const DornellAgent& agent, bool dark) {
    ChatColors c;
    c.dark = dark;
    c.text = dark ? QColor(0xFFF5F2EE) : QColor(0xFF1B2226);
    c.muted = c.text;
    c.muted.setAlphaF(0.65);
    c.page = dark ? agent.bgDark : agent.bgLight;
    c.headerTint = dark ? agent.tintDark : agent.tintLight;
    c.accent = agent.accent;
    c.accentDeep = agent.accentDeep;
    // fromRgba() is needed because QColor's constructor from a QRgb drops the alpha; 0x10 is 16 of
    // 255, about 6 % white.
    c.assistantBubble = dark ? QColor::fromRgba(0x10FFFFFF) : QColor(Qt::white);
    return c;
}
