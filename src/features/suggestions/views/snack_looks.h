#pragma once

#include "design_system/molecules/snack_bar.h"

#include <QString>

// The EF dialog's three notices: a check that failed (the default ground),
// a failed send (red) and the thanks (green, with a check-circle).
namespace snack {
enum class Kind { plain, failure, success };

inline void show(SnackBar* bar, const QString& text, Kind kind) {
    if (!bar) return;
    const SnackLook look = kind == Kind::failure   ? SnackLook::Error
                           : kind == Kind::success ? SnackLook::Success
                                                   : SnackLook::Neutral;
    SnackOptions options;
    // The thanks carry their check-circle.
    if (kind == Kind::success) options.sign = ChatIcons::Glyph::CheckCircle;
    bar->show(text, look, options);
}
}  // namespace snack
