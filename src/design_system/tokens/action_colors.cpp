/*
 * Fills in the button colours; accentRed follows the snack bar's error accent constant.
 */
#include "design_system/tokens/action_colors.h"

#include "design_system/tokens/status_colors.h"

ActionColors ActionColors::standard() {
    return {
        .approveGreen = QColor::fromRgb(0xFF10B981),
        .accentRed = QColor::fromRgb(StatusColors::snackErrorAccent),
    };
}
