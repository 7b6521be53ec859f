#pragma once

#include <QColor>

// Fills of filled buttons whose colour says what they do, beside the
// theme's primary, error and status colours; the same in both themes.
struct ActionColors {
    // Approving an EF: an emerald green.
    QColor approveGreen;
    // Refusing or deleting an EF: the bright red accent of its notices.
    QColor accentRed;

    static ActionColors standard();

    bool operator==(const ActionColors&) const = default;
};

// Which colour of the theme fills an action's button, kept as a value and
// read from the theme in force whenever the button is painted.
enum class ActionTone {
    primary,       // the theme's primary
    error,         // the theme's error colour
    danger,        // the status palette's strong danger red
    success,       // the status palette's strong success green
    approveGreen,  // ActionColors::approveGreen
    accentRed,     // ActionColors::accentRed
};
