#pragma once

#include <QColor>

// One status (success, warning, ...) as the screens draw it: `ground` behind a
// badge, chip or banner (translucent, so it tints whatever card it lies on),
// `ink` for text and icons on that ground, `strong` for a dot, a line, an icon
// or a filled button on the page.
struct StatusTone {
    QColor ground;
    QColor ink;
    QColor strong;

    bool operator==(const StatusTone&) const = default;
};

// The five statuses per theme. `strong` is the same in both themes (the screens
// have always drawn their dots and bars in those colours); the inks are the
// theme's own so text reads on the tinted ground.
struct StatusPalette {
    StatusTone success;
    StatusTone warning;
    StatusTone danger;
    StatusTone info;
    StatusTone neutral;

    static StatusPalette light();
    static StatusPalette dark();

    bool operator==(const StatusPalette&) const = default;
};

enum class StatusRole { success, warning, danger, info, neutral };

// The tone of one status, for code that keeps the status as a value.
const StatusTone& toneOf(const StatusPalette& palette, StatusRole role);
